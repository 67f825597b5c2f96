package quor.testing.mutation;

/** The ELF header, program and section headers, and the tables the sections hold. */
final class ElfLayout {
  private static final int SHT_SYMTAB = 2;
  private static final int SHT_RELA = 4;
  private static final int SHT_DYNAMIC = 6;
  private static final int SHT_REL = 9;
  private static final int SHT_DYNSYM = 11;
  private static final int SHT_RELR = 19;

  private ElfLayout() {}

  static void read(Layout l) {
    boolean wide = l.u8(4) == 2;
    l.bigEndian = l.u8(5) == 2;
    int w = wide ? 8 : 4;
    l.fields(0, 2, 16, 18);
    l.field(20, 4);
    long phoff, shoff;
    int tail;
    if (wide) {
      l.fields(0, 8, 24, 32, 40);
      phoff = l.u64(32);
      shoff = l.u64(40);
      tail = 48;
    } else {
      l.fields(0, 4, 24, 28, 32);
      phoff = l.u32(28);
      shoff = l.u32(32);
      tail = 36;
    }
    l.field(tail, 4);
    l.fields(tail + 4, 2, 0, 2, 4, 6, 8, 10); // ehsize .. shstrndx
    l.structure(0, tail + 16);
    long phentsize = l.u16(tail + 6), phnum = l.u16(tail + 8);
    long shentsize = l.u16(tail + 10), shnum = l.u16(tail + 12);

    l.structure(phoff, phoff + phentsize * phnum);
    for (long i = 0; i < Math.min(phnum, 64); ++i) {
      long p = phoff + i * phentsize;
      l.structure(p, p + phentsize);
      if (wide) {
        l.fields(p, 4, 0, 4);
        l.fields(p, 8, 8, 16, 24, 32, 40, 48);
        l.structure(l.u64(p + 8), l.u64(p + 8) + l.u64(p + 32));
      } else {
        l.fields(p, 4, 0, 4, 8, 12, 16, 20, 24, 28);
        l.structure(l.u32(p + 4), l.u32(p + 4) + l.u32(p + 16));
      }
    }

    l.structure(shoff, shoff + shentsize * shnum);
    for (long i = 0; i < Math.min(shnum, 128); ++i) {
      long s = shoff + i * shentsize;
      l.structure(s, s + shentsize);
      long type = l.u32(s + 4);
      long offset, size, entsize;
      if (wide) {
        l.fields(s, 4, 0, 4, 40, 44);
        l.fields(s, 8, 8, 16, 24, 32, 48, 56);
        offset = l.u64(s + 24);
        size = l.u64(s + 32);
        entsize = l.u64(s + 56);
      } else {
        l.fields(s, 4, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36);
        offset = l.u32(s + 16);
        size = l.u32(s + 20);
        entsize = l.u32(s + 36);
      }
      l.structure(offset, offset + size);
      boolean table = type == SHT_SYMTAB || type == SHT_RELA || type == SHT_DYNAMIC
          || type == SHT_REL || type == SHT_DYNSYM || type == SHT_RELR;
      if (table) {
        long entry = entsize != 0 ? entsize : w;
        l.table(offset, size / entry, entry, type == SHT_SYMTAB || type == SHT_DYNSYM ? 4 : w);
      }
    }
  }
}
