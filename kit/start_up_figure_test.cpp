// The start-up figure from known times: a figure in words, never a check.
#include "kit/start_up_figure.h"

#include <gtest/gtest.h>

namespace {

TEST(SpreadOfTest, MedianAndItsIntervalFromTheOrderStatistics) {
  struct {
    std::vector<double> values;
    double median;
    bool interval;
    double low, high;
  } const cases[] = {
      // Five values cannot give 95%: all five miss the median 1 time in 16.
      {{5, 1, 4, 2, 3}, 3, false, 0, 0},
      // Six can: the smallest and the largest, 1 time in 32 wrong.
      {{6, 1, 5, 2, 4, 3}, 3.5, true, 1, 6},
      {{10, 1, 9, 2, 8, 3, 7, 4, 6, 5}, 5.5, true, 2, 9},
      // 30 starts, as the kit takes: the 10th smallest to the 10th largest.
      {{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
       15.5,
       true,
       10,
       21},
      {{20, 10}, 15, false, 0, 0},
      {{7}, 7, false, 0, 0},
  };
  for (const auto& c : cases) {
    const Spread spread = SpreadOf(c.values);
    EXPECT_EQ(spread.count, c.values.size());
    EXPECT_DOUBLE_EQ(spread.median, c.median);
    EXPECT_EQ(spread.interval, c.interval) << c.values.size() << " values";
    EXPECT_DOUBLE_EQ(spread.low, c.low);
    EXPECT_DOUBLE_EQ(spread.high, c.high);
  }
  EXPECT_EQ(SpreadOf({}).count, 0u);
  EXPECT_FALSE(SpreadOf({}).interval);
}

TEST(StartUpLineTest, EachKindOfRun) {
  struct {
    std::vector<double> release, direct;
    int starts;
    const char* line;
  } const cases[] = {
      {{40, 52, 44, 60, 48, 50},
       {8, 12, 10, 20, 9, 11},
       6,
       "figure start-up: the release to the game's start: median 49.0 ms, 95% interval 40.0 to "
       "60.0 ms; hl.exe by CreateProcessW: median 10.5 ms, 95% interval 8.0 to 20.0 ms; the "
       "launcher adds 38.5 ms, the difference of the medians; ratio of the medians 4.67, against "
       "a tiny stand-in game; 6 starts of each, alternated, after one of each not counted"},
      // Starts that brought no game are counted out, and said.
      {{40, 50},
       {10, 12, 11},
       3,
       "figure start-up: the release to the game's start: median 45.0 ms, too few starts for a "
       "95% interval; hl.exe by CreateProcessW: median 11.0 ms, too few starts for a 95% "
       "interval; the launcher adds 34.0 ms, the difference of the medians; ratio of the medians "
       "4.09, against a tiny stand-in game; 3 starts of each, alternated, after one of each not "
       "counted; no game came in time for 1 of the release's starts and 0 of hl.exe's, not "
       "counted"},
      {{},
       {10},
       1,
       "figure start-up: the release to the game's start: no start brought the game; hl.exe by "
       "CreateProcessW: median 10.0 ms, too few starts for a 95% interval; no difference; 1 "
       "starts of each, alternated, after one of each not counted; no game came in time for 1 of "
       "the release's starts and 0 of hl.exe's, not counted"},
  };
  for (const auto& c : cases) EXPECT_EQ(StartUpLine(c.release, c.direct, c.starts), c.line);
}

}  // namespace
