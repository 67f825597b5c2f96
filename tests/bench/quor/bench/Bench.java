package quor.bench;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.EnumMap;
import java.util.List;
import java.util.Map;
import java.util.function.LongSupplier;

/**
 * Per-call cost of the bridge's natives beside the floor of what any native costs
 * (see {@link Floor}), measured side by side in one JVM: {@code bin/quor-bench [ELF]}
 * (default: the JVM's own libjvm.so). Run without -Xcheck:jni, which makes every JNI
 * call far slower. Each figure is the median of several timed rounds after a
 * warm-up that lets the JIT compile the caller. A row is one line in {@link #main}:
 * {@code row(name, call, floors...)}, set beside the sum of the floors named. A row
 * that makes and destroys objects is also set beside the same floors with each
 * object registered with a Cleaner and destroyed through its Cleanable: what the
 * plainest safety net for an owning object costs (the bridge's own trackers, and
 * borrowed objects, which need none, cost less).
 * {@code bin/quor-bench [ELF [PE]]}: without a PE file the load-configuration rows use
 * a hybrid image that quor_pe_fixtures makes, and the exception walk the mingw-w64
 * runtime's libstdc++-6.dll (thousands of x64 entries) where it is installed.
 * With {@code dwarf [N] [ELF FILE]}, the DWARF editor's benchmark instead (see
 * DwarfBench); with {@code load [RUNS]}, the first load of the bridge from the
 * all-in-one jar beside that from a distribution's os/ folder (see FirstLoadBench).
 */
public final class Bench {
  private Bench() {}

  /** The floors a bridge call is set beside; a row names one or the sum of several. */
  enum Kind {
    EMPTY("empty native"),
    GETTER("getter: GetLongField + one read"),
    OPTIONAL("getter + OptionalLong.of"),
    CONSTANT("getter of a cached object: GetLongField + NewLocalRef"),
    CREATE_DESTROY("NewObject (J)V + destroy"),
    CREATE_CLEAN("NewObject (J)V + Cleaner.register + destroy by clean()");

    final String what;

    Kind(String what) {
      this.what = what;
    }
  }

  private static final int ROUNDS = 11;
  private static final long ROUND_NANOS = 50_000_000L;
  private static long sink;

  /** A call to time: a floor (kind set) or a bridge call (kinds it is set beside). */
  private static final class Timed {
    final String name;
    final LongSupplier call;
    final Kind floor;
    final Kind[] against;
    final double[] rounds = new double[ROUNDS];
    int n;

    Timed(String name, LongSupplier call, Kind floor, Kind[] against) {
      this.name = name;
      this.call = call;
      this.floor = floor;
      this.against = against;
    }

    double median() {
      double[] sorted = rounds.clone();
      Arrays.sort(sorted);
      return sorted[ROUNDS / 2];
    }
  }

  private static final List<Timed> timed = new ArrayList<>();

  static void floor(Kind kind, LongSupplier call) {
    timed.add(new Timed("floor: " + kind.what, call, kind, null));
  }

  /** One row: {@code call} against the sum of the floors {@code of}. */
  static void row(String name, LongSupplier call, Kind... of) {
    timed.add(new Timed(name, call, null, of));
  }

  /** ns per call of {@code n} calls. */
  private static double time(LongSupplier call, int n) {
    long start = System.nanoTime();
    for (int i = 0; i < n; i++) {
      sink += call.getAsLong();
    }
    return (double) (System.nanoTime() - start) / n;
  }

  /**
   * Warms every call up (the JIT compiles the caller), sizes its rounds, then times
   * the rounds interleaved, every call once per round, so that the load of a shared
   * machine drifting during the run weighs on bridge calls and floors alike.
   */
  static void run() {
    for (Timed t : timed) {
      time(t.call, 300_000);
      double estimate = Math.max(1, time(t.call, 100_000));
      t.n = (int) Math.max(10_000, Math.min(50_000_000, ROUND_NANOS / estimate));
    }
    for (int round = 0; round < ROUNDS; round++) {
      for (Timed t : timed) {
        t.rounds[round] = time(t.call, t.n);
      }
    }
    Map<Kind, Double> floors = new EnumMap<>(Kind.class);
    for (Timed t : timed) {
      if (t.floor != null) {
        floors.put(t.floor, t.median());
        System.out.printf("%-66s %8.1f ns%n", t.name, t.median());
      }
    }
    System.out.printf("%n%-66s %11s %11s %7s %14s %7s%n", "bridge call", "bridge", "floor",
        "ratio", "Cleaner floor", "ratio");
    for (Timed t : timed) {
      if (t.floor == null) {
        double floor = Arrays.stream(t.against).mapToDouble(floors::get).sum();
        System.out.printf("%-66s %8.1f ns %8.1f ns %6.2fx", t.name, t.median(), floor,
            t.median() / floor);
        if (Arrays.asList(t.against).contains(Kind.CREATE_DESTROY)) {
          double withCleaner = Arrays.stream(t.against)
              .map(k -> k == Kind.CREATE_DESTROY ? Kind.CREATE_CLEAN : k)
              .mapToDouble(floors::get).sum();
          System.out.printf(" %11.1f ns %6.2fx", withCleaner, t.median() / withCleaner);
        }
        System.out.println();
      }
    }
  }

