// The launch sequence against the recording stand-in: what reaches Windows, in
// what order, and the exit code the process ends with.
#include "launcher/launch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/stand_in_platform.h"

namespace {

using standin::CodePage;
using Strings = std::vector<std::string>;

std::string Str(const Text& text) { return std::string(text.data(), text.size()); }
std::string Str(const WideText& text) {
  return standin::Utf8(std::u16string(text.data(), text.size()));
}

std::string Directory(const std::u16string& path) {
  standin::Reset();
  WideText directory(path.data(), path.size());
  CutToDirectory(directory);
  return Str(directory);
}

// Runs the whole sequence; the stand-in ExitProcess ends it by throwing.
unsigned RunLauncher() {
  try {
    LauncherMain();
  } catch (const standin::ProcessExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "LauncherMain returned";
  return ~0u;
}

// A path of exactly 259 UTF-16 units, the longest Windows starts a program
// from without long-path support; its 241 ゲ are two bytes each in code page
// 932, 500 bytes in all there.
const std::u16string kDeepFolder = u"C:\\" + std::u16string(241, u'ゲ') + u"\\";
const std::u16string kDeepPath = kDeepFolder + u"tovaldrine.exe";

TEST(CutToDirectoryTest, CutsAfterLastBackslash) {
  EXPECT_EQ(Directory(u"C:\\Games\\Pack\\launch.exe"), "C:\\Games\\Pack\\");
  EXPECT_EQ(Directory(u"C:\\launch.exe"), "C:\\");
  EXPECT_EQ(Directory(u"\\\\server\\share\\launch.exe"), "\\\\server\\share\\");
  // Only the backslash ends a directory, not a slash or a drive colon.
  EXPECT_EQ(Directory(u"C:\\Games/Pack/launch.exe"), "C:\\");
  EXPECT_EQ(Directory(u"C:launch.exe"), "");
  EXPECT_EQ(Directory(u"launch.exe"), "");
  EXPECT_EQ(Directory(u""), "");
  EXPECT_EQ(Directory(u"C:\\Games\\"), "C:\\Games\\");
}

TEST(CutToDirectoryTest, AnyScriptAnyLength) {
  // ソ and 表 end in the byte 0x5C in code page 932; in UTF-16 they are no backslash.
  EXPECT_EQ(Directory(u"C:\\ソフト 表\\ソ.exe"), "C:\\ソフト 表\\");
  // Polish, Cyrillic, Japanese and an emoji, a pair of surrogates.
  EXPECT_EQ(Directory(u"C:\\Users\\Łukasz\\Игры\\ゲーム 🎮\\🎮.exe"),
            "C:\\Users\\Łukasz\\Игры\\ゲーム 🎮\\");
  ASSERT_EQ(kDeepPath.size(), 259u);
  EXPECT_EQ(Directory(kDeepPath), standin::Utf8(kDeepFolder));
}

struct PathCase {
  std::u16string path;
  Strings calls;
};

TEST(LauncherPathTest, WholeWhateverItsLength) {
  // MAX_PATH units first; a path that fills them is read again into twice as many.
  const Strings once = {"GetModuleFileNameW(null, 260)"};
  const Strings twice = {"GetModuleFileNameW(null, 260)", "GetModuleFileNameW(null, 520)"};
  const PathCase cases[] = {
      {u"C:\\Games\\Pack\\launch.exe", once},
      {kDeepPath, once},
      // 260 units fill the buffer of 260, their NUL cut off.
      {u"C:\\" + std::u16string(246, u'ゲ') + u"\\launch.exe", twice},
      // Longer than MAX_PATH, as a long-path system may run it.
      {u"\\\\?\\C:\\" + std::u16string(400, u'ж') + u"\\launch.exe", twice},
      // The longest path Windows has: 32,767 units.
      {u"C:\\" + std::u16string(32764, u'a'),
       {"GetModuleFileNameW(null, 260)", "GetModuleFileNameW(null, 520)",
        "GetModuleFileNameW(null, 1040)", "GetModuleFileNameW(null, 2080)",
        "GetModuleFileNameW(null, 4160)", "GetModuleFileNameW(null, 8320)",
        "GetModuleFileNameW(null, 16640)", "GetModuleFileNameW(null, 32768)"}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path.size());
    standin::Reset();
    standin::SetModulePathW(c.path);
    EXPECT_EQ(Str(LauncherPath()), standin::Utf8(c.path));
    EXPECT_EQ(standin::Calls(), c.calls);
  }
}

TEST(LauncherPathTest, FailedOrCutIsEmpty) {
  standin::Reset();
  standin::FailModuleFileName();
  EXPECT_EQ(Str(LauncherPath()), "");
  // A path that fills even the buffer of 32,768 units was cut: none is better.
  standin::Reset();
  standin::SetModulePathW(u"C:\\" + std::u16string(32765, u'a'));
  EXPECT_EQ(Str(LauncherPath()), "");
  EXPECT_EQ(standin::Calls().size(), 8u);
  EXPECT_EQ(standin::Calls().back(), "GetModuleFileNameW(null, 32768)");
}

struct LaunchCase {
  const char* commandLine;
  const char* parameters;
};

TEST(LaunchParametersTest, PrefixAndForwardedArguments) {
  const LaunchCase cases[] = {
      // No arguments: the prefix alone, its trailing space kept.
      {"launch.exe", "-game tovaldrine "},
      {"launch.exe   ", "-game tovaldrine "},
      // Each argument brings its own space: two after the package name.
      {"launch.exe -console", "-game tovaldrine  -console"},
      // Quotes are gone and not put back: x and y reach the game as two words.
      {"launch.exe +map \"x y\"", "-game tovaldrine  +map x y"},
      {"C:\\Program Files\\Pack\\launch.exe -dev",
       "-game tovaldrine  Files\\Pack\\launch.exe -dev"},
      // Separators of any kind become one space each.
      {"launch.exe\ta\x01\x01"
       "b",
       "-game tovaldrine  a b"},
      // Forwarding stops at the first empty argument.
      {"launch.exe a \" b", "-game tovaldrine  a  b"},
      {"launch.exe a \"", "-game tovaldrine  a"},
      // Runs between quotes join up in order, each where the last one ended.
      {"launch.exe a\"b c\"d\"\"e \"f\"", "-game tovaldrine  ab cde f"},
      // Arguments that take nearly the whole line, and no line at all.
      {"a b c", "-game tovaldrine  b c"},
      {"", "-game tovaldrine "},
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.commandLine);
    standin::Reset();
    standin::SetCommandLine(c.commandLine);
    EXPECT_EQ(Str(LaunchParameters()), c.parameters);
    // The forwarded arguments alone: what follows the prefix's 17 bytes.
    EXPECT_EQ(Str(ForwardedArguments()), c.parameters + 17);
  }
}

TEST(WideFromAnsiTest, ConvertsThroughTheCodePage) {
  standin::Reset();
  // Every byte but the NUL, one unit each in a single-byte code page.
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const WideBuffer wide = WideFromAnsi(Text(everyByte.data(), everyByte.size()));
  EXPECT_EQ(wide.size(), 255u);
  EXPECT_EQ(standin::ModelWideToAnsi(std::u16string(wide.data(), wide.size())), everyByte);
  // In code page 932 a double-byte character is one unit; a lead byte last stays alone.
  standin::SetCodePage(CodePage::Cp932);
  EXPECT_EQ(WideFromAnsi("a\x83\x5C\x83").size(), 3u);
  EXPECT_EQ(WideFromAnsi("").size(), 0u);
}

// What ShellExecuteW answers, and the exit code that must come of it.
struct ShellCase {
  std::uintptr_t shell;
  unsigned exit;
};

TEST(LaunchExitCodeTest, ZeroOnlyWhenTheShellStartedTheGame) {
  const ShellCase cases[] = {
      {33, 0},  {42, 0}, {~std::uintptr_t(0), 0},  // a process handle of sorts: started
      {2, 2},                                      // SE_ERR_FNF: no hl.exe
      {3, 3},                                      // SE_ERR_PNF
      {5, 5},                                      // SE_ERR_ACCESSDENIED
      {11, 11},                                    // ERROR_BAD_FORMAT
      {31, 31},                                    // SE_ERR_NOASSOC
      {32, 32},                                    // SE_ERR_DLLNOTFOUND, the last failure
      {0, 8},  // out of memory or resources: ERROR_NOT_ENOUGH_MEMORY
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shell);
    EXPECT_EQ(LaunchExitCode(c.shell), c.exit);
  }
}

