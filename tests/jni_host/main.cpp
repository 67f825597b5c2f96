// jni_host: runs the bridge without a JVM, on Linux and (built with mingw, under
// Wine) on Windows, and prints one dump of everything it did, which the tests hold
// to the other platform's dump and to what a real JVM registers. A test tool, not a
// JVM: it implements no more of JNI than the bridge calls (see jvm.hpp).
//
//   jni_host --rows BRIDGE                 the rows JNI_OnLoad registers, in order
//   jni_host BRIDGE FILES OUT NAME...      the whole drive: the files FILES/NAME...,
//                                          a DWARF file written to OUT/host.dwarf
//   --trap SLOT                            leaves the JNI function SLOT a trap
//   --missing-class NAME                   runs without the class NAME
//
// It loads the bridge as quor.Loader does (on Windows QUOR.dll from the bridge's
// folder first), calls JNI_OnLoad with QUOR_JNI_DEBUG set, and drives the natives
// through the pointers they were registered with. Exit status: 0 when the run had no
// FAULT, 1 with one, 2 on a usage error or a bridge that does not load, 3 on a trap,
// 4 when JNI_OnLoad refused to load (without a FAULT).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "driver.hpp"
#include "jvm.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#else
#include <dlfcn.h>
#endif

namespace {

using namespace jni_host;
using OnLoad = jint(JNICALL*)(JavaVM*, void*);

#ifdef _WIN32
std::wstring wide(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The arguments as UTF-8, whatever the ANSI code page.
std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(narrow(list[i]));
  LocalFree(list);
  return out;
}

void prepare_process() {
  _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as on Linux: \n, not \r\n
  _putenv_s("QUOR_JNI_DEBUG", "1");
}

OnLoad load_bridge(const std::string& path) {
  // Windows does not look in a DLL's folder for its dependencies.
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::wstring quor = wide(folder + "\\QUOR.dll");
  if (GetFileAttributesW(quor.c_str()) != INVALID_FILE_ATTRIBUTES) LoadLibraryW(quor.c_str());
  HMODULE bridge = LoadLibraryW(wide(path).c_str());
  if (bridge == nullptr) {
    std::fprintf(stderr, "jni_host: LoadLibrary(%s) failed: error %lu\n", path.c_str(),
                 GetLastError());
    return nullptr;
  }
  return reinterpret_cast<OnLoad>(reinterpret_cast<void*>(GetProcAddress(bridge, "JNI_OnLoad")));
}
#else
std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

void prepare_process() { setenv("QUOR_JNI_DEBUG", "1", 1); }

OnLoad load_bridge(const std::string& path) {
  void* bridge = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (bridge == nullptr) {
    std::fprintf(stderr, "jni_host: %s\n", dlerror());
    return nullptr;
  }
  return reinterpret_cast<OnLoad>(dlsym(bridge, "JNI_OnLoad"));
}
#endif

enum class LoadResult { kLoaded, kRefused, kNoBridge };

LoadResult start(const std::string& bridge_path) {
  const OnLoad on_load = load_bridge(bridge_path);
  if (on_load == nullptr) {
    std::fprintf(stderr, "jni_host: no JNI_OnLoad in %s\n", bridge_path.c_str());
    return LoadResult::kNoBridge;
  }
  say("JNI_OnLoad");
  JavaVM* const java_vm = vm();  // the host starts here, with this thread attached
  push_frame();
  const jint version = on_load(java_vm, nullptr);
  pop_frame();
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(version));
  say(std::string("  = ") + text);
  return version == JNI_VERSION_1_6 ? LoadResult::kLoaded : LoadResult::kRefused;
}

void print_rows() {
  std::vector<std::string> classes;
  for (const Row& row : rows()) {
    if (classes.empty() || classes.back() != row.cls) classes.push_back(row.cls);
    say("row " + row.cls + " " + row.name + " " + row.signature +
        (is_static_native(row) ? " static" : ""));
  }
  say("rows: " + std::to_string(rows().size()) + " in " + std::to_string(classes.size()) +
      " classes");
  for (const std::string& cls : unregistered()) say("unregistered " + cls);
}

std::vector<const Row*> statics_with(const std::string& signature_start,
                                     const std::string& signature_end) {
  std::vector<const Row*> out;
  for (const Row& row : rows()) {
    const std::string& s = row.signature;
    if (is_static_native(row) && s.rfind(signature_start, 0) == 0 &&
        s.size() >= signature_end.size() &&
        s.compare(s.size() - signature_end.size(), signature_end.size(), signature_end) == 0) {
      out.push_back(&row);
    }
  }
  return out;
}

// The version queries and every other static native without parameters.
void query_versions() {
  say("== versions");
  for (const Row* row : statics_with("()", "")) call_row(*row, nullptr, {});
}

