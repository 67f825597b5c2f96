// What write() does to the file its path names: a target that is not a regular
// file is refused and left as it was; a symlink is followed and kept; a replaced
// file keeps its permission bits and a new one gets 0666 less the umask.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "DWARF/write_fixture.hpp"
#include "QUOR/DWARF.hpp"
#include "common/case_name.hpp"
#include "common/log_capture.hpp"
#include "common/toolchain.hpp"

namespace {

namespace fs = std::filesystem;
using QUOR::dwarf::Editor;
using quor_test::empty_folder;
using quor_test::is_elf;
using quor_test::listing;
using quor_test::small_editor;
using quor_test::support::LogCapture;

unsigned mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

struct Refused {
  const char* name;
  // Makes the target at `path`; false when this machine cannot (the case skips).
  std::function<bool(const fs::path& path)> make;
  fs::file_type type;
};

const Refused kRefused[] = {
    {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, fs::file_type::fifo},
    {"folder", [](const fs::path& p) { return fs::create_directory(p); }, fs::file_type::directory},
    {"socket",
     [](const fs::path& p) {
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       if (p.native().size() >= sizeof address.sun_path) return false;
       p.native().copy(address.sun_path, p.native().size());
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       const bool bound =
           fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       if (fd >= 0) ::close(fd);
       return bound;
     },
     fs::file_type::socket},
    // Needs the right to make devices (root outside a restricted container).
    {"character_device",
     [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
     fs::file_type::character},
};

void PrintTo(const Refused& refused, std::ostream* os) { *os << refused.name; }

class RefusedTarget : public testing::TestWithParam<Refused> {};

// Directly and through a symlink: the target keeps its kind, nothing is left beside it.
TEST_P(RefusedTarget, IsLeftAloneAndReported) {
  const Refused& refused = GetParam();
  const fs::path dir = empty_folder(std::string("refused-") + refused.name);
  const fs::path target = dir / "t";
  if (!refused.make(target)) GTEST_SKIP() << "cannot make a " << refused.name << " here";
  fs::create_symlink("t", dir / "link");
  for (const fs::path& path : {target, dir / "link"}) {
    LogCapture log;
    EXPECT_FALSE(small_editor()->write(path.string())) << path;
    EXPECT_NE(log.text().find("error|DWARF editor: cannot replace '" + path.string() +
                              "': not a regular file; it is left alone"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(fs::symlink_status(target).type(), refused.type);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(listing(dir).size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedTarget, testing::ValuesIn(kRefused),
                         quor_test::support::CaseName());

// A chain of links, one relative and one absolute, into another folder: the file at
// its end is replaced in its own folder, every link stays a link.
TEST(WriteTarget, FollowsSymlinksAndKeepsThem) {
  const fs::path dir = empty_folder("symlinks");
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "links");
  const fs::path file = quor_test::support::write_file("symlinks/real/out.dwarf", "old contents");
  fs::create_symlink(file, dir / "links" / "absolute");
  fs::create_symlink("absolute", dir / "links" / "relative");

  LogCapture log;
  EXPECT_TRUE(small_editor()->write((dir / "links" / "relative").string()));
  EXPECT_EQ(log.text(), "");
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "relative"));
  EXPECT_EQ(fs::read_symlink(dir / "links" / "relative"), "absolute");
  EXPECT_EQ(fs::read_symlink(dir / "links" / "absolute"), file);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_TRUE(is_elf(file));
  EXPECT_EQ(listing(dir / "real").size(), 1u);   // no temporary left
  EXPECT_EQ(listing(dir / "links").size(), 2u);  // and none beside the links
}

// A link to a file that does not exist yet: the file it names is made.
TEST(WriteTarget, ADanglingSymlinkGetsItsFile) {
  const fs::path dir = empty_folder("dangling");
  fs::create_symlink("made.dwarf", dir / "link");
  EXPECT_TRUE(small_editor()->write((dir / "link").string()));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_TRUE(is_elf(dir / "made.dwarf"));
}

TEST(WriteTarget, AReplacedFileKeepsItsPermissionBits) {
  const fs::path dir = empty_folder("modes");
  for (unsigned mode : {0600u, 0640u, 0604u, 0755u}) {
    const fs::path file = quor_test::support::write_file("modes/out.dwarf", "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    EXPECT_TRUE(small_editor()->write(file.string()));
    EXPECT_TRUE(is_elf(file));
    EXPECT_EQ(mode_of(file), mode) << std::oct << mode;
  }
}

TEST(WriteTarget, ANewFileGets0666LessTheUmask) {
  const fs::path dir = empty_folder("umask");
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    const fs::path file = dir / ("new-" + std::to_string(mask));
    const mode_t before = ::umask(mask);
    const bool written = small_editor()->write(file.string());
    ::umask(before);
    EXPECT_TRUE(written);
    EXPECT_EQ(mode_of(file), 0666u & ~mask) << std::oct << mask;
  }
}

}  // namespace
