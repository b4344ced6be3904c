// The tokeniser's rules, one behaviour per test. Every case goes through
// ExpectArguments, which reads the line every way the launcher and its tests
// can, the release's own way among them, and holds the reference reading of
// the rules to the same answer.
#include "cmdline/arguments.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kit/expectation/reference_split.h"
#include "launcher/launch.h"
#include "platform/platform.h"
#include "tests/support/stand_in_platform.h"

namespace {

using standin::CodePage;
using Strings = std::vector<std::string>;

std::string Str(const Text& text) { return std::string(text.data(), text.size()); }

ReferenceCodePage ReferencePage(CodePage codePage) {
  switch (codePage) {
    case CodePage::Cp932:
      return ReferenceCodePage::Cp932;
    case CodePage::Cp936:
      return ReferenceCodePage::Cp936;
    case CodePage::Cp949:
      return ReferenceCodePage::Cp949;
    case CodePage::Cp950:
      return ReferenceCodePage::Cp950;
    case CodePage::Utf8:
      return ReferenceCodePage::Utf8;
    case CodePage::SingleByte:
      break;
  }
  return ReferenceCodePage::SingleByte;
}

const char* PageName(CodePage codePage) {
  switch (codePage) {
    case CodePage::Cp932:
      return "932";
    case CodePage::Cp936:
      return "936";
    case CodePage::Cp949:
      return "949";
    case CodePage::Cp950:
      return "950";
    case CodePage::Utf8:
      return "UTF-8";
    case CodePage::SingleByte:
      break;
  }
  return "single-byte";
}

// The line as the product reads it, each way.
struct Readings {
  Strings viaIndex;  // ArgumentCount and ArgumentAt
  Strings viaNext;   // a plain walk with NextArgument
  bool emptyPastCount = false;
  std::string parameters;  // what the release hands the shell
};

Readings ReadLine(const std::string& line, CodePage codePage) {
  standin::Reset();
  standin::SetCodePage(codePage);
  standin::SetCommandLine(line);
  Readings readings;

  const int count = ArgumentCount();
  for (int i = 1; i <= count; ++i) readings.viaIndex.push_back(Str(ArgumentAt(i)));
  readings.emptyPastCount = Str(ArgumentAt(count + 1)).empty();

  const char* position = NextArgument(platform::GetCommandLineA()).stop;
  for (ArgumentRead read = NextArgument(position); !read.argument.empty();
       read = NextArgument(position)) {
    readings.viaNext.push_back(Str(read.argument));
    position = read.stop;
  }

  // The release's path: SkipArgument past the program name, then each
  // argument copied run by run (CopyArgument) behind the prefix.
  readings.parameters = Str(LaunchParameters());
  return readings;
}

// The parameters for these arguments, by the rule launch.h states: the
// prefix, then each argument with one space in front, not quoted again.
std::string ParametersFor(const Strings& arguments) {
  std::string parameters = "-game tovaldrine ";
  for (const std::string& argument : arguments) parameters += " " + argument;
  return parameters;
}

void ExpectArguments(const std::string& line, const Strings& expected,
                     CodePage codePage = CodePage::SingleByte) {
  SCOPED_TRACE("line: \"" + line + "\"");
  const Readings readings = ReadLine(line, codePage);
  EXPECT_EQ(readings.viaIndex, expected);
  EXPECT_TRUE(readings.emptyPastCount);
  EXPECT_EQ(readings.viaNext, expected);
  EXPECT_EQ(readings.parameters, ParametersFor(expected));
  EXPECT_EQ(ReferenceArguments(line, ReferencePage(codePage)), expected) << "the reference";
  EXPECT_EQ(ReferenceParameters(line, ReferencePage(codePage)), ParametersFor(expected))
      << "the reference";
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
  // Any separator ends the program name, not only a space or a tab.
  ExpectArguments("launch.exe\001a\037b", {"a", "b"});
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
  // Nor in the program name, which is skipped character by character too.
  ExpectArguments("\x83\" a b", {"a", "b"}, CodePage::Cp932);
  // The lead bytes' bounds, 0x81-0x9F and 0xE0-0xFC, and bytes just outside
  // them, which stand alone.
  ExpectArguments("launch.exe \x81\" \x9f\" \xe0\" \xfc\" b",
                  {"\x81\"", "\x9f\"", "\xe0\"", "\xfc\"", "b"}, CodePage::Cp932);
  ExpectArguments("launch.exe \x80\"x y\" \xa0\"x y\" \xfd\"x y\"",
                  {"\x80x y", "\xa0x y", "\xfdx y"}, CodePage::Cp932);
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

// 936, 949 and 950 take every byte from 0x81 to 0xFE as a lead byte, 932's
// katakana range 0xA0-0xDF and 0xFD-0xFE among them; UTF-8 takes none, and
// walks its characters byte by byte. Each row: a code page, a line, the
// arguments the game receives.
TEST(ArgumentsTest, LeadBytesOfEachDoubleByteCodePage) {
  struct Row {
    CodePage codePage;
    const char* line;
    Strings expected;
  };
  const Row rows[] = {
      // The range's bounds hold the quote after them; 0x80 and 0xFF stand alone.
      {CodePage::Cp936,
       "launch.exe \x81\" \xa0\" \xdf\" \xfe\" b",
       {"\x81\"", "\xa0\"", "\xdf\"", "\xfe\"", "b"}},
      {CodePage::Cp936, "launch.exe \x80\"x y\" \xff\"x y\"", {"\x80x y", "\xffx y"}},
      {CodePage::Cp949,
       "launch.exe \x81\" \xb1\" \xfd\" \xfe\" b",
       {"\x81\"", "\xb1\"", "\xfd\"", "\xfe\"", "b"}},
      {CodePage::Cp949, "launch.exe \x80\"x y\" \xff\"x y\"", {"\x80x y", "\xffx y"}},
      {CodePage::Cp950, "launch.exe \x81\" \xc0\" \xfe\" b", {"\x81\"", "\xc0\"", "\xfe\"", "b"}},
      {CodePage::Cp950, "launch.exe \x80\"x y\" \xff\"x y\"", {"\x80x y", "\xffx y"}},
      // A trail byte equal to a space or a tab does not separate.
      {CodePage::Cp936, "launch.exe \xb1 x\xfe\ty", {"\xb1 x\xfe\ty"}},
      // Characters whose trail byte is an ASCII byte, copied whole: in 936 乗
      // (0x81 0x5C) and 亅 (0x81 0x7C), in 950 許 (0xB3 0x5C) and 一 (0xA4 0x40),
      // in 949 갂 (0x81 0x41).
      {CodePage::Cp936,
       "launch.exe \"\x81\x5c \x81\x7c\" \x81\x5c\"",
       {"\x81\x5c \x81\x7c", "\x81\x5c"}},
      {CodePage::Cp950,
       "launch.exe \xb3\x5c\xa4\x40 \"\xb3\x5c\"",
       {"\xb3\x5c\xa4\x40", "\xb3\x5c"}},
      {CodePage::Cp949,
       "launch.exe \x81\x41 a\x81\x41\"b c\"",
       {"\x81\x41",
        "a\x81\x41"
        "b c"}},
      // A lead byte last on the line is one byte.
      {CodePage::Cp950, "launch.exe a\xb3", {"a\xb3"}},
      // UTF-8: no byte is a lead byte, so a quote after 0xE6 is a quote...
      {CodePage::Utf8,
       "launch.exe \xe6\"a b\" \xc5\" b",
       {"\xe6"
        "a b",
        "\xc5 b"}},
      // ...and characters of two, three and four bytes (Ł, 日, 🎮) come whole.
      {CodePage::Utf8,
       "launch.exe \xc5\x81ukasz \"\xe6\x97\xa5 \xf0\x9f\x8e\xae\"",
       {"\xc5\x81ukasz", "\xe6\x97\xa5 \xf0\x9f\x8e\xae"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(PageName(row.codePage));
    ExpectArguments(row.line, row.expected, row.codePage);
  }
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

// Random lines, read by the product every way and by the reference, which
// must agree. Line k is drawn from seed k alone, with the Mersenne Twister's
// own output (the same on every compiler), and read in each code page, so a
// failure's seed replays it; its line is shown as a C string for the table
// above.
constexpr std::uint32_t kFirstSeed = 1;
constexpr std::uint32_t kTrialsPerCodePage = 4000;

// Pieces weighted by repetition: separators, quotes and the bytes around the
// separators' bounds decide where arguments end; 0x83 before a quote, a
// space or a backslash makes a double-byte character of them in code page
// 932, and last on the line a lone lead byte.
const char* const kPieces[] = {" ",      " ",    "  ",     "\t",    "\x01",   "\x1f",     "\x20",
                               "!",      "\x7f", "\"",     "\"",    "\"",     "\"\"",     "\"\"\"",
                               "\\",     "\\\"", "a",      "bc",    "-dev",   "\x80",     "\xa0",
                               "\xff",   "\x83", "\x83\"", "\x83 ", "\x81\\", "\xe0\x40", "\xfc\"",
                               "\x9f\t", "\xfd", "\xa1"};
const char* const kProgramNames[] = {"launch.exe ", "\"C:\\Program Files\\launch.exe\"", "", " \t",
                                     "\"\" "};

std::string RandomLine(std::uint32_t seed) {
  std::mt19937 draw(seed);
  std::string line = kProgramNames[draw() % (sizeof kProgramNames / sizeof *kProgramNames)];
  for (std::uint32_t pieces = draw() % 16; pieces > 0; --pieces) {
    line += kPieces[draw() % (sizeof kPieces / sizeof *kPieces)];
  }
  return line;
}

std::string AsCString(const std::string& bytes) {
  std::string literal = "\"";
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      literal += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      literal += escaped;
    }
  }
  return literal + "\"";
}

TEST(ArgumentsTest, AgreesWithTheReferenceOnRandomLines) {
  for (CodePage codePage : {CodePage::SingleByte, CodePage::Cp932, CodePage::Cp936, CodePage::Cp949,
                            CodePage::Cp950, CodePage::Utf8}) {
    int failures = 0;
    for (std::uint32_t seed = kFirstSeed; seed < kFirstSeed + kTrialsPerCodePage; ++seed) {
      const std::string line = RandomLine(seed);
      const Strings expected = ReferenceArguments(line, ReferencePage(codePage));
      const Readings readings = ReadLine(line, codePage);
      if (readings.viaIndex == expected && readings.viaNext == expected &&
          readings.parameters == ReferenceParameters(line, ReferencePage(codePage))) {
        continue;
      }
      ADD_FAILURE() << "seed " << seed << ", code page " << PageName(codePage) << ", line "
                    << AsCString(line) << "\n  parameters " << AsCString(readings.parameters)
                    << "\n  reference  "
                    << AsCString(ReferenceParameters(line, ReferencePage(codePage)));
      // A few are enough to see the fault; thousands would bury it.
      if (++failures == 3) break;
    }
  }
}

}  // namespace
