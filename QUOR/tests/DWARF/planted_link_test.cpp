// A link that another user planted in a sticky folder anyone may write to (/tmp) is
// not followed by write(): it would replace whatever file the link names with the
// rights of the writer. Each case is checked against the kernel's own rule, with
// fs.protected_symlinks set to 1 for the suite and restored after it: a link that the
// kernel refuses to open is a link that write() refuses to follow, and the reverse.
// The kernel applies its rule to the last name of a path only; write() applies it
// to every link on the way, a link to a folder included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DWARF/write_fixture.hpp"
#include "common/case_name.hpp"
#include "common/log_capture.hpp"

namespace {

namespace fs = std::filesystem;
using quor_test::contents;
using quor_test::empty_folder;
using quor_test::is_elf;
using quor_test::small_editor;
using quor_test::support::LogCapture;

constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
// Users that own the planted links and the folders: ids no account needs to have.
constexpr uid_t kOther = 52101;
constexpr uid_t kThird = 52102;

/// Where the link is planted, and whether write() may follow it.
struct Planted {
  const char* name;
  uid_t folder_owner;  // of the folder holding the link
  mode_t folder_mode;
  uid_t link_owner;  // kCaller: the caller's own
  // How the path to write reaches the link: "link" (it is the link), "chain" (a
  // link of the caller's in a private folder names it), "folder" (the link names a
  // folder, and the path goes through it).
  const char* way;
  bool followed;
};

constexpr uid_t kCaller = static_cast<uid_t>(-1);  // stands for geteuid()

const Planted kPlanted[] = {
    {"another_users_link_in_a_sticky_folder", 0, 01777, kOther, "link", false},
    {"the_callers_own_link", 0, 01777, kCaller, "link", true},
    {"the_folder_owners_link", kOther, 01777, kOther, "link", true},
    {"a_third_users_link_in_a_users_sticky_folder", kOther, 01777, kThird, "link", false},
    {"another_users_link_in_a_folder_not_sticky", 0, 0777, kOther, "link", true},
    {"another_users_link_in_a_sticky_folder_others_cannot_write", 0, 01775, kOther, "link", true},
    {"a_chain_through_another_users_link", 0, 01777, kOther, "chain", false},
    {"another_users_link_to_a_folder_on_the_way", 0, 01777, kOther, "folder", false},
    {"the_callers_link_to_a_folder_on_the_way", 0, 01777, kCaller, "folder", true},
};

void PrintTo(const Planted& planted, std::ostream* os) { *os << planted.name; }

/// Sets fs.protected_symlinks to 1 for the suite and restores it after. The setting
/// is the machine's: the file itself is locked meanwhile, so that another copy of
/// the suite does not restore it under this one.
class PlantedLink : public testing::TestWithParam<Planted> {
 public:
  static void SetUpTestSuite() {
    lock_ = ::open(kSetting, O_RDONLY | O_CLOEXEC);
    if (lock_ < 0) return;
    if (::flock(lock_, LOCK_EX) != 0) return;
    std::ifstream(kSetting) >> saved_;
    std::ofstream setting(kSetting);
    setting << "1\n";
    setting.close();
    set_ = setting.good() && read_setting() == "1";
  }

  static void TearDownTestSuite() {
    if (set_ && !saved_.empty()) std::ofstream(kSetting) << saved_ << "\n";
    if (lock_ >= 0) ::close(lock_);  // lets go of the lock
    lock_ = -1;
    set_ = false;
  }

 protected:
  void SetUp() override {
    if (!set_) GTEST_SKIP() << "cannot set " << kSetting << " to 1 here (it needs root)";
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  }

 private:
  static std::string read_setting() {
    std::string value;
    std::ifstream(kSetting) >> value;
    return value;
  }

  static inline int lock_ = -1;
  static inline bool set_ = false;
  static inline std::string saved_;
};

void own(const fs::path& path, uid_t uid) {
  if (uid == kCaller) return;
  ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path << ": " << std::strerror(errno);
}

TEST_P(PlantedLink, IsFollowedOnlyWhereTheKernelWould) {
  const Planted& planted = GetParam();
  const fs::path dir = empty_folder(std::string("planted-") + planted.name);
  const fs::path real = dir / "real";
  fs::create_directories(real);
  const fs::path precious = quor_test::support::write_file(
      std::string("planted-") + planted.name + "/real/precious.txt", "the user's own");
  const fs::path sticky = dir / "sticky";
  fs::create_directories(sticky);
  own(sticky, planted.folder_owner);
  ASSERT_EQ(::chmod(sticky.c_str(), planted.folder_mode), 0);

  fs::path path;  // the path write() is given
  const std::string way = planted.way;
  if (way == "folder") {
    fs::create_directory_symlink(real, sticky / "out");
    own(sticky / "out", planted.link_owner);
    path = sticky / "out" / "precious.txt";
  } else {
    fs::create_symlink(precious, sticky / "out.debug");
    own(sticky / "out.debug", planted.link_owner);
    path = sticky / "out.debug";
    if (way == "chain") {
      fs::create_directories(dir / "private");
      fs::create_symlink(path, dir / "private" / "mine");
      path = dir / "private" / "mine";
    }
  }

  if (way != "folder") {  // the kernel's verdict on the same path
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ASSERT_EQ(fd >= 0, planted.followed) << "the kernel: " << std::strerror(error);
  }

  LogCapture log;
  EXPECT_EQ(small_editor()->write(path.string()), planted.followed);
  if (planted.followed) {
    EXPECT_TRUE(is_elf(precious));
    EXPECT_EQ(log.text(), "");
  } else {
    EXPECT_EQ(contents(precious), "the user's own");
    EXPECT_NE(
        log.text().find("error|DWARF editor: cannot follow the link '" + path.string() + "': '"),
        std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find(" in a sticky folder anyone may write to, and neither to this "
                              "process (uid 0) nor to the folder's owner"),
              std::string::npos)
        << log.text();
  }
  EXPECT_EQ(quor_test::listing(real), std::vector<std::string>{"precious.txt"});
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLink, testing::ValuesIn(kPlanted),
                         quor_test::support::CaseName());

}  // namespace
