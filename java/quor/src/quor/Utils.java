package quor;

/** Which QUOR the bridge runs against, and the bridge's own version. */
public final class Utils {
  static {
    Loader.load();
  }

  private Utils() {}

  /** A version record: four numbers whose meaning is the library's. */
  public static final class Version {
    /** The first number (unsigned). */
    public final long major;
    /** The second number (unsigned). */
    public final long minor;
    /** The third number (unsigned). */
    public final long patch;
    /** The fourth number (unsigned): a build's own. */
    public final long id;

    /** The version {@code major.minor.patch.id}. */
    public Version(long major, long minor, long patch, long id) {
      this.major = major;
      this.minor = minor;
      this.patch = patch;
      this.id = id;
    }

    @Override
    public boolean equals(Object other) {
      if (!(other instanceof Version)) {
        return false;
      }
      Version v = (Version) other;
      return major == v.major && minor == v.minor && patch == v.patch && id == v.id;
    }

    @Override
    public int hashCode() {
      return java.util.Objects.hash(major, minor, patch, id);
    }

    @Override
    public String toString() {
      return Long.toUnsignedString(major) + "." + Long.toUnsignedString(minor) + "."
          + Long.toUnsignedString(patch) + "." + Long.toUnsignedString(id);
    }
  }

  /** Whether the QUOR the bridge runs against is the library's extended build. */
  public static native boolean isExtended();

  /** QUOR's version text, as the library gives it (empty when it gives none). */
  public static native String getExtendedVersionInfo();

  /** QUOR's version: the library's four numbers, in its order. */
  public static native Version getExtendedVersion();

  /** The version the bridge itself was built as. */
  public static native Version getVersion();
}
