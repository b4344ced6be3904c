// What results.txt says of games that never started, and when it names
// Windows' zone check as the likely reason.
#include "kit/unstarted.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(LostStartsTest, ByKindInAFixedOrder) {
  EXPECT_EQ(LostStarts({{Lost::kReleaseDidNotEnd, 3},
                        {Lost::kReleaseNotStarted, 1},
                        {Lost::kGameNeverCame, 2},
                        {Lost::kShellReportedFailure, 4}}),
            "4 reported failed by the shell (exit code not 0), 2 reported started (exit code 0) "
            "that never came, 1 release not started, 3 release that did not end");
  EXPECT_EQ(LostStarts({{Lost::kGameNeverCame, 1}}),
            "1 reported started (exit code 0) that never came");
  EXPECT_EQ(LostStarts({}), "");
}

TEST(LikelyReasonTest, ZoneCheckOnlyForGamesHeldOnANetworkPath) {
  const std::string share = "\\\\\\\\localhost\\\\D$\\\\";  // as Shown() gives \\localhost\D$
  const std::string zone =
      "): Windows' zone check may take a program there for one from the Internet and hold its "
      "start behind an \"Open File - Security Warning\" that nobody answers. To tell, run the kit "
      "from a local folder, or add the server to the Local intranet zone";
  struct {
    std::map<Lost, int> failed;
    std::string networkRoot;
    std::string reason;
  } const cases[] = {
      // The release held until the kit ended it, or ended and no game came.
      {{{Lost::kReleaseDidNotEnd, 10}},
       share,
       "likely reason: the game never came in 10 cases, and the kit runs from a network path (" +
           share + zone},
      {{{Lost::kGameNeverCame, 1}, {Lost::kShellReportedFailure, 2}},
       "Z:\\\\",
       "likely reason: the game never came in 1 case, and the kit runs from a network path "
       "(Z:\\\\" +
           zone},
      {{{Lost::kReleaseDidNotEnd, 2}, {Lost::kGameNeverCame, 3}},
       share,
       "likely reason: the game never came in 5 cases, and the kit runs from a network path (" +
           share + zone},
      // On a local folder the zone check asks nothing.
      {{{Lost::kReleaseDidNotEnd, 10}}, "", ""},
      // Refused by the shell, or the release not started at all: another reason.
      {{{Lost::kShellReportedFailure, 3}, {Lost::kReleaseNotStarted, 1}}, share, ""},
      // Every case passed, if at a second try.
      {{}, share, ""},
      {{{Lost::kGameNeverCame, 0}}, share, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LikelyReason(c.failed, c.networkRoot), c.reason);
  }
}

}  // namespace
