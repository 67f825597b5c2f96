// The Windows DLLs of this build read back by QUOR's own PE parser, on Windows:
// PE32+ images for x86-64 whose exception table holds x86-64 entries only.
#include <gtest/gtest.h>

#include <string>

#include "QUOR/PE.hpp"

namespace {

class WindowsDll : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowsDll, IsPe32PlusForX86_64WithX64ExceptionEntries) {
  // Relative: ctest runs this in the folder that holds the DLLs.
  auto binary = QUOR::PE::Parser::parse(GetParam());
  ASSERT_NE(binary, nullptr) << GetParam();
  EXPECT_EQ(binary->type(), QUOR::PE::PE_TYPE::PE32_PLUS);
  EXPECT_EQ(binary->machine(), 0x8664);  // IMAGE_FILE_MACHINE_AMD64
  EXPECT_FALSE(binary->exception_entries().empty());
  for (const auto& entry : binary->exception_entries()) {
    ASSERT_EQ(entry->arch(), QUOR::PE::ExceptionInfo::ARCH::X86_64) << "at " << entry->rva();
  }
}

INSTANTIATE_TEST_SUITE_P(Built, WindowsDll,
                         ::testing::Values(std::string("QUOR.dll"),
                                           std::string(QUOR_JNI_DLL_NAME)));

}  // namespace
