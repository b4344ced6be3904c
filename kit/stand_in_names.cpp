/*
 * Keeps a process-wide table of short-to-long path prefixes for the host tests. LongName rewrites
 * a path whose leading segments match one, compared without ASCII case.
 */
#include "kit/stand_in_names.h"

#include <map>

#include "kit/folder_names.h"

namespace {

// The function-local static is built on first use.
std::map<std::string, std::string>& ShortNames() {
  static std::map<std::string, std::string> names;
  return names;
}

// Only a to z are folded, so any other byte must match exactly.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

namespace standin {

void ResetNames() { ShortNames().clear(); }

void AddShortName(const std::string& shortPath, const std::string& longPath) {
  ShortNames()[shortPath] = longPath;
}

}  // namespace standin

std::string LongName(const std::string& path) {
  for (const auto& [shortPath, longPath] : ShortNames()) {
    // Matches whole segments only. With C:\KIT~1 mapped to C:\kit long, c:\kit~1\game becomes
    // C:\kit long\game, but C:\KIT~10 is left. The first match in map key order wins.
    if (SameIgnoringCase(path.substr(0, shortPath.size()), shortPath) &&
        (path.size() == shortPath.size() || path[shortPath.size()] == '\\')) {
      return longPath + path.substr(shortPath.size());
    }
  }
  return path;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}
