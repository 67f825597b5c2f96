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
    /** Any CPU (CPU_TYPE_ANY). */
    ANY,
    /** VAX. */
    VAX,
    /** Motorola 680x0. */
    MC680X0,
    /** 32-bit x86 (i386). */
    X86,
    /** x86-64. */
    X86_64,
    /** Motorola 98000. */
    MC98000,
    /** HP PA-RISC. */
    HPPA,
    /** 32-bit Arm. */
    ARM,
    /** 64-bit Arm (Apple silicon). */
    ARM64,
    /** 64-bit Arm with 32-bit pointers. */
    ARM64_32,
    /** Motorola 88000. */
    MC88000,
    /** SPARC. */
    SPARC,
    /** Intel i860. */
    I860,
    /** 32-bit PowerPC. */
    POWERPC,
    /** 64-bit PowerPC. */
    POWERPC64,
    /** A CPU type QUOR does not name. */
    UNKNOWN
  }

  /** The file types QUOR names; every other value is {@link #UNKNOWN}. */
  public enum FileType {
    /** A relocatable object file (MH_OBJECT). */
    OBJECT,
    /** An executable (MH_EXECUTE). */
    EXECUTE,
    /** A fixed virtual memory shared library (MH_FVMLIB). */
    FVMLIB,
    /** A core file (MH_CORE). */
    CORE,
    /** A preloaded executable (MH_PRELOAD). */
    PRELOAD,
    /** A dynamic library (MH_DYLIB). */
    DYLIB,
    /** The dynamic linker (MH_DYLINKER). */
    DYLINKER,
    /** A bundle, loaded at run time (MH_BUNDLE). */
    BUNDLE,
    /** A dynamic library stub, to link against only (MH_DYLIB_STUB). */
    DYLIB_STUB,
    /** A companion file of debug information (MH_DSYM). */
    DSYM,
    /** A kernel extension (MH_KEXT_BUNDLE). */
    KEXT_BUNDLE,
    /** A set of Mach-O images in one file (MH_FILESET). */
    FILESET,
    /** A GPU program (MH_GPU_EXECUTE). */
    GPU_EXECUTE,
    /** A GPU library (MH_GPU_DYLIB). */
    GPU_DYLIB,
    /** A file type QUOR does not name. */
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

  /**
   * Frees this object's handle, at once; the header itself is its binary's. Later calls do nothing,
   * and every method then answers its default.
   */
  public native void destroy();

  /** What a user reads of it, as {@code quor.macho.Header[cpu X86_64, file type EXECUTE, cpu subtype 0x3]}. */
  @Override
  public String toString() {
    if (impl == 0) {
      return getClass().getName() + "[destroyed]";
    }
    return String.format("%s[cpu %s, file type %s, cpu subtype 0x%x]", getClass().getName(),
        getCpuType(), getFileType(), getCpuSubType());
  }

  @Override
  public void close() {
    destroy();
  }
}
