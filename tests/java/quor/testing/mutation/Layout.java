package quor.testing.mutation;

import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;

/**
 * Where the structures of a well-formed file sit: the fields of its headers, tables and
 * directories (offset, width, byte order), and the offsets where a structure starts or
 * ends. Each format reads its own (ElfLayout, PeLayout, MachOLayout); reads past the
 * end give 0, so a layout never fails.
 */
public final class Layout {
  /** One field of the file. */
  static final class Field {
    final int offset;
    final int width; // 2, 4 or 8
    final boolean bigEndian;

    Field(int offset, int width, boolean bigEndian) {
      this.offset = offset;
      this.width = width;
      this.bigEndian = bigEndian;
    }
  }

  final byte[] bytes;
  final List<Field> fields = new ArrayList<>();
  final TreeSet<Integer> boundaries = new TreeSet<>();
  boolean bigEndian;

  Layout(byte[] bytes) {
    this.bytes = bytes;
    boundaries.add(0);
    boundaries.add(bytes.length);
  }

  /** The layout of `bytes`, by the format its first bytes name. */
  public static Layout of(byte[] bytes) {
    Layout layout = new Layout(bytes);
    long magic = layout.u32be(0);
    if (magic == 0x7F454C46L) {
      ElfLayout.read(layout);
    } else if ((magic >>> 16) == 0x4D5AL) {
      PeLayout.read(layout);
    } else {
      MachOLayout.read(layout, 0);
    }
    // A small file: every aligned word is a field of some structure.
    if (bytes.length <= 8192) {
      for (int at = 0; at + 4 <= bytes.length; at += 4) layout.field(at, 4);
    }
    return layout;
  }

  void field(long offset, int width) {
    if (offset >= 0 && offset + width <= bytes.length) {
      fields.add(new Field((int) offset, width, bigEndian));
    }
  }

  /** Fields of `width` bytes at each of `offsets` past `base`. */
  void fields(long base, int width, int... offsets) {
    for (int offset : offsets) field(base + offset, width);
  }

  /** A structure from `start` to `end`: both are places to cut the file. */
  void structure(long start, long end) {
    if (start >= 0 && start <= bytes.length) boundaries.add((int) start);
    if (end >= 0 && end <= bytes.length) boundaries.add((int) end);
  }

  /** Every `width`-byte word of `count` entries of `entrySize` bytes from `start`. */
  void table(long start, long count, long entrySize, int width) {
    if (entrySize <= 0) return;
    long entries = Math.min(count, 64);
    for (long i = 0; i < entries; ++i) {
      long entry = start + i * entrySize;
      structure(entry, entry + entrySize);
      for (long at = 0; at + width <= entrySize; at += width) field(entry + at, width);
    }
  }

  int u8(long at) { return at >= 0 && at < bytes.length ? bytes[(int) at] & 0xFF : 0; }

  long u16(long at) { return bigEndian ? u8(at) << 8 | u8(at + 1) : u8(at) | u8(at + 1) << 8; }

  long u32(long at) { return bigEndian ? u32be(at) : u16(at) | u16(at + 2) << 16; }

  long u32be(long at) {
    return (long) u8(at) << 24 | u8(at + 1) << 16 | u8(at + 2) << 8 | u8(at + 3);
  }

  long u64(long at) {
    return bigEndian ? u32(at) << 32 | u32(at + 4) : u32(at) | u32(at + 4) << 32;
  }

  /** Writes the low `width` bytes of `value` at `field`. */
  static void put(byte[] bytes, Field field, long value) {
    for (int i = 0; i < field.width; ++i) {
      int shift = 8 * (field.bigEndian ? field.width - 1 - i : i);
      bytes[field.offset + i] = (byte) (value >>> shift);
    }
  }
}
