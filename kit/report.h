// What the check kit says, and how: one line per failure or note, to the
// console and to results.txt alike, with bytes that a text line cannot hold
// shown escaped.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "kit/shown.h"

struct Report {
  std::ofstream file;
  // Every line so far, for summary.md.
  std::vector<std::string> lines;
  void Line(const std::string& line);
};
