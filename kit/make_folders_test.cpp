// A case's game folder made wherever the kit stands, against a stand-in that
// answers as Windows does (stand_in_folders.h).
#include "kit/make_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/folder_calls.h"
#include "kit/stand_in_folders.h"

namespace {

std::string Narrow(const std::wstring& wide) { return std::string(wide.begin(), wide.end()); }

std::vector<std::string> Narrow(const std::vector<std::wstring>& wide) {
  std::vector<std::string> narrow;
  for (const std::wstring& path : wide) narrow.push_back(Narrow(path));
  return narrow;
}

// A machine with drive C: and the subst drive K:, and the administrative
// share of D: on itself, a kit folder on each.
void Machine() {
  standin::ResetFolders();
  standin::AddRoot(L"C:\\");
  standin::AddRoot(L"K:\\");
  standin::AddRoot(L"\\\\localhost\\D$");
  standin::AddFolder(L"C:\\kit");
  standin::AddFolder(L"\\\\localhost\\D$\\kit");
  standin::AddFile(L"C:\\kit\\notes.txt");
  // A volume without a letter; \\?\GLOBALROOT\Device itself is no folder.
  standin::AddFolder(L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3");
}

// The stand-in itself answers as Windows does, or the tests below prove
// nothing.
TEST(StandInFoldersTest, AServerNameAloneIsNoFolder) {
  Machine();
  EXPECT_EQ(WhatIsAt(L"\\\\localhost"), Found::kNothing);
  EXPECT_EQ(WhatIsAt(L"\\\\localhost\\"), Found::kNothing);
  EXPECT_EQ(WhatIsAt(L"\\\\"), Found::kNothing);
  EXPECT_EQ(WhatIsAt(L"\\\\?\\UNC\\localhost"), Found::kNothing);
  unsigned long error = 0;
  EXPECT_FALSE(MakeOneFolder(L"\\\\localhost", &error));
  EXPECT_EQ(error, 161u);
  EXPECT_EQ(WhatIsAt(L"\\\\localhost\\D$"), Found::kFolder);
  EXPECT_EQ(WhatIsAt(L"\\\\LOCALHOST\\d$\\"), Found::kFolder);
  EXPECT_EQ(WhatIsAt(L"\\\\?\\UNC\\localhost\\D$\\kit"), Found::kFolder);
  EXPECT_EQ(WhatIsAt(L"\\\\?\\C:\\kit"), Found::kFolder);
  EXPECT_EQ(WhatIsAt(L"C:\\kit\\notes.txt"), Found::kFile);
  EXPECT_FALSE(MakeOneFolder(L"\\\\localhost\\E$", &error));
  EXPECT_EQ(error, 67u);
  EXPECT_FALSE(MakeOneFolder(L"C:\\kit\\a\\b", &error));
  EXPECT_EQ(error, 3u);
  EXPECT_TRUE(standin::FoldersMade().empty());
  // Windows strips a last name's dots and spaces, unless a separator follows.
  EXPECT_TRUE(MakeOneFolder(L"C:\\kit\\stray ", &error));
  EXPECT_EQ(WhatIsAt(L"C:\\kit\\stray"), Found::kFolder);
  EXPECT_TRUE(MakeOneFolder(L"C:\\kit\\kept. \\", &error));
  EXPECT_EQ(WhatIsAt(L"C:\\kit\\kept"), Found::kNothing);
  EXPECT_EQ(WhatIsAt(L"C:\\kit\\kept. \\"), Found::kFolder);
}

TEST(MakeFoldersTest, MadeAfterTheRootWhereverTheKitStands) {
  struct {
    const wchar_t* folder;
    std::vector<std::string> made;
  } const cases[] = {
      {L"C:\\kit\\scratch-1\\1\\game\\",
       {"C:\\kit\\scratch-1", "C:\\kit\\scratch-1\\1", "C:\\kit\\scratch-1\\1\\game"}},
      // At the root of a drive, as at a subst drive's.
      {L"K:\\scratch-1\\game\\", {"K:\\scratch-1", "K:\\scratch-1\\game"}},
      // On a share: the walk begins after \\localhost\D$\.
      {L"\\\\localhost\\D$\\kit\\scratch-1\\game\\",
       {"\\\\localhost\\D$\\kit\\scratch-1", "\\\\localhost\\D$\\kit\\scratch-1\\game"}},
      {L"\\\\localhost\\D$\\game\\", {"\\\\localhost\\D$\\game"}},
      {L"\\\\?\\C:\\kit\\scratch-1\\game\\",
       {"\\\\?\\C:\\kit\\scratch-1", "\\\\?\\C:\\kit\\scratch-1\\game"}},
      {L"\\\\.\\C:\\kit\\game\\", {"\\\\.\\C:\\kit\\game"}},
      {L"\\\\?\\UNC\\localhost\\D$\\kit\\game\\", {"\\\\?\\UNC\\localhost\\D$\\kit\\game"}},
      // The share after separators that Windows folds.
      {L"\\\\localhost\\\\D$\\kit\\game\\", {"\\\\localhost\\\\D$\\kit\\game"}},
      // Past the device, never \\?\GLOBALROOT\Device itself.
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\kit\\game\\",
       {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\kit",
        "\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\kit\\game"}},
      // Two separators in a row name no folder.
      {L"C:\\kit\\\\game\\", {"C:\\kit\\\\game"}},
      // There already: nothing to make.
      {L"C:\\kit\\", {}},
      {L"\\\\localhost\\D$\\", {}},
      {L"C:\\", {}},
  };
  for (const auto& c : cases) {
    Machine();
    unsigned long error = 0;
    EXPECT_TRUE(MakeFolders(c.folder, &error)) << Narrow(c.folder) << ": error " << error;
    EXPECT_EQ(Narrow(standin::FoldersMade()), c.made) << Narrow(c.folder);
  }
}

// A name that ends in a space or a dot is made with its separator, which
// keeps them; without it Windows would make another folder, with them cut.
TEST(MakeFoldersTest, NamesEndingInASpaceOrADot) {
  struct {
    const wchar_t* folder;
    std::vector<std::string> made;
  } const cases[] = {
      {L"C:\\new \\game\\", {"C:\\new \\", "C:\\new \\game"}},
      {L"C:\\kit\\v1.\\game.\\", {"C:\\kit\\v1.\\", "C:\\kit\\v1.\\game.\\"}},
      {L"C:\\kit\\a. .\\", {"C:\\kit\\a. .\\"}},
      {L"\\\\localhost\\D$\\kit \\", {"\\\\localhost\\D$\\kit \\"}},
      {L"\\\\?\\C:\\new \\game\\", {"\\\\?\\C:\\new \\", "\\\\?\\C:\\new \\game"}},
  };
  for (const auto& c : cases) {
    Machine();
    unsigned long error = 0;
    EXPECT_TRUE(MakeFolders(c.folder, &error)) << Narrow(c.folder) << ": error " << error;
    EXPECT_EQ(Narrow(standin::FoldersMade()), c.made) << Narrow(c.folder);
  }
  // No stray folder with the name cut.
  Machine();
  unsigned long error = 0;
  EXPECT_TRUE(MakeFolders(L"C:\\new \\", &error));
  EXPECT_EQ(WhatIsAt(L"C:\\new"), Found::kNothing);
  EXPECT_EQ(WhatIsAt(L"C:\\new \\"), Found::kFolder);
}

// A root is never made, and a path without one is refused; what Windows
// answered comes back.
TEST(MakeFoldersTest, RefusedWithWindowsError) {
  struct {
    const wchar_t* folder;
    unsigned long error;
  } const cases[] = {
      {L"\\\\localhost\\E$\\kit\\game\\", 67},  // no such share
      {L"Q:\\kit\\game\\", 3},                  // no such drive
      {L"C:\\kit\\notes.txt\\game\\", 183},     // a file in the way
      // No root, or malformed.
      {L"\\\\localhost\\", 161},
      {L"\\\\?\\UNC\\localhost\\\\D$\\kit\\", 161},
      {L"\\\\?\\GLOBALROOT\\Device\\", 161},
      {L"\\\\?\\UNC\\localhost\\", 161},
      {L"kit\\game\\", 161},
      {L"C:kit\\game\\", 161},
  };
  for (const auto& c : cases) {
    Machine();
    unsigned long error = 0;
    EXPECT_FALSE(MakeFolders(c.folder, &error)) << Narrow(c.folder);
    EXPECT_EQ(error, c.error) << Narrow(c.folder);
    EXPECT_TRUE(standin::FoldersMade().empty()) << Narrow(c.folder);
  }
}

}  // namespace
