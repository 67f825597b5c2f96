// write() replaces its target atomically: a failure (folder missing, no permission)
// is logged as an error, leaves no file behind and keeps the old target intact.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"
#include "common/case_name.hpp"
#include "common/log_capture.hpp"
#include "common/toolchain.hpp"

namespace {

namespace fs = std::filesystem;
using QUOR::dwarf::Editor;
using quor_test::support::LogCapture;

std::unique_ptr<Editor> small_editor() {
  auto binary = quor_test::x86_64_binary();
  auto editor = Editor::from_binary(binary);
  editor->create_compilation_unit()->create_function("f")->set_low_high(0x1000, 0x1010);
  return editor;
}

/// A new empty folder `name` in the scratch folder of the process.
fs::path empty_folder(const std::string& name) {
  const fs::path dir = quor_test::support::scratch_path(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string contents(const fs::path& path) {
  const std::vector<uint8_t> bytes = quor_test::support::read_bytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Runs `write` as a user that the folder's permissions apply to: root ignores
/// them, so as root it runs in a child that gives up root first. True when the
/// write logged an error.
bool write_unprivileged(Editor& editor, const std::string& path) {
  if (::geteuid() != 0) {
    LogCapture log;
    editor.write(path);
    return log.text().find("error|") != std::string::npos;
  }
  // The scratch folder is its owner's alone: the user must be let through it to reach
  // the folder whose permissions are tested.
  fs::permissions(quor_test::support::scratch_dir(), fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
  pid_t child = ::fork();
  if (child == 0) {
    LogCapture log;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string folder = fs::path(path).parent_path().string();
    if (::access(folder.c_str(), X_OK) != 0 || ::access(folder.c_str(), W_OK) == 0) ::_exit(3);
    editor.write(path);
    ::_exit(log.text().find("error|") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
    ADD_FAILURE() << "cannot drop root to test permissions";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    ADD_FAILURE() << "the unprivileged user cannot reach the folder, or may write to it";
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Failure {
  const char* name;
  bool read_only;  // else: the folder does not exist
};

void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.name; }

class WriteFailure : public testing::TestWithParam<Failure> {};

TEST_P(WriteFailure, LogsAndLeavesTheOldTargetAlone) {
  const Failure& failure = GetParam();
  const std::string name = std::string("write-") + failure.name;
  const fs::path dir = empty_folder(name);
  const fs::path folder = dir / "target";
  const fs::path target = folder / "out.dwarf";
  auto editor = small_editor();

  if (failure.read_only) {
    fs::create_directories(folder);
    quor_test::support::write_file(name + "/target/out.dwarf", "old contents");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    EXPECT_TRUE(write_unprivileged(*editor, target.string()));
    EXPECT_EQ(listing(folder), std::vector<std::string>{"out.dwarf"});
    EXPECT_EQ(contents(target), "old contents");
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  } else {
    LogCapture log;
    editor->write(target.string());
    EXPECT_NE(log.text().find("error|DWARF editor: cannot create"), std::string::npos)
        << log.text();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(listing(dir), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, WriteFailure,
                         testing::Values(Failure{"missing_folder", false},
                                         Failure{"read_only_folder", true}),
                         quor_test::support::CaseName());

TEST(Write, ReplacesAnExistingTargetWholeAndLeavesNoTemporary) {
  const fs::path dir = empty_folder("write-replace");
  const fs::path target = quor_test::support::write_file("write-replace/out.dwarf", "old contents");
  LogCapture log;
  small_editor()->write(target.string());
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(listing(dir), std::vector<std::string>{"out.dwarf"});
  EXPECT_EQ(contents(target).substr(0, 4),
            "\x7f"
            "ELF");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// A name as long as the file system allows (NAME_MAX, 255 bytes) leaves no room for a
// suffix: the temporary file beside it must still be nameable.
TEST(Write, WritesATargetWhoseNameIsAsLongAsAllowed) {
  const fs::path dir = empty_folder("write-long-name");
  const std::string name(255, 'n');
  LogCapture log;
  small_editor()->write((dir / name).string());
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(listing(dir), std::vector<std::string>{name});
  EXPECT_EQ(contents(dir / name).substr(0, 4),
            "\x7f"
            "ELF");
}

}  // namespace
