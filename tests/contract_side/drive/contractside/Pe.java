package contractside;

import java.util.Optional;
import quor.pe.Binary;
import quor.pe.CHPEMetadata;
import quor.pe.CHPEMetadataARM64;
import quor.pe.CodeIntegrity;
import quor.pe.DataDirectory;
import quor.pe.ExceptionInfo;
import quor.pe.LoadConfiguration;
import quor.pe.RuntimeFunctionAArch64;
import quor.pe.aarch64.UnpackedFunction;

/**
 * A PE image: its load-configuration directory, every getter of its load
 * configuration, code integrity and CHPE metadata, and every exception entry, keyed
 * as the PE fixtures' manifest keys them.
 */
final class Pe {
  private Pe() {}

  private static void field(String key, String getter, String value) {
    Report.put(key + getter, value);
  }

  static void loadConfiguration(String key, LoadConfiguration lc) {
    field(key, "getSize", Report.u32(lc.getSize()));
    field(key, "getTimedatestamp", Report.u32(lc.getTimedatestamp()));
    field(key, "getMajorVersion", Report.u16(lc.getMajorVersion()));
    field(key, "getMinorVersion", Report.u16(lc.getMinorVersion()));
    field(key, "getGlobalFlagsClear", Report.u32(lc.getGlobalFlagsClear()));
    field(key, "getGlobalFlagsSet", Report.u32(lc.getGlobalFlagsSet()));
    field(
        key, "getCriticalSectionDefaultTimeout", Report.u32(lc.getCriticalSectionDefaultTimeout()));
    field(key, "getDeCommitFreeBlockThreshold", Report.u64(lc.getDeCommitFreeBlockThreshold()));
    field(key, "getDeCommitTotalFreeThreshold", Report.u64(lc.getDeCommitTotalFreeThreshold()));
    field(key, "getLockPrefixTable", Report.u64(lc.getLockPrefixTable()));
    field(key, "getMaximumAllocationSize", Report.u64(lc.getMaximumAllocationSize()));
    field(key, "getVirtualMemoryThreshold", Report.u64(lc.getVirtualMemoryThreshold()));
    field(key, "getProcessAffinityMask", Report.u64(lc.getProcessAffinityMask()));
    field(key, "getProcessHeapFlags", Report.u32(lc.getProcessHeapFlags()));
    field(key, "getCsdVersion", Report.u16(lc.getCsdVersion()));
    field(key, "getDependentLoadFlags", Report.u16(lc.getDependentLoadFlags()));
    field(key, "getEditList", Report.u64(lc.getEditList()));
    field(key, "getSecurityCookie", Report.u64(lc.getSecurityCookie()));
    field(key, "getSEHandlerTable", Report.of(lc.getSEHandlerTable()));
    field(key, "getSEHandlerCount", Report.of(lc.getSEHandlerCount()));
    field(key, "getGuardCfcCheckFunctionPointer", Report.of(lc.getGuardCfcCheckFunctionPointer()));
    field(key, "getGuardCfDispatchFunctionPointer",
        Report.of(lc.getGuardCfDispatchFunctionPointer()));
    field(key, "getGuardCfFunctionTable", Report.of(lc.getGuardCfFunctionTable()));
    field(key, "getGuardCfFunctionCount", Report.of(lc.getGuardCfFunctionCount()));
    field(key, "getGuardFlags", Report.of(lc.getGuardFlags()));
    field(key, "getGuardAddressTakenIatEntryTable",
        Report.of(lc.getGuardAddressTakenIatEntryTable()));
    field(key, "getGuardAddressTakenIatEntryCount",
        Report.of(lc.getGuardAddressTakenIatEntryCount()));
    field(key, "getGuardLongJumpTargetTable", Report.of(lc.getGuardLongJumpTargetTable()));
    field(key, "getGuardLongJumpTargetCount", Report.of(lc.getGuardLongJumpTargetCount()));
    field(key, "getDynamicValueRelocTable", Report.of(lc.getDynamicValueRelocTable()));
    field(key, "getCHPEMetadataPointer", Report.of(lc.getCHPEMetadataPointer()));
    field(key, "getGuardRfFailureRoutine", Report.of(lc.getGuardRfFailureRoutine()));
    field(key, "getGuardRfFailureRoutineFunctionPointer",
        Report.of(lc.getGuardRfFailureRoutineFunctionPointer()));
    field(key, "getDynamicValueRelocTableOffset", Report.of(lc.getDynamicValueRelocTableOffset()));
    field(
        key, "getDynamicValueRelocTableSection", Report.of(lc.getDynamicValueRelocTableSection()));
    field(key, "getReserved2", Report.of(lc.getReserved2()));
    field(key, "getGuardRfVerifyStackPointerFunctionPointer",
        Report.of(lc.getGuardRfVerifyStackPointerFunctionPointer()));
    field(key, "getHotPatchTableOffset", Report.of(lc.getHotPatchTableOffset()));
    field(key, "getReserved3", Report.of(lc.getReserved3()));
    field(key, "getEnclaveConfigurationPointer", Report.of(lc.getEnclaveConfigurationPointer()));
    field(key, "getVolatileMetadataPointer", Report.of(lc.getVolatileMetadataPointer()));
    field(key, "getGuardEHContinuationTable", Report.of(lc.getGuardEHContinuationTable()));
    field(key, "getGuardEHContinuationCount", Report.of(lc.getGuardEHContinuationCount()));
    field(key, "getGuardXfgCheckFunctionPointer", Report.of(lc.getGuardXfgCheckFunctionPointer()));
    field(key, "getGuardXfgDispatchFunctionPointer",
        Report.of(lc.getGuardXfgDispatchFunctionPointer()));
    field(key, "getGuardXfgTableDispatchFunctionPointer",
        Report.of(lc.getGuardXfgTableDispatchFunctionPointer()));
    field(key, "getCastGuardOsDeterminedFailureMode",
        Report.of(lc.getCastGuardOsDeterminedFailureMode()));
    field(key, "getGuardMemcpyFunctionPointer", Report.of(lc.getGuardMemcpyFunctionPointer()));
    field(key, "getUmaFunctionPointers", Report.of(lc.getUmaFunctionPointers()));
  }

