// Whether the \\?\ question's start was held by a zone question, in words.
#include "kit/verbatim_start_words.h"

#include <gtest/gtest.h>

namespace {

TEST(VerbatimHeldTest, EachEnd) {
  const std::string zone =
      ", as when the shell waits on an \"Open File - Security Warning\" that nobody answers; an "
      "answer about how Windows zones the \\\\?\\ spelling, not about the launcher";
  const std::string network =
      " (the zone given to the server's name may not cover its \\\\?\\UNC\\ spelling)";
  struct {
    VerbatimEnd end;
    bool onNetwork;
    std::string words;
  } const cases[] = {
      {{true, 0, true}, true, "not held by a zone question"},
      {{true, 2, false},
       true,
       "not held by a zone question: the release ended with exit code 2, the launcher's answer"},
      {{false, 0, false},
       true,
       "likely held by a zone question: the release did not end" + zone + network},
      {{false, 0, false}, false, "likely held by a zone question: the release did not end" + zone},
      {{true, 0, false},
       true,
       "likely held by a zone question: the release ended with 0 and no game came" + zone +
           network},
      // A game that came late, after the release was ended, was not held.
      {{false, 0, true}, false, "not held by a zone question"},
  };
  for (const auto& c : cases) EXPECT_EQ(VerbatimHeld(c.end, c.onNetwork), c.words);
}

}  // namespace
