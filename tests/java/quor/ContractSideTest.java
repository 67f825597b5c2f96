package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import quor.testing.DwarfDump;
import quor.testing.Files;
import quor.testing.JniWarnings;
import quor.testing.MachOFiles;
import quor.testing.MachOOracle;
import quor.testing.PeFiles;
import quor.testing.ContractSide;

/**
 * The bridge with a Java side that has only what its contract names (tests/contract_side):
 * no class, field or method of ours. It loads without an error, logs the 43
 * registrations in the contract's order, and reads every format as the oracles do;
 * and when that side lacks a class, the refused load leaves a JVM that runs on. Each
 * in a JVM of its own (tag fresh-jvm), against the bridge of quor.jni.path.
 */
@Tag("fresh-jvm")
class ContractSideTest {
  /** The classes with natives, in the order of their "'{}' registered" records. */
  static final List<String> REGISTERED =
      List.of("quor/Utils", "quor/dwarf/Editor", "quor/dwarf/editor/CompilationUnit",
          "quor/dwarf/editor/Function$Parameter", "quor/dwarf/editor/Function$LexicalBlock",
          "quor/dwarf/editor/Function$Label", "quor/dwarf/editor/Function",
          "quor/dwarf/editor/Variable", "quor/dwarf/editor/Type", "quor/dwarf/editor/BaseType",
          "quor/dwarf/editor/EnumType$Value", "quor/dwarf/editor/EnumType",
          "quor/dwarf/editor/FunctionType", "quor/dwarf/editor/FunctionType$Parameter",
          "quor/dwarf/editor/PointerType", "quor/dwarf/editor/StructType",
          "quor/dwarf/editor/TypeDef", "quor/dwarf/editor/ArrayType", "quor/generic/Relocation",
          "quor/generic/Binary", "quor/elf/Binary", "quor/elf/Binary$RelocationsIterator",
          "quor/elf/Relocation", "quor/elf/Utils", "quor/pe/Binary", "quor/pe/LoadConfiguration",
          "quor/pe/CHPEMetadata", "quor/pe/CHPEMetadataARM64", "quor/pe/CHPEMetadataX86",
          "quor/pe/CodeIntegrity", "quor/pe/DataDirectory", "quor/pe/Binary$ExceptionsIterator",
          "quor/pe/ExceptionInfo", "quor/pe/RuntimeFunctionAArch64",
          "quor/pe/aarch64/PackedFunction", "quor/pe/aarch64/UnpackedFunction",
          "quor/pe/RuntimeFunctionX64", "quor/pe/Utils", "quor/macho/Header", "quor/macho/Binary",
          "quor/macho/FatBinary", "quor/macho/FatBinary$Iterator", "quor/macho/Utils");

  /**
   * The classes in the order of their RegisterNatives calls: those of REGISTERED but
   * three, which register their natives before the classes they register (named
   * here) and log their own line after them.
   */
  static final List<String> REGISTER_NATIVES =
      registerNativesOrder(Map.of("quor/dwarf/editor/Function",
          "quor/dwarf/editor/Function$Parameter", "quor/dwarf/editor/EnumType",
          "quor/dwarf/editor/EnumType$Value", "quor/generic/Binary", "quor/generic/Relocation"));

  static List<String> registerNativesOrder(Map<String, String> firstRegisteredBy) {
    List<String> order = new ArrayList<>(REGISTERED);
    firstRegisteredBy.forEach((owner, first) -> {
      order.remove(owner);
      order.add(order.indexOf(first), owner);
    });
    return order;
  }

  static final List<String> MACHO_THIN = List.of("x86_64.o", "arm64.o", "arm64e.o",
      "arm64e-ptrauth.o", "i386.o", "x86_64.exe", "arm64.exe", "x86_64.dylib", "arm64.dylib");
  /** The thin files whose segments map file offsets (MachOBinaryTest's). */
  static final List<String> MACHO_MAPPED =
      List.of("x86_64.exe", "arm64.exe", "x86_64.dylib", "x86_64.o");
  static final List<String> FAT = List.of("arm64-x86_64.fat", "arm64-x86_64.fat64");

  /** The drive's tasks over every file, and the checks of what it read of each. */
  static final class Plan {
    final List<String> args = new ArrayList<>();
    final List<Check> checks = new ArrayList<>();

    interface Check {
      void against(ContractSide.Run run) throws Exception;
    }

