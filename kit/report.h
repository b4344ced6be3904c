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

// The Windows version, the machine (machine.h) and, under Wine, Wine's
// version, for the head of the results.
std::string WindowsVersion();
// Windows' build number (26100 for Server 2025), 0 when Windows does not say.
unsigned long WindowsBuild();
bool UnderWine();

// Started by a double-click, the console closes with the program; keep it
// open until the reader is done. Not when another program started the kit.
void WaitIfOwnConsole();
