/*
 * Renders bytes as printable ASCII, and for long strings shows only a window around the first byte
 * where expected and came differ.
 */
#include "kit/shown.h"

#include <algorithm>
#include <cstdio>

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char escaped[5];
      // Five chars hold "\x", two hex digits and the terminator.
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  return shown;
}

std::string Difference(const std::string& expected, const std::string& came) {
  constexpr std::size_t kShort = 100, kBefore = 16, kWindow = 48;
  // When both strings are 100 bytes or less, they are shown whole.
  if (expected.size() <= kShort && came.size() <= kShort) {
    return "expected \"" + Shown(expected) + "\", came \"" + Shown(came) + "\"";
  }
  std::size_t at = 0;
  while (at < expected.size() && at < came.size() && expected[at] == came[at]) ++at;
  // A first difference at byte 40 gives from 24, so bytes 24 to 71 are shown behind "..."; at byte
  // 10, from is 0.
  const std::size_t from = at > kBefore ? at - kBefore : 0;
  auto window = [&](const std::string& s) {
    return "\"" + (from ? std::string("...") : "") +
           Shown(s.substr(std::min(from, s.size()), kWindow)) +
           (from + kWindow < s.size() ? "..." : "") + "\" (" + std::to_string(s.size()) + " bytes)";
  };
  return "differs from byte " + std::to_string(at) + ": expected " + window(expected) + ", came " +
         window(came);
}