    void task(String... words) { args.addAll(List.of(words)); }
  }

  static String hex(long value) { return Long.toHexString(value); }

  static void formatTests(ContractSide.Run run, String name, String format) {
    for (String test : List.of("isELF", "isPE", "isMachO", "isFat")) {
      boolean expected = test.equals(format) || (format.equals("isFat") && test.equals("isMachO"));
      assertEquals(String.valueOf(expected), run.get(name + "." + test), name + "." + test);
    }
  }

  static void elf(Plan plan, String name, String path) throws Exception {
    List<ElfImageBaseTest.Load> loads = ElfImageBaseTest.loads(path);
    List<String> offsets = new ArrayList<>();
    loads.removeIf(load -> load.fileSize() == 0); // nothing of it is in the file
    for (ElfImageBaseTest.Load load : loads) {
      offsets.add(hex(load.offset() + load.fileSize() / 2));
    }
    plan.task("elf", name, path, String.join(",", offsets));
    plan.checks.add(run -> {
      formatTests(run, name, "isELF");
      assertEquals("null", run.get(name + ".asPe"));
      long base = loads.stream().mapToLong(ElfImageBaseTest.Load::address).min().getAsLong();
      assertEquals(Long.toUnsignedString(base), run.get(name + ".imagebase"), name);
      for (ElfImageBaseTest.Load load : loads) {
        long delta = load.fileSize() / 2;
        assertEquals(Long.toUnsignedString(load.address() + delta),
            run.get(name + ".va." + hex(load.offset() + delta)), name);
      }
      List<Long> expected = ElfBinaryTest.readelfOffsets(path);
      List<String> got = run.numbered(name + ".relocation");
      assertEquals(String.valueOf(expected.size()), run.get(name + ".relocations"), name);
      assertEquals(expected.size(), got.size(), name);
      for (int i = 0; i < got.size(); i++) {
        assertEquals(Long.toUnsignedString(expected.get(i)), got.get(i).split(" ")[0],
            name + " relocation " + i);
      }
      assertEquals("true", run.get(name + ".secondWalkAgrees"), name);
    });
  }

  /** Every key the PE manifest holds of the image, read by the drive as the manifest says. */
  static void pe(Plan plan, String name) {
    plan.task("pe", name, PeFiles.require(name));
    plan.checks.add(run -> {
      formatTests(run, name, "isPE");
      assertEquals("null", run.get(name + ".asElf"));
      for (String key : PeFiles.keys(name)) {
        String expected = PeFiles.get(name, key).trim(); // the codes end in a space
        String got = run.get(name + "." + key);
        String entry = key.replaceAll("^(entry\\.[0-9]+\\.).*", "$1");
        boolean isEntry = !entry.equals(key);
        if (isEntry && !key.endsWith(".class")
            && PeFiles.get(name, entry + "class").equals("none")) {
          continue; // an entry no class fits gives null, which has nothing to read
        }
        if (key.startsWith("field.") && "x86".equals(PeFiles.find(name, "kind"))) {
          continue; // the x86 form's class has no getters of its fields
        }
        boolean asReadobj = isEntry && PeFiles.find(name, entry + "scopesOffset") == null;
        if (asReadobj && key.endsWith(".codes")) { // llvm-readobj counts the codes
          got = run.get(name + "." + entry + "codeCount");
        } else if (key.endsWith(".handler")) { // and says whether there is a handler
          got = "0".equals(run.get(name + "." + entry + "handlerOffset")) ? "0" : "1";
        }
        assertEquals(expected, got, name + "." + key);
      }
    });
  }

