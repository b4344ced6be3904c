// The start-up figure in words, apart from the starts (start_up.h), so that
// the host tests hold it to known times: the median and the middle half of
// each kind of start, and the ratio of the medians.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Spread {
  std::size_t count = 0;
  double median = 0, lower = 0, upper = 0;  // upper and lower quartiles
};

// Quantiles interpolated between the sorted values.
Spread SpreadOf(std::vector<double> values);

// The line of results.txt, "figure start-up: ...", for the times in ms of the
// starts through the release and of hl.exe started directly, of `starts`
// asked for each.
std::string StartUpLine(const std::vector<double>& release, const std::vector<double>& direct,
                        int starts);
