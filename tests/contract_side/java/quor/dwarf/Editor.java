package quor.dwarf;

import quor.dwarf.editor.CompilationUnit;

/** A DWARF editor over one parsed binary. */
public class Editor {
  long impl;

  Editor(long impl) { this.impl = impl; }

  public static native Editor forBinary(quor.generic.Binary binary);

  public native CompilationUnit createCompilationUnit();

  public native void write(String path);

  public native void destroy();
}