  static void macho(Plan plan, String name) throws Exception {
    String path = MachOFiles.require(name);
    MachOOracle.Header header = MachOOracle.header(path);
    List<MachOOracle.Segment> segments =
        MACHO_MAPPED.contains(name) ? MachOOracle.segments(path) : List.of();
    List<MachOOracle.Segment> mapped = segments.stream().filter(s -> s.filesize > 0).toList();
    String offsets =
        mapped.stream().map(s -> hex(s.fileoff + s.filesize / 2)).collect(Collectors.joining(","));
    plan.task("macho", name, path, offsets.isEmpty() ? "-" : offsets);
    plan.checks.add(run -> {
      formatTests(run, name, "isMachO");
      assertEquals(String.valueOf(MachOBinaryTest.CPU_TYPES.get(header.cpuType)),
          run.get(name + ".cpuType"), name);
      assertEquals(
          Integer.toUnsignedString(header.cpuSubType), run.get(name + ".cpuSubType"), name);
      assertEquals(String.valueOf(MachOBinaryTest.FILE_TYPES.get(header.fileType)),
          run.get(name + ".fileType"), name);
      if (!segments.isEmpty()) {
        long base = segments.stream()
                        .filter(s -> s.name.equals("__TEXT"))
                        .mapToLong(s -> s.vmaddr)
                        .findFirst()
                        .orElse(0);
        assertEquals(Long.toUnsignedString(base), run.get(name + ".imagebase"), name);
      }
      for (MachOOracle.Segment s : mapped) {
        assertEquals(Long.toUnsignedString(s.vmaddr + s.filesize / 2),
            run.get(name + ".va." + hex(s.fileoff + s.filesize / 2)), name + " " + s.name);
      }
    });
  }

  static void fat(Plan plan, String name) throws Exception {
    String path = MachOFiles.require(name);
    List<Integer> types = MachOOracle.fatCpuTypes(path);
    plan.task("fat", name, path);
    plan.checks.add(run -> {
      formatTests(run, name, "isFat");
      assertEquals(String.valueOf(types.size()), run.get(name + ".slices"), name);
      for (int i = 0; i < types.size(); i++) {
        assertEquals(String.valueOf(MachOBinaryTest.CPU_TYPES.get(types.get(i))),
            run.get(name + ".slice." + i + ".cpuType"), name + " slice " + i);
      }
    });
  }

  static void none(Plan plan, String name, String path) {
    plan.task("none", name, path);
    plan.checks.add(run -> {
      formatTests(run, name, "none");
      for (String parser : List.of("elf", "pe", "macho", "fat")) {
        assertEquals("null", run.get(name + "." + parser), name + " " + parser);
      }
    });
  }

  static void dwarf(Plan plan, String name, String binary, Path out) {
    plan.task("dwarf", name, binary, out.toString());
    plan.checks.add(run -> {
      assertEquals("true", run.get(name + ".setSizeReturnsItself"));
      assertEquals("true", run.get(name + ".settersReturnThemselves"));
      assertEquals("true", run.get(name + ".member"));
      DwarfDump.expectVerifies(out);
      List<DwarfDump.Die> dies = DwarfDump.entries(out);
      String[][] expected = {{"DW_TAG_subprogram", "spec_function"},
          {"DW_TAG_subprogram", "spec_ranged"}, {"DW_TAG_subprogram", "spec_placed"},
          {"DW_TAG_formal_parameter", "spec_parameter"}, {"DW_TAG_variable", "spec_local"},
          {"DW_TAG_label", "spec_label"}, {"DW_TAG_variable", "spec_global"},
          {"DW_TAG_variable", "spec_opaque_global"}, {"DW_TAG_base_type", "spec_int"},
          {"DW_TAG_structure_type", "spec_struct"}, {"DW_TAG_member", "spec_member"},
          {"DW_TAG_enumeration_type", "spec_enum"}, {"DW_TAG_enumerator", "SPEC_VALUE"},
          {"DW_TAG_typedef", "spec_typedef"}, {"DW_TAG_array_type", "spec_array"},
          {"DW_TAG_subroutine_type", "spec_function_type"}};
      for (String[] die : expected) {
        DwarfDump.find(dies, die[0], die[1]);
      }
      assertEquals(1, dies.stream().filter(d -> d.tag.equals("DW_TAG_lexical_block")).count());
    });
  }

  /**
   * The "Destroying: {}" records, in order, are those of the drive's destroy() calls
   * ("?family": the bridge may log nothing).
   */
  static void destroysLogged(ContractSide.Run run, List<String> records) {
    List<String> logged = records.stream()
                              .filter(r -> r.startsWith("debug ghidra-quor Destroying: "))
                              .map(r -> r.substring("debug ghidra-quor Destroying: ".length()))
                              .toList();
    int next = 0;
    for (String family : run.numbered("destroy")) {
      boolean optional = family.startsWith("?");
      family = optional ? family.substring(1) : family;
      if (optional && (next == logged.size() || !logged.get(next).equals(family))) {
        continue;
      }
      assertTrue(next < logged.size(), "no record of the destroy of a " + family);
      assertEquals(family, logged.get(next++), "destroy record " + next);
    }
    assertEquals(logged.size(), next, "records of destroys that were not called");
  }

