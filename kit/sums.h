// The kit's SHA256SUMS as check.exe reads it, apart from the hashing
// (checksums.h): plain strings, so that what it refuses is tested on any
// host.
#pragma once

#include <string>
#include <vector>

struct Listed {
  std::string digest;  // lowercase hex, as sha256sum writes it
  std::string name;    // the file's path in the kit, / or \ between folders
};

// Each line "DIGEST  NAME" (or "DIGEST *NAME", sha256sum's binary mark),
// blank lines skipped; a line too short for a digest and a name is listed
// with no name, so that it fails as missing.
std::vector<Listed> ReadSums(const std::string& sums);

// The files check.exe runs with that the list leaves out, in its order:
// tovaldrine.exe, hl.exe, check.exe, cases.txt, whatever the case of their
// letters. A file beside them that the
// kit never reads (desktop.ini, a note of the team's) is no concern of it.
std::vector<std::string> Unlisted(const std::vector<Listed>& listed);
