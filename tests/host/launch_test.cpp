// The launch sequence against the recording stand-in: what reaches Windows, in
// what order, and that the process always ends.
#include "launcher/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/stand_in_platform.h"

namespace {

using standin::CodePage;
using Strings = std::vector<std::string>;

std::string Str(const Text& text) { return std::string(text.data(), text.size()); }

std::string Directory(const std::string& path, CodePage codePage = CodePage::SingleByte) {
  standin::Reset();
  standin::SetCodePage(codePage);
  return Str(LauncherDirectory(Text(path.data(), path.size())));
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

TEST(LauncherDirectoryTest, CutsAfterLastBackslash) {
  EXPECT_EQ(Directory("C:\\Games\\Pack\\launch.exe"), "C:\\Games\\Pack\\");
  EXPECT_EQ(Directory("C:\\launch.exe"), "C:\\");
  EXPECT_EQ(Directory("\\\\server\\share\\launch.exe"), "\\\\server\\share\\");
  // Only the backslash ends a directory, not a slash or a drive colon.
  EXPECT_EQ(Directory("C:\\Games/Pack/launch.exe"), "C:\\");
  EXPECT_EQ(Directory("C:launch.exe"), "");
  EXPECT_EQ(Directory("launch.exe"), "");
  EXPECT_EQ(Directory(""), "");
  EXPECT_EQ(Directory("C:\\Games\\"), "C:\\Games\\");
}

// ソ is 0x83 0x5C in code page 932, フ 0x83 0x74, ト 0x83 0x67.
TEST(LauncherDirectoryTest, TrailByteBackslashDoesNotCut) {
  const std::string sofuto = "\x83\x5C\x83\x74\x83\x67";
  EXPECT_EQ(Directory("C:\\Games\\" + sofuto + ".exe", CodePage::Cp932), "C:\\Games\\");
  EXPECT_EQ(Directory("C:\\" + sofuto + "\\launch.exe", CodePage::Cp932), "C:\\" + sofuto + "\\");
  EXPECT_EQ(Directory(sofuto + ".exe", CodePage::Cp932), "");
  // In a single-byte code page every 0x5C is a backslash: the cut is byte for byte.
  EXPECT_EQ(Directory("C:\\Games\\" + sofuto + ".exe"), "C:\\Games\\\x83\x5C");
}

TEST(LauncherDirectoryTest, PathCutShortWithNul) {
  // A path cut by GetModuleFileNameA ends in a NUL; stepping goes on past it.
  EXPECT_EQ(Directory(std::string("C:\\a\\b\x83", 7) + '\0', CodePage::Cp932), "C:\\a\\");
  EXPECT_EQ(Directory(std::string("C:\\a\0\\b", 7), CodePage::Cp932), std::string("C:\\a\0\\", 6));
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
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.commandLine);
    standin::Reset();
    standin::SetCommandLine(c.commandLine);
    EXPECT_EQ(Str(LaunchParameters(ForwardedArguments())), c.parameters);
  }
}

TEST(LaunchSequenceTest, CallsWindowsInOrderAndExitsZero) {
  standin::Reset();
  standin::SetModulePath("C:\\Games\\Pack\\launch.exe");
  standin::SetCommandLine("\"C:\\Games\\Pack\\launch.exe\" +map \"x y\"");
  EXPECT_EQ(RunLauncher(), 0u);
  EXPECT_EQ(
      standin::Calls(),
      (Strings{
          "GetModuleFileNameA(null, 261)",
          "SetCurrentDirectoryA(\"C:\\Games\\Pack\\\")",
          "GetCommandLineA()",
          "ShellExecuteA(null, \"open\", \"hl.exe\", \"-game tovaldrine  +map x y\", null, 1)",
          "ExitProcess(0)",
      }));
  // The sequence's strings are released before the process ends.
  EXPECT_EQ(standin::LiveBlocksAtExit(), 0);
}

TEST(LaunchSequenceTest, NoDirectoryStillLaunches) {
  // The module path is unknown: the directory is "" (never a null pointer),
  // and the game is opened all the same.
  standin::Reset();
  standin::FailModuleFileName();
  standin::SetCommandLine("launch.exe");
  EXPECT_EQ(RunLauncher(), 0u);
  EXPECT_EQ(standin::Calls(),
            (Strings{
                "GetModuleFileNameA(null, 261)",
                "SetCurrentDirectoryA(\"\")",
                "GetCommandLineA()",
                "ShellExecuteA(null, \"open\", \"hl.exe\", \"-game tovaldrine \", null, 1)",
                "ExitProcess(0)",
            }));
}

TEST(LaunchSequenceTest, DoubleByteLauncherNameKeepsItsFolder) {
  standin::Reset();
  standin::SetCodePage(CodePage::Cp932);
  standin::SetModulePath("C:\\\x83\x51\x81\x5B\x83\x80\\\x83\x5C\x83\x74\x83\x67.exe");
  standin::SetCommandLine("\x83\x5C\x83\x74\x83\x67.exe \x83\x5C");
  EXPECT_EQ(RunLauncher(), 0u);
  EXPECT_EQ(standin::Calls()[1], "SetCurrentDirectoryA(\"C:\\\x83\x51\x81\x5B\x83\x80\\\")");
  EXPECT_EQ(standin::Calls()[3],
            "ShellExecuteA(null, \"open\", \"hl.exe\", \"-game tovaldrine  \x83\x5C\", null, 1)");
}

TEST(LaunchSequenceTest, OutOfMemoryEndsWithoutLaunching) {
  // Every allocation the sequence could make, failed in turn: the process ends
  // with ERROR_NOT_ENOUGH_MEMORY (8), nothing is opened, nothing is left
  // allocated.
  const std::string longArgument(100, 'x');
  for (long allowed = 0; allowed < 8; ++allowed) {
    SCOPED_TRACE(allowed);
    standin::Reset();
    standin::SetModulePath("C:\\Games\\A rather long folder name\\launch.exe");
    standin::SetCommandLine("launch.exe " + longArgument + " " + longArgument);
    standin::FailAllocationAfter(allowed);
    const unsigned code = RunLauncher();
    const bool launched =
        standin::Calls().size() > 1 &&
        standin::Calls()[standin::Calls().size() - 2].rfind("ShellExecuteA", 0) == 0;
    EXPECT_TRUE(code == 0 ? launched : code == 8u && !launched);
  }
}

}  // namespace
