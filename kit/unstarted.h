// Games that never started: how each start was lost, counted for the note at
// the end of results.txt, and the likely reason when the kit can name one.
// Plain values, so that what is said is tested on any host.
#pragma once

#include <map>
#include <string>

// How a case that should have started the game can have started nothing.
enum class Lost {
  kNone,
  kReleaseNotStarted,     // CreateProcessW failed
  kReleaseDidNotEnd,      // within the time allowed
  kShellReportedFailure,  // the release ended with an exit code other than 0
  kGameNeverCame,         // the release ended with 0, and no game came
};

// "2 release not started, 1 release that did not end", by kind.
std::string LostStarts(const std::map<Lost, int>& lost);

// The "likely reason:" line for the cases that failed with their starts lost
// as `failed` counts them, or "" when there is none to give. `networkRoot` is
// the kit folder's root as results.txt shows it when that is on a network,
// else empty: there, Windows' zone check may hold a game's start behind a
// prompt that nobody answers, so that the release does not end, or ends with
// 0 and no game comes.
std::string LikelyReason(const std::map<Lost, int>& failed, const std::string& networkRoot);
