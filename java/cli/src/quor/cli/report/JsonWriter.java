package quor.cli.report;

/**
 * Writes JSON text. Everything outside printable ASCII is escaped, so the output is
 * ASCII whatever the console's encoding and parses with any JSON reader. Addresses
 * are strings ("0x401000"): a 64-bit address does not fit the doubles many JSON
 * readers turn numbers into.
 */
public final class JsonWriter {
  private final StringBuilder out = new StringBuilder();
  private boolean needsComma;

  /** The JSON text written so far. */
  @Override
  public String toString() {
    return out.toString();
  }

  public JsonWriter beginObject() { return open('{'); }

  public JsonWriter endObject() { return close('}'); }

  public JsonWriter beginArray() { return open('['); }

  public JsonWriter endArray() { return close(']'); }

  /** Writes an object's key; the next call writes its value. */
  public JsonWriter key(String key) {
    value(key);
    out.append(':');
    needsComma = false;
    return this;
  }

  public JsonWriter value(String text) {
    separate();
    quote(text, out);
    needsComma = true;
    return this;
  }

  public JsonWriter value(long number) { return raw(Long.toString(number)); }

  public JsonWriter value(boolean flag) { return raw(Boolean.toString(flag)); }

  public JsonWriter nullValue() { return raw("null"); }

  /** Writes a report as an object, one member per entry. */
  public JsonWriter report(Report report) {
    beginObject();
    for (Report.Entry entry : report.entries()) {
      key(entry.name().replace(' ', '_'));
      Report.Value value = entry.value();
      if (value instanceof Report.Text text) {
        value(text.text());
      } else if (value instanceof Report.Number number) {
        value(number.number());
      } else if (value instanceof Report.Unsigned number) {
        raw(Long.toUnsignedString(number.number()));
      } else if (value instanceof Report.Address address) {
        value("0x" + Long.toHexString(address.address()));
      } else if (value instanceof Report.Flag flag) {
        value(flag.flag());
      } else if (value instanceof Report.Child child) {
        report(child.report());
      } else if (value instanceof Report.Items items) {
        beginArray();
        items.reports().forEach(this::report);
        endArray();
      } else {
        nullValue();
      }
    }
    return endObject();
  }

  /** Appends {@code text} as a JSON string: quoted, escaped, ASCII only. */
  public static void quote(String text, StringBuilder out) {
    out.append('"');
    for (int i = 0; i < text.length(); i++) {
      char c = text.charAt(i);
      switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
          if (c < 0x20 || c > 0x7e) {
            // UTF-16 units as they are: a surrogate pair becomes the two escapes
            // JSON expects for a character beyond the Basic Multilingual Plane.
            out.append(String.format("\\u%04x", (int) c));
          } else {
            out.append(c);
          }
      }
    }
    out.append('"');
  }

  private JsonWriter open(char bracket) {
    separate();
    out.append(bracket);
    needsComma = false;
    return this;
  }

  private JsonWriter close(char bracket) {
    out.append(bracket);
    needsComma = true;
    return this;
  }

  private JsonWriter raw(String token) {
    separate();
    out.append(token);
    needsComma = true;
    return this;
  }

  private void separate() {
    if (needsComma) {
      out.append(',');
    }
  }
}
