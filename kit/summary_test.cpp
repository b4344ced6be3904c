// summary.md from the lines of results.txt.
#include "kit/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The notes and failures are interleaved here, so the expected text shows that Summary sorts lines
// by their prefix and not by where they stand. Lines that match no prefix stay in the head in
// their order. The last line becomes the heading only and never appears in the head fence.
TEST(SummaryTest, CountsAsHeadingThenHeadFailuresAndNotes) {
  const std::vector<std::string> lines = {
      "tovaldrine check kit 0123",
      "version v1.0.0",
      "windows 10.0 build 26100, ARM64 machine, the kit runs as x86 under WoW64",
      "note: longest-line: the game received its parameters whole, 32766 bytes",
      "FAIL no-game: exit code 0, expected 2",
      "note: games not started: 1 release not started",
      "FAIL checksum: hl.exe is missing",
      "1 passed, 2 failed, 3 skipped",
  };
  // Failed comes before Notes whatever the input order. With no reason, question or figure lines,
  // none of those headings appear, and each list's count is its number of lines.
  EXPECT_EQ(Summary(lines),
            "### Check kit: 1 passed, 2 failed, 3 skipped\n"
            "\n"
            "```text\n"
            "tovaldrine check kit 0123\n"
            "version v1.0.0\n"
            "windows 10.0 build 26100, ARM64 machine, the kit runs as x86 under WoW64\n"
            "```\n"
            "\n"
            "Failed (2):\n"
            "\n"
            "```text\n"
            "FAIL no-game: exit code 0, expected 2\n"
            "FAIL checksum: hl.exe is missing\n"
            "```\n"
            "\n"
            "Notes (2):\n"
            "\n"
            "```text\n"
            "note: longest-line: the game received its parameters whole, 32766 bytes\n"
            "note: games not started: 1 release not started\n"
            "```\n");
}

// Listed returns an empty string for an empty list, so only the heading and the head fence remain.
TEST(SummaryTest, NoFailuresNoNotesNoLists) {
  EXPECT_EQ(Summary({"version v1.0.0", "400 passed, 0 failed, 0 skipped"}),
            "### Check kit: 400 passed, 0 failed, 0 skipped\n\n```text\nversion v1.0.0\n```\n");
  // The empty case is taken before lines.back() is read, which would be undefined on an empty
  // vector.
  EXPECT_EQ(Summary({}), "### Check kit: no results\n");
}

// A line may hold backticks (a case's bytes, shown): the fence must outlast
// them, or the rest of the page would be read as Markdown.
TEST(SummaryTest, FenceLongerThanAnyBackticksInside) {
  // The failure holds a run of four backticks and one of a single backtick. Fenced counts the
  // longest run, 4, and makes a fence of 4 + 1 = 5.
  const std::string summary =
      Summary({"version x", "FAIL quotes: expected \"````\", came \"`\"", "0 passed, 1 failed"});
  // The search includes the newlines around the fence, so it also fails if the fence is six
  // backticks long or more.
  EXPECT_NE(summary.find("\n`````text\nFAIL quotes: expected \"````\", came \"`\"\n`````\n"),
            std::string::npos)
      << summary;
}