TEST(LaunchSequenceTest, OpensOurGameByPathAndExitsZero) {
  standin::Reset();
  standin::SetModulePathW(u"C:\\Games\\Pack\\launch.exe");
  standin::SetCommandLine("\"C:\\Games\\Pack\\launch.exe\" +map \"x y\"");
  EXPECT_EQ(RunLauncher(), 0u);
  EXPECT_EQ(standin::Calls(), (Strings{
                                  "GetModuleFileNameW(null, 260)",
                                  "SetCurrentDirectoryW(\"C:\\Games\\Pack\\\")",
                                  "GetCommandLineA()",
                                  "ShellExecuteW(null, \"open\", \"C:\\Games\\Pack\\hl.exe\", "
                                  "\"-game tovaldrine  +map x y\", null, 1)",
                                  "ExitProcess(0)",
                              }));
  // The sequence's strings are released before the process ends.
  EXPECT_EQ(standin::LiveBlocksAtExit(), 0);
}

TEST(LaunchSequenceTest, FolderInAnyScriptAndDoubleByteArguments) {
  // The folder whole in UTF-16; the arguments the bytes of the command line,
  // trail bytes equal to the backslash included.
  standin::Reset();
  standin::SetCodePage(CodePage::Cp932);
  standin::SetModulePathW(u"D:\\Łukasz\\Игры\\ゲーム 🎮\\ソフト.exe");
  standin::SetCommandLine("\x83\x5C\x83\x74\x83\x67.exe \x83\x5C \"\x95\x5C \x8E\xA6\"");
  EXPECT_EQ(RunLauncher(), 0u);
  EXPECT_EQ(standin::Calls(),
            (Strings{
                "GetModuleFileNameW(null, 260)",
                "SetCurrentDirectoryW(\"D:\\Łukasz\\Игры\\ゲーム 🎮\\\")",
                "GetCommandLineA()",
                "ShellExecuteW(null, \"open\", \"D:\\Łukasz\\Игры\\ゲーム 🎮\\hl.exe\", "
                "\"-game tovaldrine  \x83\x5C \x95\x5C \x8E\xA6\", null, 1)",
                "ExitProcess(0)",
            }));
}

