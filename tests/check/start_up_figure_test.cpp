// The start-up figure from known times: a figure in words, never a check.
#include "tests/check/start_up_figure.h"

#include <gtest/gtest.h>

namespace {

TEST(SpreadOfTest, MedianAndMiddleHalf) {
  const Spread odd = SpreadOf({5, 1, 4, 2, 3});
  EXPECT_EQ(odd.count, 5u);
  EXPECT_DOUBLE_EQ(odd.median, 3);
  EXPECT_DOUBLE_EQ(odd.lower, 2);
  EXPECT_DOUBLE_EQ(odd.upper, 4);
  const Spread even = SpreadOf({20, 10});
  EXPECT_DOUBLE_EQ(even.median, 15);
  EXPECT_DOUBLE_EQ(even.lower, 12.5);
  EXPECT_DOUBLE_EQ(even.upper, 17.5);
  const Spread one = SpreadOf({7});
  EXPECT_DOUBLE_EQ(one.median, 7);
  EXPECT_DOUBLE_EQ(one.lower, 7);
  EXPECT_DOUBLE_EQ(one.upper, 7);
  EXPECT_EQ(SpreadOf({}).count, 0u);
}

TEST(StartUpLineTest, EachKindOfRun) {
  struct {
    std::vector<double> release, direct;
    int starts;
    const char* line;
  } const cases[] = {
      {{40, 52, 44, 60},
       {8, 12, 10, 20},
       4,
       "figure start-up: the release to the game's start: median 48.0 ms, middle half 43.0 to "
       "54.0 ms; hl.exe by CreateProcessW: median 11.0 ms, middle half 9.5 to 14.0 ms; ratio of "
       "the medians 4.36; 4 starts of each, alternated, after one of each not counted"},
      // Starts that brought no game are counted out, and said.
      {{40, 50},
       {10, 12, 11},
       3,
       "figure start-up: the release to the game's start: median 45.0 ms, middle half 42.5 to "
       "47.5 ms; hl.exe by CreateProcessW: median 11.0 ms, middle half 10.5 to 11.5 ms; ratio of "
       "the medians 4.09; 3 starts of each, alternated, after one of each not counted; no game "
       "came in time for 1 of the release's starts and 0 of hl.exe's, not counted"},
      {{},
       {10},
       1,
       "figure start-up: the release to the game's start: no start brought the game; hl.exe by "
       "CreateProcessW: median 10.0 ms, middle half 10.0 to 10.0 ms; no ratio; 1 starts of each, "
       "alternated, after one of each not counted; no game came in time for 1 of the release's "
       "starts and 0 of hl.exe's, not counted"},
  };
  for (const auto& c : cases) EXPECT_EQ(StartUpLine(c.release, c.direct, c.starts), c.line);
}

}  // namespace
