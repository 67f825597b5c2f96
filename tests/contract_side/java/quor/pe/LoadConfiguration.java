package quor.pe;

import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;

/** The load configuration of a PE image. */
public class LoadConfiguration {
  long impl;

  LoadConfiguration(long impl) { this.impl = impl; }

  public native int getSize();

  public native int getTimedatestamp();

  public native short getMajorVersion();

  public native short getMinorVersion();

  public native int getGlobalFlagsClear();

  public native int getGlobalFlagsSet();

  public native int getCriticalSectionDefaultTimeout();

  public native long getDeCommitFreeBlockThreshold();

  public native long getDeCommitTotalFreeThreshold();

  public native long getLockPrefixTable();

  public native long getMaximumAllocationSize();

  public native long getVirtualMemoryThreshold();

  public native long getProcessAffinityMask();

  public native int getProcessHeapFlags();

  public native short getCsdVersion();

  public native short getDependentLoadFlags();

  public native long getEditList();

  public native long getSecurityCookie();

  public native OptionalLong getSEHandlerTable();

  public native OptionalLong getSEHandlerCount();

  public native OptionalLong getGuardCfcCheckFunctionPointer();

  public native OptionalLong getGuardCfDispatchFunctionPointer();

  public native OptionalLong getGuardCfFunctionTable();

  public native OptionalLong getGuardCfFunctionCount();

  public native OptionalInt getGuardFlags();

  public native Optional<CodeIntegrity> getCodeIntegrity();

  public native OptionalLong getGuardAddressTakenIatEntryTable();

  public native OptionalLong getGuardAddressTakenIatEntryCount();

  public native OptionalLong getGuardLongJumpTargetTable();

  public native OptionalLong getGuardLongJumpTargetCount();

  public native OptionalLong getDynamicValueRelocTable();

  public native OptionalLong getCHPEMetadataPointer();

  public native Optional<CHPEMetadata> getCHPEMetadata();

  public native OptionalLong getGuardRfFailureRoutine();

  public native OptionalLong getGuardRfFailureRoutineFunctionPointer();

  public native OptionalInt getDynamicValueRelocTableOffset();

  public native OptionalInt getDynamicValueRelocTableSection();

  public native OptionalInt getReserved2();

  public native OptionalLong getGuardRfVerifyStackPointerFunctionPointer();

  public native OptionalInt getHotPatchTableOffset();

  public native OptionalInt getReserved3();

  public native OptionalLong getEnclaveConfigurationPointer();

  public native OptionalLong getVolatileMetadataPointer();

  public native OptionalLong getGuardEHContinuationTable();

  public native OptionalLong getGuardEHContinuationCount();

  public native OptionalLong getGuardXfgCheckFunctionPointer();

  public native OptionalLong getGuardXfgDispatchFunctionPointer();

  public native OptionalLong getGuardXfgTableDispatchFunctionPointer();

  public native OptionalLong getCastGuardOsDeterminedFailureMode();

  public native OptionalLong getGuardMemcpyFunctionPointer();

  public native OptionalLong getUmaFunctionPointers();

  public native void destroy();
}
