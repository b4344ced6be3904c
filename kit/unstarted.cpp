/*
 * Turns counts of lost starts, keyed by Lost, into words for the kit's report lines. LostStarts
 * names each kind with a nonzero count, in a fixed order. LikelyReason points to Windows' zone
 * check, but only when the kit runs from a network root and cases failed in the two ways a held
 * prompt shows. Each returns an empty string when there is nothing to say.
 */
#include "kit/unstarted.h"

#include <utility>

std::string LostStarts(const std::map<Lost, int>& lost) {
  // The array, not the map, sets the order of the parts. For example, {kGameNeverCame: 2,
  // kReleaseNotStarted: 1} gives "2 reported started (exit code 0) that never came, 1 release not
  // started".
  const std::pair<Lost, const char*> kinds[] = {
      {Lost::kShellReportedFailure, "reported failed by the shell (exit code not 0)"},
      {Lost::kGameNeverCame, "reported started (exit code 0) that never came"},
      {Lost::kReleaseNotStarted, "release not started"},
      {Lost::kReleaseDidNotEnd, "release that did not end"},
  };
  std::string said;
  for (const auto& kind : kinds) {
    const auto found = lost.find(kind.first);
    if (found == lost.end() || found->second == 0) continue;
    said += (said.empty() ? "" : ", ") + std::to_string(found->second) + " " + kind.second;
  }
  return said;
}

std::string LikelyReason(const std::map<Lost, int>& failed, const std::string& networkRoot) {
  if (networkRoot.empty()) return "";
  int held = 0;
  // Only a release that did not end or a game that never came count. For example, 3 and 2 give "5
  // cases"; other kinds alone give an empty string.
  for (const Lost kind : {Lost::kReleaseDidNotEnd, Lost::kGameNeverCame}) {
    const auto found = failed.find(kind);
    if (found != failed.end()) held += found->second;
  }
  if (held == 0) return "";
  // A prompt that nobody answers holds the release in ShellExecuteW, or dies
  // with it; the shell's refusals and failed process starts are not its sign.
  return "likely reason: the game never came in " + std::to_string(held) +
         (held == 1 ? " case" : " cases") + ", and the kit runs from a network path (" +
         networkRoot +
         "): Windows' zone check may take a program there for one from the Internet and hold "
         "its start behind an \"Open File - Security Warning\" that nobody answers. To tell, run "
         "the kit from a local folder, or add the server to the Local intranet zone";
}
