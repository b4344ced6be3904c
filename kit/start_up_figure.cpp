#include "kit/start_up_figure.h"

#include <algorithm>
#include <cstdio>

namespace {

// At most this much chance on each side that the median lies outside.
constexpr double kTail = 0.025;

std::string Number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Described(const std::string& what, const Spread& spread) {
  if (spread.count == 0) return what + ": no start brought the game";
  std::string said = what + ": median " + Number("%.1f", spread.median) + " ms, ";
  if (!spread.interval) return said + "too few starts for a 95% interval";
  return said + "95% interval " + Number("%.1f", spread.low) + " to " +
         Number("%.1f", spread.high) + " ms";
}

}  // namespace

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  const std::size_t n = values.size();
  spread.count = n;
  if (n == 0) return spread;
  std::sort(values.begin(), values.end());
  spread.median = (values[(n - 1) / 2] + values[n / 2]) / 2;
  // The median lies below the j-th smallest value (1-based) when fewer than
  // j values fall below it: Binomial(n, 1/2) below j. The widest j whose
  // chance stays within kTail gives [j-th smallest, j-th largest].
  double term = 1;  // the chance of exactly i below, from i = 0
  for (std::size_t i = 0; i < n; ++i) term /= 2;
  double below = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < n / 2; ++i) {
    below += term;
    if (below > kTail) break;
    j = i + 1;
    term = term * static_cast<double>(n - i) / static_cast<double>(i + 1);
  }
  if (j > 0) {
    spread.interval = true;
    spread.low = values[j - 1];
    spread.high = values[n - j];
  }
  return spread;
}

std::string StartUpLine(const std::vector<double>& release, const std::vector<double>& direct,
                        int starts) {
  const Spread through = SpreadOf(release), alone = SpreadOf(direct);
  std::string line = "figure start-up: " + Described("the release to the game's start", through) +
                     "; " + Described("hl.exe by CreateProcessW", alone) + "; ";
  if (through.count && alone.count) {
    line += "the launcher adds " + Number("%.1f", through.median - alone.median) +
            " ms, the difference of the medians; ";
    // The stand-in game starts in a few ms, so the ratio is mostly its own;
    // a real game's long start brings it near 1.
    if (alone.median > 0) {
      line += "ratio of the medians " + Number("%.2f", through.median / alone.median) +
              ", against a tiny stand-in game; ";
    }
  } else {
    line += "no difference; ";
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
