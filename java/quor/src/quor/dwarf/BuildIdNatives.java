package quor.dwarf;

/** The native behind {@link Editor#getBuildId}. */
final class BuildIdNatives {
  static {
    quor.Loader.load();
  }

  private BuildIdNatives() {}

  /** The build ID's bytes, empty when there is none; null for a null or destroyed editor. */
  static native byte[] buildId(Editor editor);
}
