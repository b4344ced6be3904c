// The root of a path, which the kit never makes, by Windows' path rules.
#include "kit/path_root.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RootLengthTest, EachKindOfPath) {
  struct {
    const wchar_t* path;
    const wchar_t* root;  // empty: none, or malformed
  } const cases[] = {
      // A drive, and the root of one (a subst drive is one alike).
      {L"C:\\kit\\scratch-1\\game\\", L"C:\\"},
      {L"K:\\", L"K:\\"},
      {L"k:\\scratch\\", L"k:\\"},
      {L"C:/kit/game/", L"C:/"},
      // Relative to a drive's current folder, or to the current folder: no root.
      {L"C:", L""},
      {L"C:kit\\", L""},
      {L"kit\\game\\", L""},
      {L"", L""},
      {L"1:\\kit\\", L""},
      // The current drive's root.
      {L"\\kit\\", L"\\"},
      // A share: the server and the share name, and nothing less.
      {L"\\\\localhost\\D$\\kit\\game\\", L"\\\\localhost\\D$\\"},
      {L"\\\\localhost\\D$\\", L"\\\\localhost\\D$\\"},
      {L"\\\\localhost\\D$", L"\\\\localhost\\D$"},
      {L"\\\\files.example.org\\games\\kit\\", L"\\\\files.example.org\\games\\"},
      {L"//localhost/D$/kit/", L"//localhost/D$/"},
      {L"\\\\localhost", L""},
      {L"\\\\localhost\\", L""},
      // Windows folds separators in a row: the share is kit.
      {L"\\\\localhost\\\\kit\\", L"\\\\localhost\\\\kit\\"},
      {L"\\\\localhost\\\\\\kit\\game\\", L"\\\\localhost\\\\\\kit\\"},
      {L"//localhost//kit/game/", L"//localhost//kit/"},
      {L"\\\\localhost\\\\", L""},
      {L"\\\\\\D$\\kit\\", L""},
      {L"\\\\", L""},
      {L"\\\\?", L""},
      // \\?\ and \\.\: the first segment is the drive or the volume.
      {L"\\\\?\\C:\\kit\\game\\", L"\\\\?\\C:\\"},
      {L"\\\\.\\C:\\kit\\game\\", L"\\\\.\\C:\\"},
      {L"\\\\?\\C:", L"\\\\?\\C:"},
      {L"\\\\?\\Volume{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}\\kit\\",
       L"\\\\?\\Volume{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}\\"},
      {L"\\\\?\\", L""},
      {L"\\\\?\\\\kit\\", L""},
      // After \\?\ a slash is a character of the name, not a separator.
      {L"\\\\?\\C:/kit\\game\\", L"\\\\?\\C:/kit\\"},
      // \\?\UNC\ and \\.\UNC\: the server and the share, in any case of UNC.
      {L"\\\\?\\UNC\\localhost\\D$\\kit\\", L"\\\\?\\UNC\\localhost\\D$\\"},
      {L"\\\\?\\unc\\localhost\\D$\\kit\\", L"\\\\?\\unc\\localhost\\D$\\"},
      {L"\\\\.\\UNC\\localhost\\D$\\kit\\", L"\\\\.\\UNC\\localhost\\D$\\"},
      {L"\\\\?\\UNC\\localhost\\D$", L"\\\\?\\UNC\\localhost\\D$"},
      {L"\\\\?\\UNC\\localhost", L""},
      {L"\\\\?\\UNC\\localhost\\", L""},
      {L"\\\\?\\UNC\\", L""},
      // Folded through \\.\UNC\, which Windows normalises; not through \\?\UNC\.
      {L"\\\\.\\UNC\\localhost\\\\kit\\game\\", L"\\\\.\\UNC\\localhost\\\\kit\\"},
      {L"\\\\?\\UNC\\localhost\\\\kit\\game\\", L""},
      // The object namespace: a device in an object directory, a volume
      // without a letter or a shadow copy; through Mup a server and share.
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\kit\\",
       L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\"},
      {L"\\\\?\\globalroot\\device\\HarddiskVolumeShadowCopy1\\",
       L"\\\\?\\globalroot\\device\\HarddiskVolumeShadowCopy1\\"},
      {L"\\\\.\\GLOBALROOT\\Device\\HarddiskVolume3\\kit\\",
       L"\\\\.\\GLOBALROOT\\Device\\HarddiskVolume3\\"},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3",
       L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3"},
      {L"\\\\?\\GLOBALROOT\\Device\\Mup\\localhost\\D$\\kit\\",
       L"\\\\?\\GLOBALROOT\\Device\\Mup\\localhost\\D$\\"},
      {L"\\\\?\\GLOBALROOT\\Device\\Mup\\localhost\\", L""},
      {L"\\\\?\\GLOBALROOT\\Device\\", L""},
      {L"\\\\?\\GLOBALROOT\\Device", L""},
      {L"\\\\?\\GLOBALROOT\\", L""},
      {L"\\\\?\\GLOBALROOT", L""},
      // A device whose name only begins with UNC.
      {L"\\\\?\\UNCLE\\kit\\", L"\\\\?\\UNCLE\\"},
  };
  for (const auto& c : cases) {
    const std::wstring path = c.path, root = c.root;
    EXPECT_EQ(RootLength(path), root.size())
        << "path " << std::string(path.begin(), path.end()) << ", root expected "
        << std::string(root.begin(), root.end());
  }
}

