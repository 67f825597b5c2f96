package quor.cli.report;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.OptionalLong;

/**
 * What the inspector found in one file, as ordered named values. A format describes
 * a file once through this; {@link TextRenderer} and {@link JsonWriter} show it.
 * Names are lower-case words ("image base"); JSON keys join them with '_'.
 */
public final class Report {
  /** One named value. */
  public record Entry(String name, Value value) {}

  /** The kinds of value a report holds. */
  public sealed interface Value permits Text, Number, Unsigned, Address, Flag, Absent, Child, Items {}

  public record Text(String text) implements Value {}

  public record Number(long number) implements Value {}

  /** The 64 bits of an unsigned count, size or version, shown in decimal. */
  public record Unsigned(long number) implements Value {}

  /** An unsigned 64-bit address or offset, shown in hexadecimal. */
  public record Address(long address) implements Value {}

  public record Flag(boolean flag) implements Value {}

  /** A value the file does not have. */
  public record Absent() implements Value {}

  public record Child(Report report) implements Value {}

  public record Items(List<Report> reports) implements Value {}

  private final List<Entry> entries = new ArrayList<>();

  public List<Entry> entries() { return Collections.unmodifiableList(entries); }

  public Report text(String name, String text) { return add(name, new Text(text)); }

  public Report number(String name, long number) { return add(name, new Number(number)); }

  public Report unsigned(String name, long number) { return add(name, new Unsigned(number)); }

  public Report address(String name, long address) { return add(name, new Address(address)); }

  public Report address(String name, OptionalLong address) {
    return add(name, address.isPresent() ? new Address(address.getAsLong()) : new Absent());
  }

  public Report flag(String name, boolean flag) { return add(name, new Flag(flag)); }

  public Report child(String name, Report report) { return add(name, new Child(report)); }

  public Report items(String name, List<Report> reports) {
    return add(name, new Items(List.copyOf(reports)));
  }

  /** Appends the entries of {@code other}, in their order. */
  public Report include(Report other) {
    entries.addAll(other.entries);
    return this;
  }

  private Report add(String name, Value value) {
    entries.add(new Entry(name, value));
    return this;
  }
}
