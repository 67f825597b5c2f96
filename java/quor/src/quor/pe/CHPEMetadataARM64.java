package quor.pe;

/**
 * The ARM64 form of CHPE metadata (ARM64EC and ARM64X images, whose file header may say
 * x86-64). Every getter returns one 32-bit field with its bits unchanged, from the top
 * bit up negative; a field the metadata's version or the file does not hold reads 0.
 */
public final class CHPEMetadataARM64 extends CHPEMetadata {
  static {
    quor.Loader.load();
  }

  private CHPEMetadataARM64(long impl) {
    super(impl);
  }

  /** CodeMap. */
  public native int getCodeMap();

  /** CodeMapCount. */
  public native int getCodeMapCount();

  /** CodeRangesToEntrypoints. */
  public native int getCodeRangesToEntrypoints();

  /** RedirectionMetadata. */
  public native int getRedirectionMetadata();

  /** __os_arm64x_dispatch_call_no_redirect. */
  public native int getOsArm64xDispatchCallNoRedirect();

  /** __os_arm64x_dispatch_ret. */
  public native int getOsArm64xDispatchRet();

  /** __os_arm64x_dispatch_call. */
  public native int getOsArm64xDispatchCall();

  /** __os_arm64x_dispatch_icall. */
  public native int getOsArm64xDispatchICall();

  /** __os_arm64x_dispatch_icall_cfg. */
  public native int getOsArm64xDispatchIcallCfg();

  /** AlternateEntryPoint. */
  public native int getAlternateEntryPoint();

  /** AuxiliaryIAT. */
  public native int getAuxiliaryIAT();

  /** CodeRangesToEntryPointsCount. */
  public native int getCodeRangesToEntryPointsCount();

  /** RedirectionMetadataCount. */
  public native int getRedirectionMetadataCount();

  /** GetX64InformationFunctionPointer. */
  public native int getX64InformationFunctionPointer();

  /** SetX64InformationFunctionPointer (a getter: it reads the field and changes nothing). */
  public native int setX64InformationFunctionPointer();

  /** ExtraRFETable. */
  public native int getExtraRfeTable();

  /** ExtraRFETableSize. */
  public native int getExtraRfeTableSize();

  /** __os_arm64x_dispatch_fptr. */
  public native int getOsArm64xDispatchFptr();

  /** AuxiliaryIATCopy. */
  public native int getAuxiliaryIATCopy();

  /** AuxiliaryDelayImport. */
  public native int getAuxiliaryDelayImport();

  /** AuxiliaryDelayImportCopy. */
  public native int getAuxiliaryDelayImportCopy();

  /** BitfieldInfo. */
  public native int getBitfieldInfo();

  @Override
  public native void destroy();
}