// The likely reason comes before the failures, which may be cut, and is
// never cut itself.
TEST(SummaryTest, LikelyReasonBeforeTheFailures) {
  // 60 failures exceed kMostShown, 50, so the Failed list is cut; the test checks that the reason
  // stays whole anyway.
  std::vector<std::string> lines = {"version x"};
  for (int i = 0; i < 60; ++i) {
    lines.push_back("FAIL case-" + std::to_string(i) + ": the release did not end within 10 s");
  }
  lines.push_back("note: games not started: 60 release that did not end");
  // The reason comes after every failure in the input, yet Summary must place it before them.
  lines.push_back(
      "likely reason: the game never came in 60 cases, and the kit runs from a network "
      "path (\\\\localhost\\D$\\): Windows' zone check");
  lines.push_back("0 passed, 60 failed, 0 skipped");
  const std::string summary = Summary(lines);
  // Everything before "Failed (60):" must be exactly the heading, the head and the reason, so the
  // reason is neither cut nor moved among the failures.
  EXPECT_EQ(summary.substr(0, summary.find("Failed (60):\n")),
            "### Check kit: 0 passed, 60 failed, 0 skipped\n"
            "\n"
            "```text\n"
            "version x\n"
            "```\n"
            "\n"
            "Likely reason:\n"
            "\n"
            "```text\n"
            "likely reason: the game never came in 60 cases, and the kit runs from a network path "
            "(\\\\localhost\\D$\\): Windows' zone check\n"
            "```\n"
            "\n");
  // The note still gets its own block after a cut failure list.
  EXPECT_NE(summary.find("Notes (1):\n\n```text\nnote: games not started: 60 release that did "
                         "not end\n```\n"),
            std::string::npos)
      << summary;
}

// The \\?\ question and the start-up figure are no pass or fail: each in a
// block of its own after the failures, never among them or in the head.
TEST(SummaryTest, QuestionsAndFiguresApartFromTheCases) {
  // The prefixes "question " and "figure " include a space, so these lines leave the head. They
  // sit before a note in the input.
  const std::vector<std::string> lines = {
      "tovaldrine check kit 0123",
      "FAIL map: exit code 2, expected 0",
      "question \\\\?\\ start: started as \"\\\\\\\\?\\\\C:\\\\k\\\\tovaldrine.exe\": exit code 3; "
      "no game came",
      "figure start-up: the release to the game's start: median 40.0 ms",
      "note: map: something",
      "0 passed, 1 failed, 0 skipped",
  };
  // Output order is head, Failed, Questions, Figures, Notes: questions and figures follow the
  // failures even though the input puts them between a failure and a note.
  EXPECT_EQ(Summary(lines),
            "### Check kit: 0 passed, 1 failed, 0 skipped\n"
            "\n"
            "```text\n"
            "tovaldrine check kit 0123\n"
            "```\n"
            "\n"
            "Failed (1):\n"
            "\n"
            "```text\n"
            "FAIL map: exit code 2, expected 0\n"
            "```\n"
            "\n"
            "Questions for Windows, not checks:\n"
            "\n"
            "```text\n"
            "question \\\\?\\ start: started as \"\\\\\\\\?\\\\C:\\\\k\\\\tovaldrine.exe\": exit "
            "code 3; no game came\n"
            "```\n"
            "\n"
            "Figures, not checks:\n"
            "\n"
            "```text\n"
            "figure start-up: the release to the game's start: median 40.0 ms\n"
            "```\n"
            "\n"
            "Notes (1):\n"
            "\n"
            "```text\n"
            "note: map: something\n"
            "```\n");
}

TEST(SummaryTest, LongListsCutToFifty) {
  std::vector<std::string> lines = {"version x"};
  // Case numbers run from 0, so case-49 is the fiftieth failure and the last one shown.
  for (int i = 0; i < 60; ++i) lines.push_back("FAIL case-" + std::to_string(i) + ": wrong");
  lines.push_back("0 passed, 60 failed, 0 skipped");
  const std::string summary = Summary(lines);
  EXPECT_NE(summary.find("Failed (60):\n"), std::string::npos);
  // The closing fence right after case-49 shows that the cut falls at exactly 50 lines.
  EXPECT_NE(summary.find("FAIL case-49: wrong\n```\n"), std::string::npos);
  // No shown line contains "case-50", so its absence shows that nothing past the fiftieth is
  // shown.
  EXPECT_EQ(summary.find("case-50"), std::string::npos);
  EXPECT_NE(summary.find("The first 50 only; results.txt holds them all.\n"), std::string::npos);
}

}  // namespace
