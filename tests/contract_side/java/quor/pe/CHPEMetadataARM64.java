package quor.pe;

/** CHPE metadata of the ARM64 form. */
public class CHPEMetadataARM64 extends CHPEMetadata {
  CHPEMetadataARM64(long impl) { super(impl); }

  public native int getCodeMap();

  public native int getCodeMapCount();

  public native int getCodeRangesToEntrypoints();

  public native int getRedirectionMetadata();

  public native int getOsArm64xDispatchCallNoRedirect();

  public native int getOsArm64xDispatchRet();

  public native int getOsArm64xDispatchCall();

  public native int getOsArm64xDispatchICall();

  public native int getOsArm64xDispatchIcallCfg();

  public native int getAlternateEntryPoint();

  public native int getAuxiliaryIAT();

  public native int getCodeRangesToEntryPointsCount();

  public native int getRedirectionMetadataCount();

  public native int getX64InformationFunctionPointer();

  public native int setX64InformationFunctionPointer();

  public native int getExtraRfeTable();

  public native int getExtraRfeTableSize();

  public native int getOsArm64xDispatchFptr();

  public native int getAuxiliaryIATCopy();

  public native int getAuxiliaryDelayImport();

  public native int getAuxiliaryDelayImportCopy();

  public native int getBitfieldInfo();

  @Override public native void destroy();
}
