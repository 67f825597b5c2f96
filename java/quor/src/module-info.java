/**
 * The Java side of quor-jni: parses ELF, PE and Mach-O files, reads selected structures
 * of them, and builds DWARF debug information for them, through the native library
 * QUOR. See the overview for an example. Its packages are its API; {@code quor.internal}
 * is the bridge's, and not exported.
 */
module quor {
  requires java.logging;

  exports quor;
  exports quor.generic;
  exports quor.elf;
  exports quor.pe;
  exports quor.pe.aarch64;
  exports quor.macho;
  exports quor.dwarf;
  exports quor.dwarf.editor;
}
