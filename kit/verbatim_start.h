// A question for Windows, not a check: what becomes of the release started
// by the \\?\ spelling of its own path (\\?\UNC\ on a share). Windows tells
// the release that path, so the folder it makes the working directory and the
// hl.exe it asks the shell to open keep the prefix; what SetCurrentDirectoryW
// and the shell then do, Windows does not document. The answer is one line of
// results.txt, "question \\?\ start: ...": the exit code, whether the game
// started, in which folder and by what name, and whether a question of the
// zone check held the start (verbatim_start_words.h); summary.md shows it
// apart from the cases.
#pragma once

#include <string>

#include "kit/try_case.h"

// The name that chooses it: check.exe --apart verbatim-start.
extern const char kVerbatimStartName[];

// `onNetwork`: the kit's folder is on a network path.
std::string VerbatimStartQuestion(Kit* kit, bool onNetwork);
