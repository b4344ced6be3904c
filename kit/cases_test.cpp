/*
 * Tests ParseCase one case line at a time: a line that sets every word, a line that leaves most at
 * their defaults, a line holding each byte from 1 to 255 in its escaped form, and a table of lines
 * it must refuse. Each test starts from a fresh Case and error string and checks either the fields
 * or the exact message.
 */
#include "kit/cases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CasesTest, ReadsEachWordAndItsValue) {
  Case c;
  std::string error;
  ASSERT_TRUE(ParseCase(
      "case trail-5c code-page 932 random folder \"\\xe3\\x82\\xbd A\\\\B\" deep 240 launcher "
      "\"x \\\"y\\\".exe\" from-game quoted-path exit 4294967295 may-refuse line \" \\x83\\\\ "
      "\\\"q\\\"\" "
      "parameters \"-game tovaldrine  \\x83\\\\\"",
      &c, &error))
      << error;
  EXPECT_EQ(c.name, "trail-5c");
  EXPECT_EQ(c.codePage, 932u);
  EXPECT_TRUE(c.random);
  EXPECT_EQ(c.folder, "\xe3\x82\xbd A\\B");
  EXPECT_EQ(c.deep, 240u);
  EXPECT_EQ(c.launcher, "x \"y\".exe");
  // withGame stays true because the line does not give without-game, though it gives every other
  // word.
  EXPECT_TRUE(c.withGame);
  EXPECT_TRUE(c.fromGame);
  EXPECT_TRUE(c.quotedPath);
  // 4294967295 is the largest value 32 bits hold; the refusal table shows that 4294967296 is
  // refused.
  EXPECT_EQ(c.exitCode, 4294967295ul);
  EXPECT_TRUE(c.mayRefuse);
  EXPECT_EQ(c.line, " \x83\\ \"q\"");
  EXPECT_EQ(c.parameters, "-game tovaldrine  \x83\\");
}

TEST(CasesTest, DefaultsAndAnEmptyLine) {
  Case c;
  std::string error;
  // With without-game, parameters must be left out: the table below refuses a line that gives
  // both.
  ASSERT_TRUE(ParseCase("case no-game without-game exit 2 line \"\"", &c, &error)) << error;
  EXPECT_EQ(c.codePage, 0u);
  EXPECT_EQ(c.folder, "game");
  EXPECT_EQ(c.launcher, "tovaldrine.exe");
  EXPECT_FALSE(c.withGame);
  EXPECT_FALSE(c.quotedPath);
  EXPECT_EQ(c.exitCode, 2ul);
  EXPECT_EQ(c.line, "");
}

TEST(CasesTest, EveryByteReadsBack) {
  // Each byte 1..255 as the kit's assembly writes it.
  std::string written, bytes;
  const char digits[] = "0123456789abcdef";
  // Byte 0 is left out, so the loop covers bytes 1 to 255.
  for (int b = 1; b < 256; ++b) {
    bytes += static_cast<char>(b);
    // The backslash and the quote are printable, so they must be tested before the printable
    // range; otherwise they would be written bare.
    if (b == '\\' || b == '"') {
      written += '\\';
      written += static_cast<char>(b);
    } else if (b >= 0x20 && b <= 0x7E) {
      written += static_cast<char>(b);
    } else {
      // High nibble first: for b = 0x83, digits[8] and digits[3] give \x83.
      written += std::string("\\x") + digits[b >> 4] + digits[b & 15];
    }
  }
  Case c;
  std::string error;
  ASSERT_TRUE(ParseCase("case all line \"" + written + "\" parameters \"\"", &c, &error)) << error;
  // The parsed line must be the 255 raw bytes in order.
  EXPECT_EQ(c.line, bytes);
}

// The rows cover unquoted values, an unknown escape (\q), \x with one digit or with uppercase
// digits, an escaped closing quote that leaves the string open, text right after a closing quote,
// raw bytes that must be escaped, an empty folder or launcher, bad or too-large numbers, a word
// missing its value, and an unknown word. An empty input gives "not a case: " with nothing after
// it.
TEST(CasesTest, RefusesWhatItCannotRead) {
  const struct {
    const char* line;
    const char* error;
  } kCases[] = {
      {"", "not a case: "},
      {"kase x line \"\" parameters \"\"", "not a case: kase x line \"\" parameters \"\""},
      {"case x line \"\"", "case x: needs a line, and parameters unless without-game"},
      {"case x parameters \"\"", "case x: needs a line, and parameters unless without-game"},
      {"case x without-game line \"\" parameters \"\"",
       "case x: needs a line, and parameters unless without-game"},
      // Values as the file once held them, in hex: unquoted.
      {"case x line 202d parameters \"\"", "case x: cannot read 'line'"},
      {"case x line - parameters \"\"", "case x: cannot read 'line'"},
      {"case x line \" -a parameters \"\"", "case x: cannot read 'line'"},
      {"case x line \" -a", "case x: cannot read 'line'"},
      {"case x line \"a\\qb\" parameters \"\"", "case x: cannot read 'line'"},
      {"case x line \"a\\x4\" parameters \"\"", "case x: cannot read 'line'"},
      {"case x line \"a\\xAB\" parameters \"\"", "case x: cannot read 'line'"},
      {"case x line \"a\\\" parameters \"\"", "case x: cannot read 'line'"},
      {"case x line \"\" parameters \"a", "case x: cannot read 'parameters'"},
      {"case x line \"\"b parameters \"\"", "case x: cannot read 'line'"},
      // A byte that the file writes escaped, standing as itself.
      {"case x line \"\xe3\x82\xbd\" parameters \"\"", "case x: cannot read 'line'"},
      {"case x line \"a\tb\" parameters \"\"", "case x: cannot read 'line'"},
      {"case x folder \"\" line \"\" parameters \"\"", "case x: cannot read 'folder'"},
      {"case x launcher \"\" line \"\" parameters \"\"", "case x: cannot read 'launcher'"},
      {"case x code-page 9x2 line \"\" parameters \"\"", "case x: cannot read 'code-page'"},
      {"case x exit 4294967296 line \"\" parameters \"\"", "case x: cannot read 'exit'"},
      {"case x deep line \"\" parameters \"\"", "case x: cannot read 'deep'"},
      {"case x game line \"\" parameters \"\"", "case x: cannot read 'game'"},
  };
  // Each row gets its own Case, so no field carries over from the row before.
  for (const auto& each : kCases) {
    Case c;
    std::string error;
    EXPECT_FALSE(ParseCase(each.line, &c, &error)) << each.line;
    EXPECT_EQ(error, each.error) << each.line;
  }
}

}  // namespace
