// summary.md, which the kit writes beside results.txt: the same run in
// Markdown, for a page such as a CI job's summary. Its heading is the counts
// (results.txt's last line); then the head of results.txt, the likely reason
// for the failures when the kit names one, the failures, the questions for
// Windows and the figures (apart from the cases) and the notes, each
// block in a code fence so that nothing in a line is read as Markdown. Long
// lists are cut, never the reason; results.txt keeps every line.
#pragma once

#include <string>
#include <vector>

// The Markdown for the lines of results.txt, in their order.
std::string Summary(const std::vector<std::string>& lines);
