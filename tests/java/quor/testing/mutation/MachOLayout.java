package quor.testing.mutation;

/**
 * The Mach-O header and load commands (segments with their section headers), and the
 * fat header with its slice table, each slice read as a Mach-O file of its own.
 */
final class MachOLayout {
  private static final long LC_SEGMENT = 0x1;
  private static final long LC_SEGMENT_64 = 0x19;

  private MachOLayout() {}

  static void read(Layout l, long base) {
    l.bigEndian = true;
    long magic = l.u32(base);
    if (magic == 0xCAFEBABEL || magic == 0xCAFEBABFL) {
      readFat(l, base, magic == 0xCAFEBABFL);
      return;
    }
    l.bigEndian = magic == 0xFEEDFACEL || magic == 0xFEEDFACFL;
    boolean wide = (l.u32(base) | 1) == 0xFEEDFACFL;
    long header = wide ? 32 : 28;
    l.table(base, 1, header, 4);
    long ncmds = l.u32(base + 16);
    long at = base + header;
    for (long i = 0; i < Math.min(ncmds, 256); ++i) {
      long cmd = l.u32(at), size = l.u32(at + 4);
      if (size < 8) break;
      l.structure(at, at + size);
      if (cmd == LC_SEGMENT_64) {
        l.fields(at, 4, 0, 4, 56, 60, 64, 68);
        l.fields(at, 8, 24, 32, 40, 48);
        l.structure(base + l.u64(at + 40), base + l.u64(at + 40) + l.u64(at + 48));
        sections(l, base, at + 72, l.u32(at + 64), 80, true);
      } else if (cmd == LC_SEGMENT) {
        l.fields(at, 4, 0, 4, 24, 28, 32, 36, 40, 44, 48, 52);
        l.structure(base + l.u32(at + 32), base + l.u32(at + 32) + l.u32(at + 36));
        sections(l, base, at + 56, l.u32(at + 48), 68, false);
      } else {
        l.table(at, 1, Math.min(size, 64), 4);
      }
      at += size;
    }
  }

  private static void sections(Layout l, long base, long at, long count, int size, boolean wide) {
    for (long i = 0; i < Math.min(count, 64); ++i) {
      long s = at + i * size;
      l.structure(s, s + size);
      if (wide) {
        l.fields(s, 8, 32, 40);
        l.fields(s, 4, 48, 52, 56, 60, 64);
        l.structure(base + l.u32(s + 48), base + l.u32(s + 48) + l.u64(s + 40));
      } else {
        l.fields(s, 4, 32, 36, 40, 44, 48, 52, 56);
        l.structure(base + l.u32(s + 40), base + l.u32(s + 40) + l.u32(s + 36));
      }
    }
  }

  private static void readFat(Layout l, long base, boolean wide) {
    l.fields(base, 4, 0, 4);
    long count = l.u32(base + 4);
    int entry = wide ? 32 : 20;
    l.structure(base, base + 8 + count * entry);
    for (long i = 0; i < Math.min(count, 16); ++i) {
      long e = base + 8 + i * entry;
      l.structure(e, e + entry);
      long offset, size;
      if (wide) {
        l.fields(e, 4, 0, 4, 24, 28);
        l.fields(e, 8, 8, 16);
        offset = l.u64(e + 8);
        size = l.u64(e + 16);
      } else {
        l.fields(e, 4, 0, 4, 8, 12, 16);
        offset = l.u32(e + 8);
        size = l.u32(e + 12);
      }
      l.structure(offset, offset + size);
      if (offset > base && offset < l.bytes.length) {
        read(l, offset);
        l.bigEndian = true;
      }
    }
  }
}
