package quor.testing.mutation;

/**
 * The DOS, COFF and optional headers, the data directories, the section table, and
 * what the load-configuration and exception directories lead to: the load
 * configuration, the .pdata entries and the unwind records (.xdata) they name.
 */
final class PeLayout {
  private static final int EXCEPTION = 3;
  private static final int LOAD_CONFIG = 10;

  private PeLayout() {}

  static void read(Layout l) {
    l.fields(0, 2, 0, 2, 4, 6, 8);
    l.field(0x3C, 4);
    l.structure(0, 0x40);
    long pe = l.u32(0x3C);
    l.field(pe, 4);
    long coff = pe + 4;
    l.fields(coff, 2, 0, 2, 16, 18);
    l.fields(coff, 4, 4, 8, 12);
    l.structure(pe, coff + 20);
    long sections = l.u16(coff + 2);
    long optional = coff + 20;
    long optionalSize = l.u16(coff + 16);
    l.structure(optional, optional + optionalSize);
    boolean plus = l.u16(optional) == 0x20B;
    l.field(optional, 2);
    l.fields(optional, 4, 4, 8, 12, 16, 20, 32, 36, 56, 60, 64);
    l.fields(optional, 2, 68, 70);
    if (plus) {
      l.fields(optional, 8, 24, 72, 80, 88, 96);
    } else {
      l.fields(optional, 4, 24, 28, 72, 76, 80, 84);
    }
    long count = plus ? optional + 108 : optional + 92;
    long directories = count + 4;
    l.field(count, 4);
    l.table(directories, Math.min(l.u32(count), 16), 8, 4);

    long table = optional + optionalSize;
    l.structure(table, table + 40 * sections);
    for (long i = 0; i < Math.min(sections, 96); ++i) {
      long s = table + 40 * i;
      l.structure(s, s + 40);
      l.fields(s, 4, 8, 12, 16, 20, 24, 28, 36);
      l.fields(s, 2, 32, 34);
      long raw = l.u32(s + 20);
      l.structure(raw, raw + l.u32(s + 16));
    }

    long loadConfig = offsetOf(l, table, sections, l.u32(directories + 8 * LOAD_CONFIG));
    if (loadConfig > 0) {
      long size = Math.min(l.u32(loadConfig), 0x200);
      l.structure(loadConfig, loadConfig + size);
      l.table(loadConfig, 1, size, 4);
    }
    long exceptions = offsetOf(l, table, sections, l.u32(directories + 8 * EXCEPTION));
    if (exceptions > 0) {
      boolean x64 = l.u16(coff) == 0x8664;
      int entry = x64 ? 12 : 8;
      long entries = Math.min(l.u32(directories + 8 * EXCEPTION + 4) / entry, 64);
      l.table(exceptions, entries, entry, 4);
      for (long i = 0; i < entries; ++i) {
        long unwind = l.u32(exceptions + i * entry + (x64 ? 8 : 4));
        if (!x64 && (unwind & 3) != 0) continue; // packed: the record is the word itself
        long at = offsetOf(l, table, sections, unwind);
        if (at > 0) l.table(at, 4, 4, 4);
      }
    }
  }

  /** The file offset of `rva` through the section table; 0 when no section holds it. */
  private static long offsetOf(Layout l, long table, long sections, long rva) {
    for (long i = 0; rva != 0 && i < Math.min(sections, 96); ++i) {
      long s = table + 40 * i;
      long start = l.u32(s + 12), size = Math.max(l.u32(s + 8), l.u32(s + 16));
      if (rva >= start && rva < start + size) return l.u32(s + 20) + (rva - start);
    }
    return 0;
  }
}
