// The kit's SHA256SUMS as check.exe reads it: every file it runs with must be
// listed, and a file beside them that it never reads is no fault.
#include "kit/sums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

const std::string kDigest(64, 'a');

std::string Sums(const Names& names) {
  std::string sums;
  for (const std::string& name : names) sums += kDigest + "  " + name + "\n";
  return sums;
}

TEST(SumsTest, ReadsEachLine) {
  const std::vector<Listed> listed =
      ReadSums(kDigest + "  check.exe\r\n\r\n" + std::string(64, 'b') +
               " *code-pages/932.manifest\n" + "short\n");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].digest, kDigest);
  EXPECT_EQ(listed[0].name, "check.exe");
  EXPECT_EQ(listed[1].digest, std::string(64, 'b'));
  EXPECT_EQ(listed[1].name, "code-pages/932.manifest");
  EXPECT_EQ(listed[2].digest, "short");
  EXPECT_EQ(listed[2].name, "");
}

TEST(SumsTest, EveryFileTheKitRunsWithMustBeListed) {
  const Names all = {"tovaldrine.exe", "hl.exe", "check.exe", "cases.txt", "README.txt", "VERSION"};
  struct Kit {
    Names listed;
    Names unlisted;
  };
  const Kit kits[] = {
      {all, {}},
      {{"TOVALDRINE.EXE", "HL.exe", "Check.exe", "Cases.TXT"}, {}},
      {{"hl.exe", "check.exe", "cases.txt"}, {"tovaldrine.exe"}},
      {{"tovaldrine.exe", "check.exe", "cases.txt"}, {"hl.exe"}},
      {{"tovaldrine.exe", "hl.exe", "cases.txt"}, {"check.exe"}},
      {{"tovaldrine.exe", "hl.exe", "check.exe", "README.txt"}, {"cases.txt"}},
      // A name that only begins or ends like one is another file.
      {{"x/tovaldrine.exe", "hl.exe.bak", "check.ex", "cases.txt "},
       {"tovaldrine.exe", "hl.exe", "check.exe", "cases.txt"}},
      {{}, {"tovaldrine.exe", "hl.exe", "check.exe", "cases.txt"}},
  };
  for (const Kit& kit : kits) {
    EXPECT_EQ(Unlisted(ReadSums(Sums(kit.listed))), kit.unlisted) << Sums(kit.listed);
  }
}

}  // namespace
