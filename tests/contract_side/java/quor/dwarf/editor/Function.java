package quor.dwarf.editor;

import java.util.List;

/** A DWARF function under construction. */
public class Function {
  /** One address range, [start, end). */
  public static class Range {
    public final long start;
    public final long end;

    public Range(long start, long end) {
      this.start = start;
      this.end = end;
    }
  }

  /** A formal parameter of the function. */
  public static class Parameter {
    long impl;

    Parameter(long impl) { this.impl = impl; }

    public native void destroy();
  }

  /** A lexical block of the function. */
  public static class LexicalBlock {
    long impl;

    LexicalBlock(long impl) { this.impl = impl; }

    public native void destroy();
  }

  /** A label in the function. */
  public static class Label {
    long impl;

    Label(long impl) { this.impl = impl; }

    public native void destroy();
  }

  long impl;

  Function(long impl) { this.impl = impl; }

  public native Function setAddress(long address);

  public native Function setLowHigh(long low, long high);

  public native Function setRanges(List<Range> ranges);

  public native Function setExternal();

  public native Function setReturnType(Type type);

  public native Parameter addParameter(String name, Type type);

  public native Variable createStackVariable(String name);

  public native LexicalBlock addLexicalBlock(long start, long end);

  public native Label addLabel(long address, String name);

  public native void destroy();
}
