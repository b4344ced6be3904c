/*
 * Prints each line, flushed, to console and file, then keeps it.
 */
#include "kit/report.h"

#include <cstdio>

void Report::Line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  file << line << "\r\n" << std::flush;
  lines.push_back(line);
}
