// Judging what came of one case, apart from trying it (try_case.h): plain
// values, so that every verdict is tested on any host against a record that
// earns it.
#pragma once

#include <string>
#include <vector>

#include "kit/cases.h"
#include "kit/record.h"
#include "kit/unstarted.h"

struct Outcome {
  std::vector<std::string> problems;
  // What results.txt should say of a case even when it passed.
  std::vector<std::string> notes;
  // How a game that should have started did not (unstarted.h).
  Lost lost = Lost::kNone;
};

// What came of starting the release for one case.
struct Came {
  // False: the release was still running after launcherWaitSeconds, and was
  // ended; its exit code then says nothing.
  bool ended = true;
  unsigned long exitCode = 0;
  // The game's record of this case from its folder; not found when none came.
  Record game;
  // The decoys' records: the one in the folder the release was started from,
  // the one on the PATH.
  Record decoy, onPath;
  // The ANSI code page the kit runs in, in decimal.
  std::string codePage;
  unsigned long launcherWaitSeconds = 0, gameWaitSeconds = 0;
};

// The problems and notes of a case whose game folder is `gameFolder` (UTF-8,
// ending in a backslash), from what came. No problems: it passed.
Outcome JudgeCase(const Case& c, const std::string& gameFolder, const Came& came);

// Whether a working directory as Windows wrote it is `folder`: the case of
// its letters, short names, a separator at its end and the \\?\ spelling
// aside.
bool SameFolder(const std::string& came, const std::string& folder);
