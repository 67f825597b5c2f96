package quor;

/** The library's and the bridge's versions. */
public final class Utils {
  /** A version record: QUOR's four numbers, in their order. */
  public static final class Version {
    public final long major;
    public final long minor;
    public final long patch;
    public final long id;

    public Version(long major, long minor, long patch, long id) {
      this.major = major;
      this.minor = minor;
      this.patch = patch;
      this.id = id;
    }
  }

  public static native boolean isExtended();

  public static native String getExtendedVersionInfo();

  public static native Version getExtendedVersion();

  public static native Version getVersion();
}
