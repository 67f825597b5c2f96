package contractside;

import quor.Utils;

/** The version queries of quor.Utils. */
final class Versions {
  private Versions() {}

  static String text(Utils.Version v) {
    return Report.u64(v.major) + "." + Report.u64(v.minor) + "." + Report.u64(v.patch) + "."
        + Report.u64(v.id);
  }

  static void drive() {
    Report.put("version", text(Utils.getVersion()));
    Report.put("extendedVersion", text(Utils.getExtendedVersion()));
    Report.put("extendedVersionInfo", Utils.getExtendedVersionInfo());
    Report.put("extended", Utils.isExtended());
  }
}