  @Test
  void theContractsJavaSideLoadsAndReadsEveryFormat() throws Exception {
    Plan plan = new Plan();
    elf(plan, "ls", Files.systemElf());
    elf(plan, "libjvm", Files.libjvm());
    elf(plan, "non-pie", ElfImageBaseTest.nonPieExecutable());
    for (String image : PeFiles.named("")) {
      if (PeFiles.find(image, "path") != null) {
        pe(plan, image);
      }
    }
    for (String name : MACHO_THIN) {
      macho(plan, name);
    }
    for (String name : FAT) {
      fat(plan, name);
    }
    none(plan, "class-file", MachOFiles.require("Probe.class"));
    none(plan, "missing", Files.work("contract-side").resolve("no-such-file").toString());
    Path out = Files.work("contract-side").resolve("ls.dwarf");
    dwarf(plan, "dwarf", Files.systemElf(), out);

    ContractSide.Run run = ContractSide.run("quor.test.contract.jar", "contractside.Drive", plan.args);
    assertEquals(0, run.status(), run.text());
    assertFalse(JniWarnings.in(run.out() + run.err()), run.text());
    assertEquals("", run.err(), "the JVM printed errors");
    List<String> records = run.numbered("msg");
    List<String> loading = records.subList(0, Integer.parseInt(run.get("load.records")));
    assertEquals(List.of(),
        loading.stream().filter(r -> r.startsWith("warn ") || r.startsWith("error ")).toList(),
        "the load went wrong");
    assertEquals(REGISTERED.stream().map(c -> "debug ghidra-quor '" + c + "' registered").toList(),
        loading.stream().filter(r -> r.endsWith("' registered")).toList(),
        "the registrations the load logged");
    assertTrue(records.contains("info ghidra-quor DWARF written to " + out), run.text());
    destroysLogged(run, records);

    assertEquals("0.17.0.0", run.get("version"));
    assertEquals(System.getProperty("quor.test.version"), run.get("extendedVersion"));
    assertEquals(System.getProperty("quor.test.version.info"), run.get("extendedVersionInfo"));
    assertEquals(System.getProperty("quor.test.extended"), run.get("extended"));
    for (Plan.Check check : plan.checks) {
      check.against(run);
    }
  }

  /**
   * RegisterNatives once per class, in the contract's order, each with the natives
   * of the class: 194 in all.
   */
  @Test
  void registerNativesFollowsTheContractsOrder() throws Exception {
    ContractSide.Run run = ContractSide.run("quor.test.contract.jar", "contractside.Drive", List.of());
    assertEquals(0, run.status(), run.text());
    List<Map.Entry<String, List<String>>> registered = run.registeredNatives();
    assertEquals(REGISTER_NATIVES, registered.stream().map(Map.Entry::getKey).toList());
    URL side = Path.of(System.getProperty("quor.test.contract.jar")).toUri().toURL();
    int natives = 0;
    try (URLClassLoader loader = new URLClassLoader(new URL[] {side}, null)) {
      for (Map.Entry<String, List<String>> cls : registered) {
        List<String> declared = new ArrayList<>();
        for (Method m :
            Class.forName(cls.getKey().replace('/', '.'), false, loader).getDeclaredMethods()) {
          if (Modifier.isNative(m.getModifiers())) {
            declared.add(m.getName());
          }
        }
        assertEquals(declared.stream().sorted().toList(), cls.getValue().stream().sorted().toList(),
            cls.getKey());
        natives += declared.size();
      }
    }
    assertEquals(194, natives);
  }

  @Test
  void theJvmRunsOnAfterTheBridgeRefusedToLoad() throws Exception {
    ContractSide.Run run = ContractSide.run("quor.test.contract.partial.jar", "contractside.FailedLoad", List.of());
    assertFalse(JniWarnings.in(run.out() + run.err()), run.text());
    assertTrue(run.get("load.failed") != null, run.text());
    assertTrue(run.get("native.unlinked") != null, run.text());
    assertEquals("true", run.get("ran.on"), run.text());
    assertEquals(List.of(), run.crashReports(), run.text());
    assertFalse(run.out().contains("SIGSEGV") || run.err().contains("SIGSEGV"), run.text());
    assertEquals(0, run.status(), run.text());
  }
}
