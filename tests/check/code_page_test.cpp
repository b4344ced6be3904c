#include "tests/check/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePageTest, ReadsWhatTheManifestAsksFor) {
  EXPECT_EQ(ActiveCodePage("<windowsSettings><activeCodePage xmlns=\"http://schemas.microsoft.com/"
                           "SMI/2019/WindowsSettings\">UTF-8</activeCodePage></windowsSettings>"),
            "UTF-8");
  EXPECT_EQ(ActiveCodePage("<activeCodePage>ja-JP</activeCodePage>"), "ja-JP");
  EXPECT_EQ(ActiveCodePage("<assembly/>"), "");
  EXPECT_EQ(ActiveCodePage("<activeCodePage>UTF-8"), "");
  EXPECT_EQ(ActiveCodePage(""), "");
}

TEST(CodePageTest, GivenIsNoSkip) {
  EXPECT_EQ(CodePageNotGiven(65001, 65001, "UTF-8"), "");
  EXPECT_EQ(CodePageNotGiven(932, 932, ""), "");
}

TEST(CodePageTest, NotGivenSaysWhatCameAndWhy) {
  EXPECT_EQ(CodePageNotGiven(936, 1252, "zh-CN"),
            "skipped: Windows gave 1252, not 936: check.exe.manifest asks for zh-CN, which "
            "Windows takes from Windows Server 2022 and Windows 11 on; or this folder ran the "
            "kit before with another manifest, which Windows remembers: run each code page from "
            "a fresh folder");
  EXPECT_EQ(CodePageNotGiven(65001, 1252, "UTF-8")
                .find("skipped: Windows gave 1252, not 65001: check.exe.manifest asks for UTF-8, "
                      "which Windows takes from Windows 10 1903 on; "),
            0u);
  EXPECT_EQ(CodePageNotGiven(949, 1252, ""),
            "skipped: Windows gave 1252, not 949: no check.exe.manifest beside check.exe asks "
            "for it");
}

}  // namespace
