#include "kit/summary.h"

#include <algorithm>

namespace {

// Failures or notes shown, each; a run where everything fails would otherwise
// make a page nobody reads.
constexpr std::size_t kMostShown = 50;

bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

// The lines in a fence longer than any run of backticks in them.
std::string Fenced(const std::vector<std::string>& lines) {
  std::size_t longest = 0;
  for (const std::string& line : lines) {
    std::size_t run = 0;
    for (char c : line) {
      run = c == '`' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  std::string text = fence + "text\n";
  for (const std::string& line : lines) text += line + "\n";
  return text + fence + "\n";
}

std::string Listed(const std::string& what, const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  std::string text = "\n" + what + " (" + std::to_string(lines.size()) + "):\n\n";
  if (lines.size() <= kMostShown) return text + Fenced(lines);
  return text + Fenced(std::vector<std::string>(lines.begin(), lines.begin() + kMostShown)) +
         "\nThe first " + std::to_string(kMostShown) + " only; results.txt holds them all.\n";
}

}  // namespace

std::string Summary(const std::vector<std::string>& lines) {
  if (lines.empty()) return "### Check kit: no results\n";
  std::vector<std::string> head, reasons, failures, notes, questions, figures;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (StartsWith(lines[i], "question ")) {
      questions.push_back(lines[i]);
    } else if (StartsWith(lines[i], "figure ")) {
      figures.push_back(lines[i]);
    } else if (StartsWith(lines[i], "likely reason:")) {
      reasons.push_back(lines[i]);
    } else if (StartsWith(lines[i], "FAIL")) {
      failures.push_back(lines[i]);
    } else if (StartsWith(lines[i], "note:")) {
      notes.push_back(lines[i]);
    } else {
      head.push_back(lines[i]);
    }
  }
  // The reason comes before the failures it explains, which may be cut.
  const std::string reason = reasons.empty() ? "" : "\nLikely reason:\n\n" + Fenced(reasons);
  // Apart from the cases: answers that are no pass or fail.
  const std::string asked =
      (questions.empty() ? "" : "\nQuestions for Windows, not checks:\n\n" + Fenced(questions)) +
      (figures.empty() ? "" : "\nFigures, not checks:\n\n" + Fenced(figures));
  return "### Check kit: " + lines.back() + "\n\n" + Fenced(head) + reason +
         Listed("Failed", failures) + asked + Listed("Notes", notes);
}
