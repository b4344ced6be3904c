// The tokeniser's rules, one behaviour per test. Every case goes through
// ExpectArguments, which reads the line the three ways the launcher can.
#include "cmdline/arguments.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/stand_in_platform.h"

namespace {

using standin::CodePage;
using Strings = std::vector<std::string>;

std::string Str(const Text& text) { return std::string(text.data(), text.size()); }

// The arguments after the program name as ArgumentCount/ArgumentAt give them,
// checked against a plain walk with NextArgument and the empty answer past the end.
void ExpectArguments(const std::string& line, const Strings& expected,
                     CodePage codePage = CodePage::SingleByte) {
  SCOPED_TRACE("line: \"" + line + "\"");
  standin::Reset();
  standin::SetCodePage(codePage);
  standin::SetCommandLine(line);

  Strings viaIndex;
  const int count = ArgumentCount();
  for (int i = 1; i <= count; ++i) viaIndex.push_back(Str(ArgumentAt(i)));
  EXPECT_EQ(viaIndex, expected);
  EXPECT_EQ(Str(ArgumentAt(count + 1)), "");

  Strings viaNext;
  const char* position = NextArgument(platform::GetCommandLineA()).stop;
  for (ArgumentRead read = NextArgument(position); !read.argument.empty();
       read = NextArgument(position)) {
    viaNext.push_back(Str(read.argument));
    position = read.stop;
  }
  EXPECT_EQ(viaNext, expected);
}

TEST(ArgumentsTest, SplitsOnWhitespace) {
  ExpectArguments("launch.exe a b", {"a", "b"});
  // Runs of whitespace are one separator; trailing whitespace adds nothing.
  ExpectArguments("launch.exe   a  \t b   ", {"a", "b"});
  // Every byte from 0x01 to 0x20 separates, as a space does.
  ExpectArguments("launch.exe a\tb\001c\037d\ne\rf", {"a", "b", "c", "d", "e", "f"});
  // 0x21, the first byte above the separators, is ordinary, first and inside.
  ExpectArguments("launch.exe !a b!c !", {"!a", "b!c", "!"});
  // 0x7F and the bytes above it are ordinary characters.
  ExpectArguments("launch.exe a\177b \x80\xa0\xff", {"a\177b", "\x80\xa0\xff"});
  // Whitespace before the program name is skipped.
  ExpectArguments(" \t launch.exe x", {"x"});
}

TEST(ArgumentsTest, NoArguments) {
  ExpectArguments("launch.exe", {});
  ExpectArguments("launch.exe   ", {});
  ExpectArguments("", {});
  ExpectArguments("   ", {});
}

TEST(ArgumentsTest, QuotesGroupAndVanish) {
  ExpectArguments("launch.exe \"a b\" c", {"a b", "c"});
  // Quoted and plain pieces that touch make one argument.
  ExpectArguments("launch.exe a\"b c\"d", {"ab cd"});
  // An empty quoted section inside an argument adds nothing.
  ExpectArguments("launch.exe a\"\"b", {"ab"});
  // Whitespace of any kind inside quotes belongs to the argument.
  ExpectArguments("launch.exe \"\t\x01 x\"", {"\t\x01 x"});
  // A quoted program name with a space in it is one token.
  ExpectArguments("\"C:\\Program Files\\launch.exe\" -dev", {"-dev"});
}

TEST(ArgumentsTest, QuotePairDroppedOnlyWhereArgumentBegins) {
  ExpectArguments("launch.exe \"\" a", {"a"});
  ExpectArguments("launch.exe a \"\" b", {"a", "b"});
  // Several pairs, with and without whitespace between them.
  ExpectArguments("launch.exe \"\"\"\" \"\" a", {"a"});
  // At the start of the line the pair goes, and `a` is the program name.
  ExpectArguments("\"\" a b", {"b"});
  // A pair followed by the end of the line ends the list.
  ExpectArguments("launch.exe a \"\"", {"a"});
  // Three quotes: the pair goes, the third opens a section holding " b".
  ExpectArguments("launch.exe \"\"\" b", {" b"});
}

TEST(ArgumentsTest, OpenQuoteRunsToEndOfLine) {
  ExpectArguments("launch.exe \" x y", {" x y"});
  // A quote then one space: the section holds the space.
  ExpectArguments("launch.exe a \" ", {"a", " "});
  // A lone quote last reads as the empty argument that ends the list.
  ExpectArguments("launch.exe a \"", {"a"});
  ExpectArguments("launch.exe a\"b c", {"ab c"});
}

TEST(ArgumentsTest, BackslashIsOrdinary) {
  ExpectArguments("launch.exe \"C:\\dir\\\" x", {"C:\\dir\\", "x"});
  ExpectArguments("launch.exe a\\\"b c\"", {"a\\b c"});
  ExpectArguments("launch.exe \\\\ \\", {"\\\\", "\\"});
}

TEST(ArgumentsTest, UnquotedProgramPathWithSpace) {
  ExpectArguments("C:\\Program Files\\Game\\launch.exe -dev", {"Files\\Game\\launch.exe", "-dev"});
}

// 0x83 is a lead byte in code page 932: the byte after it is part of the same
// character, whatever its value.
TEST(ArgumentsTest, DoubleByteCharactersAreWhole) {
  // A trail byte equal to the quote neither opens nor closes a section.
  ExpectArguments("launch.exe \x83\" b", {"\x83\"", "b"}, CodePage::Cp932);
  ExpectArguments("launch.exe \"a \x83\" b\"", {"a \x83\" b"}, CodePage::Cp932);
  // A trail byte equal to a space or a tab does not separate.
  ExpectArguments("launch.exe \x81 x\x81\ty", {"\x81 x\x81\ty"}, CodePage::Cp932);
  // ソ is 0x83 0x5C: its backslash-valued trail byte is copied with it.
  ExpectArguments("launch.exe \x83\x5C\x83\x74\x83\x67", {"\x83\x5C\x83\x74\x83\x67"},
                  CodePage::Cp932);
  // A lead byte last on the line is one byte, and reading stops at the NUL.
  ExpectArguments("launch.exe a\x83", {"a\x83"}, CodePage::Cp932);
  ExpectArguments("launch.exe \"a\x83", {"a\x83"}, CodePage::Cp932);
  // The same bytes in a single-byte code page: the quote is a quote.
  ExpectArguments("launch.exe \x83\" b", {"\x83 b"});
}

TEST(ArgumentsTest, NextArgumentStopsAfterTheArgument) {
  standin::Reset();
  const char line[] = "  \"a b\"c  d";
  ArgumentRead read = NextArgument(line);
  EXPECT_EQ(Str(read.argument), "a bc");
  EXPECT_EQ(read.stop, line + 8);  // on the space after c
  read = NextArgument(read.stop);
  EXPECT_EQ(Str(read.argument), "d");
  EXPECT_EQ(read.stop, line + sizeof line - 1);  // on the NUL
  read = NextArgument(read.stop);
  EXPECT_EQ(Str(read.argument), "");
  EXPECT_EQ(read.stop, line + sizeof line - 1);
}

TEST(ArgumentsTest, IndexOutOfRangeGivesEmpty) {
  standin::Reset();
  standin::SetCommandLine("launch.exe a b");
  for (int index : {3, 4, 1000, -1, -2, INT_MIN}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Str(ArgumentAt(index)), "");
  }
}

TEST(ArgumentsTest, IndexZeroIsModulePath) {
  standin::Reset();
  standin::SetCommandLine("launch.exe a");
  standin::SetModulePath("C:\\Games\\Pack\\tovaldrine.exe");
  EXPECT_EQ(Str(ArgumentAt(0)), "C:\\Games\\Pack\\tovaldrine.exe");
  EXPECT_EQ(standin::Calls(), Strings{"GetModuleFileNameA(null, 261)"});
}

TEST(ArgumentsTest, ModulePathFailureIsEmpty) {
  standin::Reset();
  standin::FailModuleFileName();
  EXPECT_EQ(Str(ArgumentAt(0)), "");
}

TEST(ArgumentsTest, ModulePathCutShortKeepsReportedCount) {
  standin::Reset();
  standin::SetModulePath("C:\\" + std::string(300, 'x') + "\\a.exe");
  // Windows cuts the path to 260 bytes and a NUL and reports 261: all are kept.
  EXPECT_EQ(Str(ArgumentAt(0)), "C:\\" + std::string(257, 'x') + '\0');
}

}  // namespace