  static void codeIntegrity(String key, Optional<CodeIntegrity> found) {
    key += "CodeIntegrity.";
    if (found.isEmpty()) {
      for (String getter :
          new String[] {"getFlags", "getCatalog", "getCatalogOffset", "getReserved"}) {
        field(key, getter, "absent");
      }
      return;
    }
    CodeIntegrity ci = found.get();
    field(key, "getFlags", Report.u16(ci.getFlags()));
    field(key, "getCatalog", Report.u16(ci.getCatalog()));
    field(key, "getCatalogOffset", Report.u32(ci.getCatalogOffset()));
    field(key, "getReserved", Report.u32(ci.getReserved()));
    ci.destroy();
    Report.destroyed("quor/pe/CodeIntegrity");
  }

  static void chpe(String key, Optional<CHPEMetadata> found) {
    if (found.isEmpty()) {
      Report.put(key + "kind", "absent");
      return;
    }
    CHPEMetadata metadata = found.get();
    Report.put(key + "version", Report.u32(metadata.getVersion()));
    if (metadata instanceof CHPEMetadataARM64 arm64) {
      Report.put(key + "kind", "arm64");
      int[] fields = {arm64.getCodeMap(), arm64.getCodeMapCount(),
          arm64.getCodeRangesToEntrypoints(), arm64.getRedirectionMetadata(),
          arm64.getOsArm64xDispatchCallNoRedirect(), arm64.getOsArm64xDispatchRet(),
          arm64.getOsArm64xDispatchCall(), arm64.getOsArm64xDispatchICall(),
          arm64.getOsArm64xDispatchIcallCfg(), arm64.getAlternateEntryPoint(),
          arm64.getAuxiliaryIAT(), arm64.getCodeRangesToEntryPointsCount(),
          arm64.getRedirectionMetadataCount(), arm64.getX64InformationFunctionPointer(),
          arm64.setX64InformationFunctionPointer(), arm64.getExtraRfeTable(),
          arm64.getExtraRfeTableSize(), arm64.getOsArm64xDispatchFptr(),
          arm64.getAuxiliaryIATCopy(), arm64.getAuxiliaryDelayImport(),
          arm64.getAuxiliaryDelayImportCopy(), arm64.getBitfieldInfo()};
      for (int i = 0; i < fields.length; i++) {
        Report.put(key + "field." + i, Report.u32(fields[i]));
      }
    } else {
      Report.put(key + "kind", "x86");
    }
    metadata.destroy();
    Report.destroyed("quor/pe/CHPEMetadata");
  }

