package quor.elf;

/** The ELF format test. */
public final class Utils { public static native boolean isELF(String path); }
