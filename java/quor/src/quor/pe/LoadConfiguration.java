package quor.pe;

import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;

/**
 * The load configuration of a PE image, borrowed from its binary: one getter per field
 * of the PE format's structure, in its order. Values keep their bits, so a field with
 * its top bit set reads negative; pointer-sized fields are 64 bits in PE32 and PE32+.
 *
 * <p>The fields up to SecurityCookie are always there (0 when the structure's Size does
 * not cover them). Every later field is optional: empty when Size or the file ends
 * before the whole field. 16-bit optional fields arrive zero-extended (0 to 65535).
 */
public final class LoadConfiguration implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  private long impl;

  /** What a borrowed object was reached through, set by the bridge: reachable while it is. */
  @SuppressWarnings("unused")
  private Object owner;

  private LoadConfiguration(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** Size (32 bits). */
  public native int getSize();

  /** TimeDateStamp (32 bits). */
  public native int getTimedatestamp();

  /** MajorVersion (16 bits). */
  public native short getMajorVersion();

  /** MinorVersion (16 bits). */
  public native short getMinorVersion();

  /** GlobalFlagsClear (32 bits). */
  public native int getGlobalFlagsClear();

  /** GlobalFlagsSet (32 bits). */
  public native int getGlobalFlagsSet();

  /** CriticalSectionDefaultTimeout (32 bits). */
  public native int getCriticalSectionDefaultTimeout();

  /** DeCommitFreeBlockThreshold (pointer-sized). */
  public native long getDeCommitFreeBlockThreshold();

  /** DeCommitTotalFreeThreshold (pointer-sized). */
  public native long getDeCommitTotalFreeThreshold();

  /** LockPrefixTable (pointer-sized). */
  public native long getLockPrefixTable();

  /** MaximumAllocationSize (pointer-sized). */
  public native long getMaximumAllocationSize();

  /** VirtualMemoryThreshold (pointer-sized). */
  public native long getVirtualMemoryThreshold();

  /** ProcessAffinityMask (pointer-sized). */
  public native long getProcessAffinityMask();

  /** ProcessHeapFlags (32 bits). */
  public native int getProcessHeapFlags();

  /** CSDVersion (16 bits). */
  public native short getCsdVersion();

  /** DependentLoadFlags (16 bits). */
  public native short getDependentLoadFlags();

  /** EditList (pointer-sized). */
  public native long getEditList();

  /** SecurityCookie (pointer-sized). */
  public native long getSecurityCookie();

  /** SEHandlerTable (pointer-sized), when present. */
  public native OptionalLong getSEHandlerTable();

  /** SEHandlerCount (pointer-sized), when present. */
  public native OptionalLong getSEHandlerCount();

  /** GuardCFCheckFunctionPointer (pointer-sized), when present. */
  public native OptionalLong getGuardCfcCheckFunctionPointer();

  /** GuardCFDispatchFunctionPointer (pointer-sized), when present. */
  public native OptionalLong getGuardCfDispatchFunctionPointer();

  /** GuardCFFunctionTable (pointer-sized), when present. */
  public native OptionalLong getGuardCfFunctionTable();

  /** GuardCFFunctionCount (pointer-sized), when present. */
  public native OptionalLong getGuardCfFunctionCount();

  /** GuardFlags (32 bits), when present. */
  public native OptionalInt getGuardFlags();

  /** The code-integrity record; empty unless Size covers all of its 12 bytes. */
  public native Optional<CodeIntegrity> getCodeIntegrity();

  /** GuardAddressTakenIatEntryTable (pointer-sized), when present. */
  public native OptionalLong getGuardAddressTakenIatEntryTable();

  /** GuardAddressTakenIatEntryCount (pointer-sized), when present. */
  public native OptionalLong getGuardAddressTakenIatEntryCount();

  /** GuardLongJumpTargetTable (pointer-sized), when present. */
  public native OptionalLong getGuardLongJumpTargetTable();

  /** GuardLongJumpTargetCount (pointer-sized), when present. */
  public native OptionalLong getGuardLongJumpTargetCount();

  /** DynamicValueRelocTable (pointer-sized), when present. */
  public native OptionalLong getDynamicValueRelocTable();

  /** CHPEMetadataPointer (pointer-sized), when present. */
  public native OptionalLong getCHPEMetadataPointer();

  /**
   * The CHPE metadata that CHPEMetadataPointer leads to, as {@link CHPEMetadataARM64} or
   * {@link CHPEMetadataX86}; empty when the image has none (whatever the pointer says).
   */
  public native Optional<CHPEMetadata> getCHPEMetadata();

  /** GuardRFFailureRoutine (pointer-sized), when present. */
  public native OptionalLong getGuardRfFailureRoutine();

  /** GuardRFFailureRoutineFunctionPointer (pointer-sized), when present. */
  public native OptionalLong getGuardRfFailureRoutineFunctionPointer();

  /** DynamicValueRelocTableOffset (32 bits), when present. */
  public native OptionalInt getDynamicValueRelocTableOffset();

  /** DynamicValueRelocTableSection (16 bits), when present. */
  public native OptionalInt getDynamicValueRelocTableSection();

  /** Reserved2 (16 bits), when present. */
  public native OptionalInt getReserved2();

  /** GuardRFVerifyStackPointerFunctionPointer (pointer-sized), when present. */
  public native OptionalLong getGuardRfVerifyStackPointerFunctionPointer();

  /** HotPatchTableOffset (32 bits), when present. */
  public native OptionalInt getHotPatchTableOffset();

  /** Reserved3 (32 bits), when present. */
  public native OptionalInt getReserved3();

  /** EnclaveConfigurationPointer (pointer-sized), when present. */
  public native OptionalLong getEnclaveConfigurationPointer();

  /** VolatileMetadataPointer (pointer-sized), when present. */
  public native OptionalLong getVolatileMetadataPointer();

  /** GuardEHContinuationTable (pointer-sized), when present. */
  public native OptionalLong getGuardEHContinuationTable();

  /** GuardEHContinuationCount (pointer-sized), when present. */
  public native OptionalLong getGuardEHContinuationCount();

  /** GuardXFGCheckFunctionPointer (pointer-sized), when present. */
  public native OptionalLong getGuardXfgCheckFunctionPointer();

  /** GuardXFGDispatchFunctionPointer (pointer-sized), when present. */
  public native OptionalLong getGuardXfgDispatchFunctionPointer();

  /** GuardXFGTableDispatchFunctionPointer (pointer-sized), when present. */
  public native OptionalLong getGuardXfgTableDispatchFunctionPointer();

  /** CastGuardOsDeterminedFailureMode (pointer-sized), when present. */
  public native OptionalLong getCastGuardOsDeterminedFailureMode();

  /** GuardMemcpyFunctionPointer (pointer-sized), when present. */
  public native OptionalLong getGuardMemcpyFunctionPointer();

  /** UmaFunctionPointers (pointer-sized), when present. */
  public native OptionalLong getUmaFunctionPointers();

  /**
   * Frees this object's handle, at once; the load configuration itself is its binary's. Later calls
   * do nothing, and every method then answers its default.
   */
  public native void destroy();

  /** What a user reads of it, as {@code quor.pe.LoadConfiguration[size 320]}. */
  @Override
  public String toString() {
    if (impl == 0) {
      return getClass().getName() + "[destroyed]";
    }
    return String.format("%s[size %d]", getClass().getName(), Integer.toUnsignedLong(getSize()));
  }

  @Override
  public void close() {
    destroy();
  }
}
