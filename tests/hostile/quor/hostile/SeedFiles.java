package quor.hostile;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

/** The real files the toolchains make (quor_seed_files), in a folder of the run's own. */
final class SeedFiles {
  private SeedFiles() {}

  static List<Path> make(Path work) throws IOException, InterruptedException {
    String maker = System.getProperty("quor.test.seed.maker");
    if (maker == null) throw new IOException("-Dquor.test.seed.maker=PATH is missing");
    Path folder = Files.createDirectories(work.resolve("seeds"));
    ProcessBuilder builder = new ProcessBuilder(maker, folder.toString())
                                 .redirectErrorStream(true)
                                 .redirectOutput(work.resolve("seeds.log").toFile());
    // The maker and the toolchains are not under test: no sanitizer runtime for them.
    builder.environment().remove("LD_PRELOAD");
    Process process = builder.start();
    if (process.waitFor() != 0) {
      throw new IOException(maker + " failed: " + Files.readString(work.resolve("seeds.log")));
    }
    List<Path> files = new ArrayList<>();
    try (Stream<Path> listing = Files.list(folder)) {
      listing.sorted().forEach(files::add);
    }
    if (files.isEmpty()) throw new IOException(maker + " made no file");
    return files;
  }
}
