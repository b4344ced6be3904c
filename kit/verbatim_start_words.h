// The close of the \\?\ question's answer (verbatim_start.h), in words apart
// from the start, so that the host tests hold it: whether a question of
// Windows' zone check held the start. The shell asks its zone check of the
// path it opens, and may put a spelling such as \\?\UNC\server\... in
// another zone than \\server\...; a held start then answers how Windows zones
// that spelling, not what the launcher does with it.
#pragma once

#include <string>

// How the start by the \\?\ path ended.
struct VerbatimEnd {
  bool ended = false;          // the release ended within the time allowed
  unsigned long exitCode = 0;  // its exit code, when it ended
  bool gameCame = false;       // the game, or a decoy of it, started
};

// "not held by a zone question", or what held it and how to read that.
// `onNetwork`: the kit's folder is on a network path, where the zone check
// asks most.
std::string VerbatimHeld(const VerbatimEnd& end, bool onNetwork);