  /**
   * Steps through a list again and again: each next() is hasNext and next of the
   * current iterator, and a new iterator once per pass over the list.
   */
  static final class Cycle<T, I extends java.util.Iterator<T> & AutoCloseable> {
    private final java.util.function.Supplier<I> start;
    private I it;

    Cycle(java.util.function.Supplier<I> start) {
      this.start = start;
      this.it = start.get();
    }

    T next() {
      if (!it.hasNext()) {
        close();
        it = start.get();
      }
      return it.next();
    }

    void close() {
      try {
        it.close();
      } catch (Exception e) {
        throw new IllegalStateException(e);
      }
    }
  }

  public static void main(String[] args) throws java.io.IOException, InterruptedException {
    if (args.length > 0 && args[0].equals("load")) {
      FirstLoadBench.run(args.length > 1 ? Integer.parseInt(args[1]) : 11);
      return;
    }
    if (args.length > 0 && args[0].equals("threads")) {
      try {
        ThreadsBench.run(args.length > 1 ? Long.parseLong(args[1]) : 300_000,
            args.length > 2 ? args[2] : "/bin/ls", args.length > 3 ? args[3]
                : Paths.get(System.getProperty("java.home"), "lib", "server", "libjvm.so")
                      .toString());
      } catch (Exception e) {
        throw new IllegalStateException(e);
      }
      return;
    }
    if (args.length > 0 && args[0].equals("gc")) {
      GcBench.run(args.length > 1 ? Integer.parseInt(args[1]) : 10_000_000,
          args.length > 2 ? args[2] : "/bin/ls");
      return;
    }
    if (args.length > 0 && args[0].equals("dwarf")) {
      DwarfBench.run(args.length > 1 ? Long.parseLong(args[1]) : 100_000,
          args.length > 2 ? args[2] : "/bin/ls");
      return;
    }
    String path = args.length > 0 ? args[0]
        : Paths.get(System.getProperty("java.home"), "lib", "server", "libjvm.so").toString();
    quor.elf.Binary binary = quor.elf.Binary.parse(path);
    if (binary == null) {
      System.err.println(path + ": not an ELF file");
      System.exit(1);
    }
    quor.elf.Binary.RelocationsIterator first = binary.getRelocations();
    quor.elf.Relocation relocation = first.next();
    first.destroy();
    if (relocation == null) {
      System.err.println(path + ": no relocations to walk");
      System.exit(1);
    }
    Floor floor = Floor.create(0x1000);

    System.out.println(path);
    floor(Kind.EMPTY, floor::empty);
    floor(Kind.GETTER, floor::read);
    floor(Kind.OPTIONAL, () -> floor.readOptional().getAsLong());
    floor(Kind.CONSTANT, () -> floor.readConstant().hashCode());
    floor(Kind.CREATE_DESTROY, () -> {
      Floor made = floor.make();
      made.destroy();
      return 1;
    });
    floor(Kind.CREATE_CLEAN, () -> {
      Floor.Tracked made = floor.makeTracked();
      made.destroy();
      return 1;
    });
    row("Utils.isExtended (static, no handle)", () -> quor.Utils.isExtended() ? 1 : 0, Kind.EMPTY);
    row("Binary.getImageBase", binary::getImageBase, Kind.GETTER);
    row("Relocation.getAddress (borrowed)", relocation::getAddress, Kind.GETTER);
    row("Relocation.getSize (borrowed)", relocation::getSize, Kind.GETTER);
    row("Binary.offsetToVirtualAddress (mapped)",
        () -> binary.offsetToVirtualAddress(0, 0).getAsLong(), Kind.OPTIONAL);
    Cycle<quor.elf.Relocation, quor.elf.Binary.RelocationsIterator> relocations =
        new Cycle<>(binary::getRelocations);
    row("relocation walk step (hasNext next getAddress getSize destroy)", () -> {
      quor.elf.Relocation r = relocations.next();
      long value = r.getAddress() + r.getSize();
      r.destroy();
      return value;
    }, Kind.GETTER, Kind.CREATE_DESTROY, Kind.GETTER, Kind.GETTER);
    Runnable machODestroy = machO();
    Runnable peDestroy = pe(args.length > 1 ? args[1] : fixturePe(),
        args.length > 1 ? args[1] : PE_WITH_MANY_ENTRIES);
    run();

    relocations.close();
    relocation.destroy();
    floor.destroy();
    binary.destroy();
    machODestroy.run();
    peDestroy.run();
    System.out.println("(checksum " + sink + ")");
  }

