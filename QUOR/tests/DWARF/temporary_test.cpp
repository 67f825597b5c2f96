// The file a write makes before its commit: never left in the target's folder, even
// when the folder is renamed while the file is written, whether the file is unnamed
// until the commit or a hidden one beside the target (where unnamed files are not
// to be had).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DWARF/write_fixture.hpp"
#include "common/case_name.hpp"
#include "common/file_io.hpp"

namespace {

namespace fs = std::filesystem;
using QUOR::detail::io::Replacement;
using quor_test::contents;
using quor_test::listing;

struct Case {
  const char* name;
  Replacement::Temporary temporary;
  bool commit;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"unnamed_committed", Replacement::Temporary::unnamed_where_supported, true},
    {"unnamed_dropped", Replacement::Temporary::unnamed_where_supported, false},
    {"named_committed", Replacement::Temporary::named, true},
    {"named_dropped", Replacement::Temporary::named, false},
};

class RenamedFolder : public testing::TestWithParam<Case> {};

// The folder moves between the first bytes and the commit: a commit puts the new
// file in the folder under its new name, a dropped write leaves the old target
// alone, and nothing else is left in either.
TEST_P(RenamedFolder, GetsItsFileAndKeepsNoTemporary) {
  const Case& c = GetParam();
  const fs::path dir = quor_test::empty_folder(std::string("renamed-") + c.name);
  const fs::path before = dir / "before", after = dir / "after";
  fs::create_directories(before);
  const std::string target = (before / "out.dwarf").string();
  quor_test::support::write_file(std::string("renamed-") + c.name + "/before/out.dwarf", "old");

  QUOR::detail::io::WriteFailure failure;
  {
    std::optional<Replacement> file = Replacement::create(target, failure, c.temporary);
    ASSERT_TRUE(file) << failure.step << ": " << failure.reason;
    const std::string bytes = "new contents";
    EXPECT_FALSE(file->write_at(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    fs::rename(before, after);
    if (c.commit) {
      const auto failed = file->commit();
      EXPECT_FALSE(failed) << failed->step << ": " << failed->reason;
    }
  }
  EXPECT_EQ(listing(dir), std::vector<std::string>{"after"});
  EXPECT_EQ(listing(after), std::vector<std::string>{"out.dwarf"});
  EXPECT_EQ(contents(after / "out.dwarf"), c.commit ? "new contents" : "old");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, RenamedFolder, testing::ValuesIn(kCases),
                         quor_test::support::CaseName());

// An unnamed file has no name in the folder while it is written: a process that
// dies then leaves nothing (the tests of the Java side kill one). A new target is
// the file's first name.
TEST(UnnamedTemporary, IsNotInTheFolderWhileWritten) {
  const fs::path dir = quor_test::empty_folder("unnamed-while-written");
  QUOR::detail::io::WriteFailure failure;
  std::optional<Replacement> file = Replacement::create((dir / "new.dwarf").string(), failure);
  ASSERT_TRUE(file) << failure.step << ": " << failure.reason;
  const uint8_t byte = 1;
  EXPECT_FALSE(file->write_at(0, &byte, 1));
#ifdef __linux__
  EXPECT_EQ(listing(dir), std::vector<std::string>{});
#endif
  EXPECT_FALSE(file->commit());
  EXPECT_EQ(listing(dir), std::vector<std::string>{"new.dwarf"});
}

}  // namespace