TEST(OnShareTest, SharesThroughAnyPrefix) {
  struct {
    const wchar_t* path;
    bool onShare;
  } const cases[] = {
      {L"\\\\localhost\\D$\\kit\\", true},
      {L"//localhost/D$/kit/", true},
      {L"\\\\?\\UNC\\localhost\\D$\\kit\\", true},
      {L"\\\\.\\UNC\\localhost\\D$\\kit\\", true},
      {L"\\\\localhost\\\\kit\\", true},
      {L"\\\\?\\GLOBALROOT\\Device\\Mup\\localhost\\D$\\kit\\", true},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\kit\\", false},
      {L"C:\\kit\\", false},
      {L"\\\\?\\C:\\kit\\", false},
      {L"\\kit\\", false},
      {L"kit\\", false},
      // Malformed: no share, so on none.
      {L"\\\\localhost", false},
      {L"\\\\?\\UNC\\localhost\\", false},
  };
  for (const auto& c : cases) {
    const std::wstring path = c.path;
    EXPECT_EQ(OnShare(path), c.onShare) << std::string(path.begin(), path.end());
  }
}

TEST(VerbatimSpellingTest, BehindTheVerbatimPrefix) {
  struct {
    const wchar_t* path;
    const wchar_t* spelt;  // empty: none
  } const cases[] = {
      {L"C:\\kit\\tovaldrine.exe", L"\\\\?\\C:\\kit\\tovaldrine.exe"},
      {L"K:\\tovaldrine.exe", L"\\\\?\\K:\\tovaldrine.exe"},
      {L"C:/kit/tovaldrine.exe", L"\\\\?\\C:\\kit\\tovaldrine.exe"},
      {L"\\\\localhost\\D$\\kit\\tovaldrine.exe",
       L"\\\\?\\UNC\\localhost\\D$\\kit\\tovaldrine.exe"},
      {L"\\\\?\\C:\\kit\\tovaldrine.exe", L"\\\\?\\C:\\kit\\tovaldrine.exe"},
      {L"\\\\?\\UNC\\localhost\\D$\\t.exe", L"\\\\?\\UNC\\localhost\\D$\\t.exe"},
      {L"\\\\.\\C:\\kit\\tovaldrine.exe", L"\\\\?\\C:\\kit\\tovaldrine.exe"},
      {L"\\\\.\\UNC\\localhost\\D$\\t.exe", L"\\\\?\\UNC\\localhost\\D$\\t.exe"},
      {L"\\kit\\tovaldrine.exe", L""},
      {L"kit\\tovaldrine.exe", L""},
      {L"\\\\localhost", L""},
  };
  for (const auto& c : cases) {
    const std::wstring path = c.path, spelt = c.spelt;
    EXPECT_EQ(VerbatimSpelling(path), spelt) << std::string(path.begin(), path.end());
  }
}

}  // namespace