  /** A 64-bit arm64 executable of a header and no load commands: all a header needs. */
  private static String smallMachO() throws IOException {
    ByteBuffer header = ByteBuffer.allocate(32).order(ByteOrder.LITTLE_ENDIAN);
    header.putInt(0xfeedfacf).putInt(0x0100000c).putInt(0).putInt(2);
    Path file = Files.createTempFile("quor-bench", ".macho");
    file.toFile().deleteOnExit();
    Files.write(file, header.array());
    return file.toString();
  }

  /**
   * The Mach-O rows: the header enums come back by name (valueOf), the subtype as a
   * plain int. Returns what destroys their objects once the rows ran.
   */
  private static Runnable machO() {
    quor.macho.FatBinary fat;
    try {
      fat = quor.macho.FatBinary.parse(smallMachO());
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
    quor.macho.FatBinary.Iterator it = fat.iterator();
    quor.macho.Binary image = it.next();
    it.destroy();
    quor.macho.Header header = image.getHeader();
    row("Header.getCpuSubType", header::getCpuSubType, Kind.GETTER);
    row("Header.getCpuType (by name)", () -> header.getCpuType().ordinal(), Kind.GETTER);
    row("Header.getCpuType, beside a getter of a cached object",
        () -> header.getCpuType().ordinal(), Kind.CONSTANT);
    row("FatBinary.iterator + next + getImageBase + 2 destroy", () -> {
      quor.macho.FatBinary.Iterator i = fat.iterator();
      quor.macho.Binary b = i.next();
      long base = b.getImageBase();
      b.destroy();
      i.destroy();
      return base;
    }, Kind.CREATE_DESTROY, Kind.CREATE_DESTROY, Kind.GETTER);
    return () -> {
      header.destroy();
      image.destroy();
      fat.destroy();
    };
  }

  private static final String PE_WITH_MANY_ENTRIES =
      "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll";

  /**
   * The PE rows: a plain and an OptionalLong getter of the load configuration of
   * {@code withLoadConfig}, and a step of the exception walk of {@code withEntries}.
   * Returns what destroys their objects once the rows ran.
   */
  private static Runnable pe(String withLoadConfig, String withEntries) {
    List<Runnable> destroy = new ArrayList<>();
    quor.pe.Binary lcImage = withLoadConfig == null ? null : quor.pe.Binary.parse(withLoadConfig);
    quor.pe.LoadConfiguration lc =
        lcImage == null ? null : lcImage.getLoadConfiguration().orElse(null);
    if (lc != null) {
      row("LoadConfiguration.getSize (borrowed)", lc::getSize, Kind.GETTER);
      row("LoadConfiguration.getGuardCfFunctionTable (OptionalLong)",
          () -> lc.getGuardCfFunctionTable().orElse(0), Kind.OPTIONAL);
      destroy.add(lc::destroy);
    } else {
      System.err.println("no PE load configuration: its rows skipped");
    }
    if (lcImage != null) destroy.add(lcImage::destroy);
    quor.pe.Binary walked = quor.pe.Binary.parse(withEntries);
    if (walked == null && lcImage != null) walked = quor.pe.Binary.parse(withLoadConfig);
    if (walked != null) {
      Cycle<quor.pe.ExceptionInfo, quor.pe.Binary.ExceptionsIterator> entries =
          new Cycle<>(walked::getExceptions);
      row("exception walk step (hasNext next getRVA destroy)", () -> {
        quor.pe.ExceptionInfo e = entries.next();
        if (e == null) {
          return 0; // an entry no Java class fits
        }
        long rva = e.getRVA();
        e.destroy();
        return rva;
      }, Kind.GETTER, Kind.CREATE_DESTROY, Kind.GETTER);
      destroy.add(entries::close);
      destroy.add(walked::destroy);
    }
    return () -> destroy.forEach(Runnable::run);
  }

  /** The hybrid image of quor_pe_fixtures, made in a folder removed afterwards; or null. */
  private static String fixturePe() {
    String tool = System.getProperty("quor.bench.pe.fixtures");
    if (tool == null) return null;
    try {
      Path dir = Files.createTempDirectory("quor-bench-");
      Runtime.getRuntime().addShutdownHook(new Thread(() -> {
        try (var walk = Files.walk(dir)) {
          walk.sorted(java.util.Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        } catch (IOException e) {
          // left in the temporary folder
        }
      }));
      Process p = new ProcessBuilder(tool, "--crafted", dir.toString()).inheritIO().start();
      return p.waitFor() == 0 ? dir.resolve("chpe-x64-header-arm64ec").toString() : null;
    } catch (IOException e) {
      return null;
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      return null;
    }
  }
}
