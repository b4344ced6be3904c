#include "tests/check/start_up_figure.h"

#include <algorithm>
#include <cstdio>

namespace {

double Quantile(const std::vector<double>& sorted, double p) {
  const double at = p * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(at);
  if (below + 1 >= sorted.size()) return sorted[below];
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

std::string Number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Described(const std::string& what, const Spread& spread) {
  if (spread.count == 0) return what + ": no start brought the game";
  return what + ": median " + Number("%.1f", spread.median) + " ms, middle half " +
         Number("%.1f", spread.lower) + " to " + Number("%.1f", spread.upper) + " ms";
}

}  // namespace

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  spread.count = values.size();
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  spread.median = Quantile(values, 0.5);
  spread.lower = Quantile(values, 0.25);
  spread.upper = Quantile(values, 0.75);
  return spread;
}

std::string StartUpLine(const std::vector<double>& release, const std::vector<double>& direct,
                        int starts) {
  const Spread through = SpreadOf(release), alone = SpreadOf(direct);
  std::string line = "figure start-up: " + Described("the release to the game's start", through) +
                     "; " + Described("hl.exe by CreateProcessW", alone) + "; ";
  if (through.count && alone.count && alone.median > 0) {
    line += "ratio of the medians " + Number("%.2f", through.median / alone.median) + "; ";
  } else {
    line += "no ratio; ";
  }
  line += std::to_string(starts) + " starts of each, alternated, after one of each not counted";
  const std::size_t asked = starts > 0 ? static_cast<std::size_t>(starts) : 0;
  if (through.count < asked || alone.count < asked) {
    line += "; no game came in time for " + std::to_string(asked - through.count) +
            " of the release's starts and " + std::to_string(asked - alone.count) +
            " of hl.exe's, not counted";
  }
  return line;
}
