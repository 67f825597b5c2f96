package quor.macho;

/** The header of one Mach-O image. */
public class Header {
  /** CPU types, named as QUOR names them. */
  public enum CpuType {
    ANY,
    VAX,
    MC680X0,
    X86,
    X86_64,
    MC98000,
    HPPA,
    ARM,
    ARM64,
    ARM64_32,
    MC88000,
    SPARC,
    I860,
    POWERPC,
    POWERPC64,
    UNKNOWN
  }

  /** File types, named as QUOR names them. */
  public enum FileType {
    OBJECT,
    EXECUTE,
    FVMLIB,
    CORE,
    PRELOAD,
    DYLIB,
    DYLINKER,
    BUNDLE,
    DYLIB_STUB,
    DSYM,
    KEXT_BUNDLE,
    FILESET,
    GPU_EXECUTE,
    GPU_DYLIB,
    UNKNOWN
  }

  long impl;

  Header(long impl) { this.impl = impl; }

  public native CpuType getCpuType();

  public native FileType getFileType();

  public native int getCpuSubType();

  public native void destroy();
}
