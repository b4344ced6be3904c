#include "kit/sums.h"

#include <sstream>

namespace {

// What check.exe starts or reads to judge the release: a kit without one of
// them listed could run a file nobody checked.
const char* const kNeeded[] = {"tovaldrine.exe", "hl.exe", "check.exe", "cases.txt"};
constexpr std::size_t kDigest = 64;

// Windows finds a file whatever the case of its name's letters.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::vector<Listed> ReadSums(const std::string& sums) {
  std::vector<Listed> listed;
  std::istringstream lines(sums);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    Listed entry;
    entry.digest = line.substr(0, kDigest);
    entry.name = line.size() > kDigest + 2 ? line.substr(kDigest + 2) : "";
    listed.push_back(entry);
  }
  return listed;
}

std::vector<std::string> Unlisted(const std::vector<Listed>& listed) {
  std::vector<std::string> unlisted;
  for (const char* needed : kNeeded) {
    bool found = false;
    for (const Listed& entry : listed) found = found || SameName(entry.name, needed);
    if (!found) unlisted.push_back(needed);
  }
  return unlisted;
}
