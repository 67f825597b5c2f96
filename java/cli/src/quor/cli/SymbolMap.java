package quor.cli;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * A symbol map as {@code nm -S --defined-only} prints it ("address size type name"),
 * read into the functions and globals it describes. Text symbols (t, T) and weak
 * ones (W) are functions over [address, address + size); data symbols (d, D, b, B,
 * r, R) and weak objects (V) are globals at their address. Upper-case letters make
 * them external. What cannot be used is skipped and counted by reason.
 */
final class SymbolMap {
  /** One usable line of the map. */
  record Symbol(String name, long address, long size, boolean function, boolean external) {}

  /** What the map held, by kind and by the reason a line was skipped. */
  static final class Counts {
    long functions;
    long variables;
    long withoutSize;
    long otherTypes;
    long wrapping;
    long badUtf8;
  }

  private static final String FUNCTION_TYPES = "tTW";
  private static final String VARIABLE_TYPES = "dDbBrRV";
  /** A symbol version nm appends ("memcpy@GLIBC_2.14", "f@@LLVM_14"); gdb names without it. */
  private static final Pattern VERSION = Pattern.compile("^([^@]+)@@?[^@\\s]+$");

  private SymbolMap() {}

  /**
   * The lines of the map in {@code file}. A line that is not UTF-8 is decoded with
   * U+FFFD in place of its bad bytes and counted in {@link Counts#badUtf8}.
   */
  static List<String> read(Path file, Counts counts) throws IOException {
    return lines(Files.readAllBytes(file), counts);
  }

  /** Each line of `bytes` (split at '\n'), decoded as UTF-8. */
  static List<String> lines(byte[] bytes, Counts counts) {
    CharsetDecoder strict = StandardCharsets.UTF_8.newDecoder()
                                .onMalformedInput(CodingErrorAction.REPORT)
                                .onUnmappableCharacter(CodingErrorAction.REPORT);
    List<String> lines = new ArrayList<>();
    int start = 0;
    for (int i = 0; i <= bytes.length; i++) {
      if (i < bytes.length && bytes[i] != '\n') continue;
      if (i > start || i < bytes.length) {
        try {
          lines.add(strict.decode(ByteBuffer.wrap(bytes, start, i - start)).toString());
        } catch (CharacterCodingException e) {
          lines.add(new String(bytes, start, i - start, StandardCharsets.UTF_8));
          counts.badUtf8++;
        }
      }
      start = i + 1;
    }
    return lines;
  }

  /** The function or global of one line, or null (counted by reason) when it has none. */
  static Symbol parse(String line, Counts counts) {
    String[] fields = line.trim().split("\\s+", 4);
    if (fields.length < 4 || fields[2].length() != 1) {
      if (fields.length == 3) {
        counts.withoutSize++;
      } else if (!line.isBlank()) {
        counts.otherTypes++;
      }
      return null;
    }
    char type = fields[2].charAt(0);
    boolean function = FUNCTION_TYPES.indexOf(type) >= 0;
    if (!function && VARIABLE_TYPES.indexOf(type) < 0) {
      counts.otherTypes++;
      return null;
    }
    long address;
    long size;
    try {
      address = Long.parseUnsignedLong(fields[0], 16);
      size = Long.parseUnsignedLong(fields[1], 16);
    } catch (NumberFormatException e) {
      counts.otherTypes++;
      return null;
    }
    // A range that ends past 2^64 has no end address DWARF can state.
    if (size != 0 && Long.compareUnsigned(address + size, address) <= 0) {
      counts.wrapping++;
      return null;
    }
    if (function) {
      counts.functions++;
    } else {
      counts.variables++;
    }
    return new Symbol(
        unversioned(fields[3]), address, size, function, Character.isUpperCase(type));
  }

  /** The name without the symbol version nm appends to it. */
  static String unversioned(String name) {
    Matcher m = VERSION.matcher(name);
    return m.matches() ? m.group(1) : name;
  }
}