TEST(LaunchSequenceTest, DeepFolderIsKeptWhole) {
  standin::Reset();
  standin::SetModulePathW(kDeepPath);
  standin::SetCommandLine("launch.exe");
  EXPECT_EQ(RunLauncher(), 0u);
  const std::string folder = standin::Utf8(kDeepFolder);
  ASSERT_EQ(standin::Calls().size(), 5u);
  EXPECT_EQ(standin::Calls()[1], "SetCurrentDirectoryW(\"" + folder + "\")");
  EXPECT_EQ(standin::Calls()[3], "ShellExecuteW(null, \"open\", \"" + folder +
                                     "hl.exe\", \"-game tovaldrine \", null, 1)");
}

TEST(LaunchSequenceTest, ShellFailureIsTheExitCode) {
  // The shell's answer decides the exit code; the strings are released all the same.
  const ShellCase cases[] = {{2, 2}, {5, 5}, {0, 8}, {33, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shell);
    standin::Reset();
    standin::SetModulePathW(u"C:\\Games\\Pack\\launch.exe");
    standin::SetCommandLine("launch.exe -console");
    standin::SetShellResult(c.shell);
    EXPECT_EQ(RunLauncher(), c.exit);
    EXPECT_EQ(standin::Calls().back(), "ExitProcess(" + std::to_string(c.exit) + ")");
    EXPECT_EQ(standin::LiveBlocksAtExit(), 0);
  }
}

