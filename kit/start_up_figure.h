// The start-up figure in words, apart from the starts (start_up.h), so that
// the host tests hold it to known times: the median of each kind of start
// with its 95% interval, what the launcher adds (the difference of the
// medians), and their ratio.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Spread {
  std::size_t count = 0;
  double median = 0;
  // The 95% interval of the median, from the order statistics of the
  // values: no assumption about how start times spread. None for fewer
  // than 6 values, which cannot give one.
  bool interval = false;
  double low = 0, high = 0;
};

// The median interpolated between the two middle values.
Spread SpreadOf(std::vector<double> values);

// The line of results.txt, "figure start-up: ...", for the times in ms of the
// starts through the release and of hl.exe started directly, of `starts`
// asked for each.
std::string StartUpLine(const std::vector<double>& release, const std::vector<double>& direct,
                        int starts);
