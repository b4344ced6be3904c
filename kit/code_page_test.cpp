/*
 * Tests ActiveCodePage on manifests with and without the element, and CodePageNotGiven's full
 * lines on each side of both build thresholds, with an unknown build and with no manifest.
 */
#include "kit/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePageTest, ReadsWhatTheManifestAsksFor) {
  EXPECT_EQ(ActiveCodePage("<windowsSettings><activeCodePage xmlns=\"http://schemas.microsoft.com/"
                           "SMI/2019/WindowsSettings\">UTF-8</activeCodePage></windowsSettings>"),
            "UTF-8");
  // With no attributes, the value starts right after the '>' that closes the open tag.
  EXPECT_EQ(ActiveCodePage("<activeCodePage>ja-JP</activeCodePage>"), "ja-JP");
  EXPECT_EQ(ActiveCodePage("<assembly/>"), "");
  // An open tag that is never closed gives "".
  EXPECT_EQ(ActiveCodePage("<activeCodePage>UTF-8"), "");
  EXPECT_EQ(ActiveCodePage(""), "");
}

// A matching code page gives "" even with no manifest and an unknown build.
TEST(CodePageTest, GivenIsNoSkip) {
  EXPECT_EQ(CodePageNotGiven(65001, 65001, "UTF-8", 26100), "");
  EXPECT_EQ(CodePageNotGiven(932, 932, "", 0), "");
}

// Skipped where this Windows may not take the manifest's word; failed where
// it does and gave another code page all the same.
TEST(CodePageTest, NotGivenSkipsOnOlderWindowsAndFailsOnNewer) {
  // Each threshold is tried one build below it and at it: 20347 against 20348, and 18361 against
  // 18362.
  struct {
    unsigned asked, given;
    const char* asks;
    unsigned long build;
    const char* line;
  } const cases[] = {
      {936, 1252, "zh-CN", 20347,
       "skipped: Windows gave 1252, not 936: check.exe.manifest asks for zh-CN, which Windows "
       "takes from Windows Server 2022 and Windows 11 on; or this folder ran the kit before with "
       "another manifest, which Windows remembers: run each code page from a fresh folder"},
      {936, 1252, "zh-CN", 20348,
       "FAIL code page: Windows gave 1252, not 936, though check.exe.manifest asks for zh-CN, "
       "which Windows takes from build 20348 on, and this is build 20348: Windows ignored the "
       "manifest; or this folder ran the kit before with another manifest, which Windows "
       "remembers: run each code page from a fresh folder"},
      {65001, 1252, "UTF-8", 18361,
       "skipped: Windows gave 1252, not 65001: check.exe.manifest asks for UTF-8, which Windows "
       "takes from Windows 10 1903 on; or this folder ran the kit before with another manifest, "
       "which Windows remembers: run each code page from a fresh folder"},
      {65001, 1252, "UTF-8", 18362,
       "FAIL code page: Windows gave 1252, not 65001, though check.exe.manifest asks for UTF-8, "
       "which Windows takes from build 18362 on, and this is build 18362: Windows ignored the "
       "manifest; or this folder ran the kit before with another manifest, which Windows "
       "remembers: run each code page from a fresh folder"},
      // A locale name on a build that takes UTF-8 but not yet locale names.
      {932, 1252, "ja-JP", 19045,
       "skipped: Windows gave 1252, not 932: check.exe.manifest asks for ja-JP, which Windows "
       "takes from Windows Server 2022 and Windows 11 on; or this folder ran the kit before with "
       "another manifest, which Windows remembers: run each code page from a fresh folder"},
      // An unknown build fails nothing.
      {949, 1252, "ko-KR", 0,
       "skipped: Windows gave 1252, not 949: check.exe.manifest asks for ko-KR, which Windows "
       "takes from Windows Server 2022 and Windows 11 on; or this folder ran the kit before with "
       "another manifest, which Windows remembers: run each code page from a fresh folder"},
      // No manifest asks: the run was never meant to get it, on any build.
      {949, 1252, "", 26100,
       "skipped: Windows gave 1252, not 949: no check.exe.manifest beside check.exe asks for it"},
  };
  // Streaming the build names the row that failed.
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageNotGiven(c.asked, c.given, c.asks, c.build), c.line) << c.build;
  }
}

}  // namespace
