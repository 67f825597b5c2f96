package quor.testing.mutation;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;

/**
 * Derives mutants of a well-formed file, each one fixed by (seed, index): the file cut
 * at a structure boundary, bits flipped, boundary words written into fields, or a few
 * of these at once.
 */
public final class Mutator {
  /** The words at the edges of the signed and unsigned 32-bit ranges. */
  private static final long[] WORDS = {0, 1, 0x7FFFFFFFL, 0x80000000L, 0xFFFFFFFFL};
  /** The same edges for 16-bit fields. */
  private static final long[] HALVES = {0, 1, 0x7FFF, 0x8000, 0xFFFF};

  /** One mutant: its bytes and what was done, to say which one failed. */
  public static final class Mutant {
    public final byte[] bytes;
    public final String what;

    Mutant(byte[] bytes, String what) {
      this.bytes = bytes;
      this.what = what;
    }
  }

  private Mutator() {}

  public static Mutant mutate(Layout layout, long seed, long index) {
    Random random = new Random(seed * 0x9E3779B97F4A7C15L + index);
    byte[] bytes = layout.bytes.clone();
    List<String> what = new ArrayList<>();
    int kind = random.nextInt(4);
    int steps = kind == 3 ? 2 + random.nextInt(3) : 1;
    for (int step = 0; step < steps; ++step) {
      int action = kind == 3 ? random.nextInt(3) : kind;
      if (action == 0 && step == steps - 1) {
        bytes = truncate(layout, bytes, random, what);
      } else if (action == 1) {
        flip(layout, bytes, random, what);
      } else {
        boundaryWord(layout, bytes, random, what);
      }
    }
    return new Mutant(bytes, String.join(", ", what));
  }

  private static byte[] truncate(Layout layout, byte[] bytes, Random random, List<String> what) {
    Integer[] cuts = layout.boundaries.toArray(new Integer[0]);
    int cut = cuts[random.nextInt(cuts.length)] + random.nextInt(3) - 1;
    cut = Math.max(0, Math.min(cut, bytes.length - 1));
    what.add("cut at " + cut);
    return Arrays.copyOf(bytes, cut);
  }

  private static void flip(Layout layout, byte[] bytes, Random random, List<String> what) {
    int flips = 1 + random.nextInt(4);
    for (int i = 0; i < flips; ++i) {
      int at;
      if (!layout.fields.isEmpty() && random.nextBoolean()) {
        Layout.Field field = layout.fields.get(random.nextInt(layout.fields.size()));
        at = field.offset + random.nextInt(field.width);
      } else {
        at = random.nextInt(bytes.length);
      }
      int bit = random.nextInt(8);
      bytes[at] ^= (byte) (1 << bit);
      what.add("bit " + bit + " of " + at);
    }
  }

  private static void boundaryWord(Layout layout, byte[] bytes, Random random, List<String> what) {
    if (layout.fields.isEmpty()) return;
    Layout.Field field = layout.fields.get(random.nextInt(layout.fields.size()));
    long value;
    if (field.width == 2) {
      value = HALVES[random.nextInt(HALVES.length)];
    } else {
      value = WORDS[random.nextInt(WORDS.length)];
      // A 64-bit field also gets the sign-extended forms of the 32-bit edges.
      if (field.width == 8 && value >= 0x80000000L && random.nextBoolean()) value |= -1L << 32;
    }
    Layout.put(bytes, field, value);
    what.add(String.format("0x%X into %d bytes at %d", value, field.width, field.offset));
  }
}