void test_formats(const std::vector<std::string>& paths) {
  say("== format tests");
  for (const std::string& path : paths) {
    for (const Row* row : statics_with("(Ljava/lang/String;)", "Z"))
      call_row(*row, nullptr, {object(new_string(path))});
  }
}

// Calls every parser on every file, and `visit` with each object parsed.
template <class Visit>
void parse_each(const std::vector<std::string>& paths, Visit&& visit) {
  for (const std::string& path : paths) {
    for (const Row* row : statics_with("(Ljava/lang/String;)L", ";")) {
      Object* parsed = wrapper_in(call_row(*row, nullptr, {object(new_string(path))}));
      if (parsed != nullptr) visit(parsed);
    }
  }
}

// What parses is explored, each part destroyed before its owner, the owner twice.
void parse_all(const std::vector<std::string>& paths) {
  say("== parses, parts destroyed first");
  parse_each(paths, [](Object* parsed) {
    explore(parsed);
    destroy(parsed);
    destroy(parsed);
  });
}

// Each parse again: its parts taken, then the owner destroyed before them.
void destroy_owners_first(const std::vector<std::string>& paths) {
  say("== parses, owner destroyed first");
  parse_each(paths, [](Object* parsed) {
    std::vector<Object*> parts;
    for (const Row& getter : rows()) {
      if (getter.signature.rfind("()L", 0) != 0 || is_static_native(getter)) continue;
      if (!is_instance(parsed, find_class(getter.cls))) continue;
      if (Object* part = wrapper_in(call_row(getter, parsed, {}))) parts.push_back(part);
    }
    destroy(parsed);
    for (Object* part : parts) destroy(part);
  });
}

Object* range(jlong start, jlong end) {
  Object* r = new_object(find_class("quor/dwarf/editor/Function$Range"));
  r->fields["start"] = start;
  r->fields["end"] = end;
  r->id = 0;
  r->fields.erase("impl");
  return r;
}

Object* constant(const char* cls, const char* name, int ordinal) {
  return enum_constant(find_class(cls), name, ordinal);
}

Value str(const char* text) { return object(new_string(text)); }

// One object of each kind, written; then destroyed, the editor first.
void build_dwarf(const std::string& elf_path, const std::string& out_path) {
  say("== DWARF editor");
  Object* binary =
      wrapper_in(call_static("quor/elf/Binary", "parse", {object(new_string(elf_path))}));
  if (binary == nullptr) {
    fault("the ELF file does not parse");
    return;
  }
  Object* editor = wrapper_in(call_static("quor/dwarf/Editor", "forBinary", {object(binary)}));
  if (editor == nullptr) {
    fault("no editor for the ELF file");
    return;
  }
  std::vector<Object*> made;
  auto keep = [&made](const Value& v) {
    Object* o = wrapper_in(v);
    if (o != nullptr) made.push_back(o);
    return o;
  };
  Object* unit = keep(call(editor, "createCompilationUnit"));
  call(unit, "setProducer", {str("jni_host")});
  Object* base = keep(call(unit, "createBaseType",
                           {str("int"), number(4),
                            object(constant("quor/dwarf/editor/BaseType$Encoding", "SIGNED", 2))}));
  keep(call(unit, "createVoidType"));
  keep(call(unit, "createGenericType", {str("opaque")}));
  Object* pointer = keep(call(base, "getPointerTo"));
  Object* alias = keep(call(unit, "createTypedef", {str("count_t"), object(base)}));
  Object* pair =
      keep(call(unit, "createStructure",
                {str("pair"), object(constant("quor/dwarf/editor/StructType$Type", "STRUCT", 1))}));
  call(pair, "setSize", {number(8)});
  call(pair, "addMember", {str("first"), object(base), number(0)});
  call(pair, "addMember", {str("second"), object(base), number(4)});
  Object* color = keep(call(unit, "createEnum", {str("color")}));
  call(color, "setSize", {number(4)});
  keep(call(color, "addValue", {str("RED"), number(0)}));
  keep(call(color, "addValue", {str("GREEN"), number(1)}));
  keep(call(unit, "createArray", {str("counts"), object(base), number(4)}));
  Object* callback = keep(call(unit, "createFunctionType", {str("callback")}));
  call(callback, "setReturnType", {object(base)});
  keep(call(callback, "addParameter", {object(pointer)}));
  Object* function = keep(call(unit, "createFunction", {str("main")}));
  call(function, "setAddress", {number(0x1000)});
  call(function, "setLowHigh", {number(0x1000), number(0x1040)});
  call(function, "setRanges", {object(new_list({range(0x1000, 0x1020), range(0x1030, 0x1040)}))});
  call(function, "setRanges",
       {object(new_list({range(0x1000, 0x1020), new_string("not a range")}))});
  call(function, "setExternal");
  call(function, "setReturnType", {object(base)});
  keep(call(function, "addParameter", {str("argc"), object(alias)}));
  Object* local = keep(call(function, "createStackVariable", {str("local")}));
  call(local, "setStackOffset", {number(-8)});
  call(local, "setType", {object(pair)});
  keep(call(function, "addLexicalBlock", {number(0x1004), number(0x1010)}));
  keep(call(function, "addLabel", {number(0x1008), str("again")}));
  Object* global = keep(call(unit, "createVariable", {str("counter")}));
  call(global, "setAddr", {number(0x4000)});
  call(global, "setExternal");
  call(global, "setType", {object(alias)});
  say("== null arguments on live DWARF objects");
  for (Object* o : {unit, function, pair, color, callback, local}) {
    if (o != nullptr) call_with_null_arguments(o);
  }
  call(editor, "write", {object(new_string(out_path))});
  // The checked write of the same program: null, once the file is written.
  call_static("quor/internal/Checked", "write",
              {object(editor), object(new_string(out_path + ".checked"))});
  say("== destroyed: editor and binary first, then what was made");
  destroy(editor);
  destroy(binary);
  for (Object* o : made) destroy(o);
}