TEST(LaunchSequenceTest, NoFolderOfItsOwnStartsNothing) {
  // Without a folder there is no hl.exe of our own: a bare name would be
  // looked for in the caller's folder and on the PATH. ERROR_PATH_NOT_FOUND.
  for (const char16_t* path : {u"", u"launch.exe", u"C:launch.exe"}) {
    SCOPED_TRACE(standin::Utf8(path));
    standin::Reset();
    standin::SetModulePathW(path);
    standin::SetCommandLine("launch.exe -console");
    EXPECT_EQ(RunLauncher(), 3u);
    EXPECT_EQ(standin::Calls(), (Strings{"GetModuleFileNameW(null, 260)", "ExitProcess(3)"}));
  }
  standin::Reset();
  standin::FailModuleFileName();
  EXPECT_EQ(RunLauncher(), 3u);
  EXPECT_EQ(standin::Calls(), (Strings{"GetModuleFileNameW(null, 260)", "ExitProcess(3)"}));
}

TEST(LaunchSequenceTest, FailedFolderChangeStartsNothing) {
  // Started in the caller's folder the game would miss its files: nothing is
  // opened, and Windows' reason is the exit code; without one, 3.
  const struct {
    unsigned lastError;
    unsigned exit;
  } cases[] = {
      {5, 5},      // ERROR_ACCESS_DENIED
      {206, 206},  // ERROR_FILENAME_EXCED_RANGE
      {3, 3},      // ERROR_PATH_NOT_FOUND
      {0, 3},      // no reason given: still not 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastError);
    standin::Reset();
    standin::SetModulePathW(u"C:\\Games\\Pack\\launch.exe");
    standin::SetCommandLine("launch.exe -console");
    standin::FailSetCurrentDirectory(c.lastError);
    EXPECT_EQ(RunLauncher(), c.exit);
    EXPECT_EQ(standin::Calls(), (Strings{
                                    "GetModuleFileNameW(null, 260)",
                                    "SetCurrentDirectoryW(\"C:\\Games\\Pack\\\")",
                                    "GetLastError()",
                                    "ExitProcess(" + std::to_string(c.exit) + ")",
                                }));
    EXPECT_EQ(standin::LiveBlocksAtExit(), 0);
  }
}

TEST(LaunchSequenceTest, OutOfMemoryEndsWithoutLaunching) {
  // Every allocation the sequence makes, failed in turn: the process ends with
  // ERROR_NOT_ENOUGH_MEMORY (8) and nothing is opened. Past the last one, the
  // game is opened.
  const std::string longArgument(100, 'x');
  bool launched = false;
  for (long allowed = 0; !launched && allowed < 100; ++allowed) {
    SCOPED_TRACE(allowed);
    standin::Reset();
    standin::SetModulePathW(u"C:\\Games\\A rather long folder name\\launch.exe");
    standin::SetCommandLine("launch.exe " + longArgument + " " + longArgument);
    standin::FailAllocationAfter(allowed);
    const unsigned code = RunLauncher();
    launched = standin::Calls().size() > 1 &&
               standin::Calls()[standin::Calls().size() - 2].rfind("ShellExecuteW", 0) == 0;
    EXPECT_EQ(code, launched ? 0u : 8u);
  }
  EXPECT_TRUE(launched);
}

TEST(LaunchSequenceTest, FailedConversionEndsWithoutLaunching) {
  // The game without its parameters would not be our game: out of resources (8).
  standin::Reset();
  standin::SetModulePathW(u"C:\\Games\\Pack\\launch.exe");
  standin::SetCommandLine("launch.exe -console");
  standin::FailConversion();
  EXPECT_EQ(RunLauncher(), 8u);
  EXPECT_EQ(standin::Calls().back(), "ExitProcess(8)");
  for (const std::string& call : standin::Calls())
    EXPECT_EQ(call.rfind("ShellExecuteW", 0), std::string::npos);
}

}  // namespace
