// Run on Windows only: the test table above steps with the real CharNextA
// where the system's code page matches the case, so make sure that it does,
// and that the stand-in's model of the code page in force (932, 936, 949, 950,
// UTF-8 or a single-byte one) is the real one.
#include "tests/support/system_stepping.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

namespace {

using standin::CodePage;

// The runner names the code page it started the tests in; a locale that
// silently did not take would otherwise test the model instead of Windows.
TEST(SystemSteppingTest, RunsInTheCodePageAskedFor) {
  const char* asked = std::getenv("TOVALDRINE_CODE_PAGE");
  ASSERT_NE(asked, nullptr) << "TOVALDRINE_CODE_PAGE is not set";
  EXPECT_EQ(GetACP(), static_cast<unsigned>(std::atoi(asked)));
  const CodePage kind = standin::KindOf(GetACP());
  EXPECT_NE(standin::SystemCharNext(kind), nullptr);
}

TEST(SystemSteppingTest, ModelStepsAsWindowsDoes) {
  const CodePage kind = standin::KindOf(GetACP());
  standin::CharStep system = standin::SystemCharNext(kind);
  ASSERT_NE(system, nullptr);
  // Every first byte, followed by a trail byte, by a quote and by the NUL.
  for (int lead = 1; lead < 256; ++lead) {
    for (int next : {0x40, 0x5C, 0x22, 0x20, 0x00}) {
      const char text[3] = {static_cast<char>(lead), static_cast<char>(next), '\0'};
      EXPECT_EQ(standin::ModelCharNext(kind, text) - text, system(text) - text)
          << std::hex << "bytes 0x" << lead << " 0x" << next;
    }
  }
  const char nul[1] = {'\0'};
  EXPECT_EQ(system(nul), nul);
}

}  // namespace
