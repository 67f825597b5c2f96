package quor.macho;

/**
 * The header of one Mach-O image, borrowed from its {@link Binary}, which it keeps
 * alive (and, for a slice, its {@link FatBinary}). {@link #destroy()} releases only
 * this object.
 */
public final class Header implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  private long impl;

  /** What a borrowed object was reached through, set by the bridge: reachable while it is. */
  @SuppressWarnings("unused")
  private Object owner;

  private Header(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /**
   * The CPU types QUOR names; every other value is {@link #UNKNOWN}. The names are
   * QUOR's, so that the bridge finds the constant by name.
   */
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

  /** The file types QUOR names; every other value is {@link #UNKNOWN}. */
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

  /** The CPU type; null once destroyed. */
  public native CpuType getCpuType();

  /** The file type; null once destroyed. */
  public native FileType getFileType();

  /**
   * The raw 32-bit CPU subtype, capability bits (the top byte) included: a subtype
   * with its high bit set (arm64e's pointer authentication) is negative.
   */
  public native int getCpuSubType();

  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