  static void entry(String key, ExceptionInfo e) {
    if (e == null) {
      Report.put(key + "class", "none");
      return;
    }
    Report.put(key + "class", e.getClass().getSimpleName());
    Report.put(key + "rva", Report.u32(e.getRVA()));
    Report.put(key + "offset", Report.u32(e.getOffset()));
    if (e instanceof RuntimeFunctionAArch64 arm64) {
      Report.put(key + "length", Report.u64(arm64.getLength()));
    }
    if (e instanceof UnpackedFunction u) {
      Report.put(key + "xdata", Report.u32(u.getXdataRVA()));
      Report.put(key + "scopes", Report.u64(u.getNbEpilogScopes()));
      Report.put(key + "extended", u.isExtended() ? 1 : 0);
      Report.put(key + "scopesOffset", Report.u64(u.getEpilogScopesOffset()));
      Report.put(key + "codesOffset", Report.u64(u.getUnwindCodeOffset()));
      Report.put(key + "handlerOffset", Report.u64(u.getExceptionHandlerOffset()));
      StringBuilder codes = new StringBuilder();
      byte[] bytes = u.getUnwindCode();
      for (byte b : bytes) {
        codes.append(codes.length() == 0 ? "" : " ").append(b);
      }
      Report.put(key + "codes", codes);
      Report.put(key + "codeCount", bytes.length);
    }
    e.destroy();
    Report.destroyed("quor/pe/ExceptionInfo");
  }

  static void drive(String name, String path) {
    Formats.tests(name, path);
    Report.put(name + ".asElf", quor.elf.Binary.parse(path));
    Binary binary = Binary.parse(path);
    String key = name + ".";
    Report.put(key + "imagebase", Report.u64(binary.getImageBase()));
    Optional<DataDirectory> directory = binary.getLoadConfigurationDir();
    if (directory.isPresent()) {
      Report.put(key + "directory",
          Report.u32(directory.get().getRVA()) + " " + Report.u32(directory.get().getSize()));
      directory.get().destroy();
      Report.destroyed("quor/pe/DataDirectory");
    }
    Optional<LoadConfiguration> lc = binary.getLoadConfiguration();
    Report.put(key + "loadConfiguration", lc.isPresent());
    if (lc.isPresent()) {
      loadConfiguration(key, lc.get());
      codeIntegrity(key, lc.get().getCodeIntegrity());
      chpe(key, lc.get().getCHPEMetadata());
      lc.get().destroy();
      Report.destroyed("quor/pe/LoadConfiguration");
    }
    Binary.ExceptionsIterator it = binary.getExceptions();
    int entries = 0;
    while (it.hasNext()) {
      entry(key + "entry." + entries++ + ".", it.next());
    }
    Report.put(key + "entries", entries);
    it.destroy();
    Report.destroyed("quor/pe/Binary$ExceptionsIterator");
    binary.destroy();
    Report.destroyed("quor/generic/Binary");
  }
}
