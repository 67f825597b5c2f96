// write() replaces its target atomically: a failure (folder missing, no permission)
// is logged as an error, leaves no file behind and keeps the old target intact.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "DWARF/fake_binary.hpp"
#include "DWARF/write_fixture.hpp"
#include "QUOR/DWARF.hpp"
#include "common/case_name.hpp"
#include "common/log_capture.hpp"
#include "common/toolchain.hpp"

namespace {

namespace fs = std::filesystem;
using QUOR::dwarf::Editor;
using quor_test::contents;
using quor_test::empty_folder;
using quor_test::listing;
using quor_test::small_editor;
using quor_test::support::LogCapture;

/// A folder of this test's own under the system's temporary folder, open to every
/// user up to it (mkdtemp makes it 0700), removed with everything in it at the end.
/// Not in the scratch folder: that lives in the build folder, which may sit under a
/// folder that other users cannot enter (a clone inside a `mktemp -d`).
class ReachableFolder {
 public:
  ReachableFolder() {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "quor-write-test-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    fs::permissions(path_, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                    error);
  }
  ~ReachableFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ReachableFolder(const ReachableFolder&) = delete;
  ReachableFolder& operator=(const ReachableFolder&) = delete;

  /// Empty when no such folder could be made.
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

enum class UnprivilegedWrite { logged_error, no_error, cannot_drop_root, cannot_reach_folder };

/// Runs `write` as a user that the folder's permissions apply to: root ignores
/// them, so as root it runs in a child that gives up root first.
UnprivilegedWrite write_unprivileged(Editor& editor, const std::string& path) {
  if (::geteuid() != 0) {
    LogCapture log;
    editor.write(path);
    return log.text().find("error|") != std::string::npos ? UnprivilegedWrite::logged_error
                                                          : UnprivilegedWrite::no_error;
  }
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
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return code == 0   ? UnprivilegedWrite::logged_error
         : code == 2 ? UnprivilegedWrite::cannot_drop_root
         : code == 3 ? UnprivilegedWrite::cannot_reach_folder
                     : UnprivilegedWrite::no_error;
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
    // Root writes anywhere: the write is made as an unprivileged user, who must be
    // able to reach the folder.
    const ReachableFolder reachable;
    if (reachable.path().empty()) {
      GTEST_SKIP() << "cannot make a folder under the temporary folder";
    }
    const fs::path read_only = reachable.path() / "target";
    const fs::path read_only_target = read_only / "out.dwarf";
    fs::create_directories(read_only);
    std::ofstream(read_only_target, std::ios::binary) << "old contents";
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    const UnprivilegedWrite result = write_unprivileged(*editor, read_only_target.string());
    fs::permissions(read_only, fs::perms::owner_all, fs::perm_options::add);
    if (result == UnprivilegedWrite::cannot_drop_root) {
      GTEST_SKIP() << "cannot give up root to test the folder's permissions";
    }
    if (result == UnprivilegedWrite::cannot_reach_folder) {
      GTEST_SKIP() << "an unprivileged user cannot reach " << read_only
                   << " (or may write to it): the temporary folder is closed to others";
    }
    EXPECT_EQ(result, UnprivilegedWrite::logged_error);
    EXPECT_EQ(listing(read_only), std::vector<std::string>{"out.dwarf"});
    EXPECT_EQ(contents(read_only_target), "old contents");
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

// A write that fails once the file is under way (at the file-size limit, past its
// first pieces) logs why, returns false, and leaves the old target and no temporary.
// In a child process, which alone takes the limit.
TEST(Write, AFailureMidwayLogsAndLeavesTheOldTargetAlone) {
  const fs::path dir = empty_folder("write-midway");
  const fs::path target = dir / "out.dwarf";
  std::ofstream(target, std::ios::binary) << "old contents";
  auto binary = quor_test::x86_64_binary();
  auto editor = Editor::from_binary(binary);
  auto unit = editor->create_compilation_unit();
  for (uint64_t i = 0; i < 100000; ++i) {  // about 3.5 MB of .debug_info
    unit->create_function("function_" + std::to_string(i))
        ->set_low_high(0x10000 + 0x40 * i, 0x10030 + 0x40 * i);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    LogCapture log;
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit limit{rlim_t{2} << 20, rlim_t{2} << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const bool written = editor->write(target.string());
    const bool logged = log.text().find("error|DWARF editor: cannot write") != std::string::npos;
    ::_exit(!written && logged ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no file-size limit; 1: the write did not fail as logged";
  EXPECT_EQ(listing(dir), std::vector<std::string>{"out.dwarf"});
  EXPECT_TRUE(contents(target) == "old contents") << "the target was replaced";  // megabytes
}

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
