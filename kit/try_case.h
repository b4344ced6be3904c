// Trying one case of the check kit, judged by judge_case.h: a scratch
// game folder with a copy of the release (and of the stand-in game, unless the
// case says otherwise), the release started with the case's exact command
// line from another folder, and what the release and the game then did.
#pragma once

#include <string>
#include <vector>

#include "kit/cases.h"
#include "kit/judge_case.h"

// Where the kit stands and where it works; folders end in a backslash.
struct Kit {
  std::wstring release;  // the release and the stand-in game the kit carries
  std::wstring game;
  // check.exe.manifest, copied beside each release and game the kit makes, so
  // that they read the code page it asks for as the kit does; "" when none.
  std::wstring manifest;
  std::wstring scratch;
  // The folder cases start the release from, and a folder on the PATH it
  // inherits: each holds a decoy hl.exe, which must never start.
  std::wstring decoy;
  std::wstring onPath;
  // Case folders not removed yet: a game that has just written its record may
  // still be running from its folder for a moment.
  std::vector<std::wstring> leftovers;
};

Outcome TryCase(const Case& c, Kit* kit);

// Removes the case folders that can be removed now, without waiting.
void RemoveLeftovers(Kit* kit);
