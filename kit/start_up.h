// The start-up figure: how long the release takes from its start to the
// stand-in game's (the game records when it began), against hl.exe started
// directly with CreateProcessW, over a few dozen starts of each, alternated so
// that both meet the machine alike. A figure, never a check: one line of
// results.txt, "figure start-up: ..." (start_up_figure.h).
#pragma once

#include <string>

#include "kit/try_case.h"

// The name that chooses it: check.exe --apart start-up.
extern const char kStartUpName[];

// Starts each `starts` times in a folder of its own in the scratch folder.
std::string StartUpFigure(Kit* kit, int starts);