// A second Java thread: attached, a few natives, detached.
void use_another_thread(const std::string& path) {
  say("== another thread");
  std::thread other([&path] {
    JNIEnv* env = nullptr;
    vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    call_static("quor/Utils", "getVersion", {});
    call_static("quor/elf/Utils", "isELF", {object(new_string(path))});
    Object* binary =
        wrapper_in(call_static("quor/elf/Binary", "parse", {object(new_string(path))}));
    if (binary != nullptr) destroy(binary);
    vm()->DetachCurrentThread();
  });
  other.join();
}

int drive(const std::string& files, const std::string& out, const std::vector<std::string>& names) {
  replace_in_output(files, "<files>");
  replace_in_output(out, "<out>");
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(files + "/" + name);
  paths.push_back(files + "/missing");
  query_versions();
  test_formats(paths);
  parse_all(paths);
  destroy_owners_first(paths);
  // The DWARF program's binary: the first file the bridge says is ELF.
  say("== the DWARF program's binary");
  std::string elf;
  for (const std::string& path : paths) {
    if (call_static("quor/elf/Utils", "isELF", {object(new_string(path))}).number != 0) {
      elf = path;
      break;
    }
  }
  if (elf.empty()) {
    fault("no ELF file among the files");
  } else {
    build_dwarf(elf, out + "/host.dwarf");
    use_another_thread(elf);
  }
  say("== destroyed receivers, null and 0 arguments");
  call_on_destroyed_receivers();
  return 0;
}

struct Options {
  bool rows_only = false;
  std::vector<std::string> traps;
  std::vector<std::string> hidden_classes;
  std::vector<std::string> positional;
};

bool parse_options(const std::vector<std::string>& args, Options& options) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--rows") {
      options.rows_only = true;
    } else if ((args[i] == "--trap" || args[i] == "--missing-class") && i + 1 < args.size()) {
      auto& list = args[i] == "--trap" ? options.traps : options.hidden_classes;
      list.push_back(args[i + 1]);
      ++i;
    } else {
      options.positional.push_back(args[i]);
    }
  }
  return options.rows_only ? options.positional.size() == 1 : options.positional.size() >= 4;
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  Options options;
  if (!parse_options(arguments(argc, argv), options)) {
    std::fprintf(stderr,
                 "usage: jni_host [--trap SLOT] [--missing-class NAME] --rows BRIDGE\n"
                 "       jni_host BRIDGE FILES OUT NAME...\n");
    return 2;
  }
  for (const std::string& slot : options.traps) {
    if (!trap_slot(slot)) {
      std::fprintf(stderr, "jni_host: no JNI function %s\n", slot.c_str());
      return 2;
    }
  }
  for (const std::string& name : options.hidden_classes) hide_class(name);
  const std::vector<std::string>& args = options.positional;
  const LoadResult loaded = start(args[0]);
  print_rows();
  if (loaded == LoadResult::kNoBridge) return 2;
  if (loaded == LoadResult::kRefused) {
    say("faults: " + std::to_string(faults()));
    return faults() == 0 ? 4 : 1;
  }
  if (!options.rows_only) {
    drive(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
    say("most local references alive in one call: " + std::to_string(peak_locals()));
  }
  say("faults: " + std::to_string(faults()));
  std::fflush(stdout);
  return faults() == 0 ? 0 : 1;
}
