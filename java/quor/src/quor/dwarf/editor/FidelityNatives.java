package quor.dwarf.editor;

/**
 * The natives behind what debuggers need beyond the editor's first methods:
 * {@link Function.Parameter#setStackOffset}, {@link Function#setPrototyped},
 * {@link Function.LexicalBlock#createStackVariable},
 * {@link Function.LexicalBlock#addLexicalBlock} and {@link Type#getConstOf}. Each
 * takes the object it acts on; a null or destroyed one changes nothing and makes
 * nothing (null).
 */
final class FidelityNatives {
  static {
    quor.Loader.load();
  }

  private FidelityNatives() {}

  static native void setParameterStackOffset(Function.Parameter parameter, long offset);

  static native void setPrototyped(Function function);

  static native Variable createBlockStackVariable(Function.LexicalBlock block, String name);

  static native Function.LexicalBlock addNestedBlock(
      Function.LexicalBlock block, long start, long end);

  static native Type constOf(Type type);
}
