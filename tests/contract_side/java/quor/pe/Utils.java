package quor.pe;

/** The PE format test. */
public final class Utils { public static native boolean isPE(String path); }
