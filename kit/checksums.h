// The kit's files against its SHA256SUMS, with Windows' own SHA-256 (bcrypt),
// so that a kit changed on its way runs nothing.
#pragma once

#include <string>

#include "kit/report.h"

// Lowercase hex, or "(no SHA-256 here)".
std::string Sha256(const std::string& bytes);

// Checks every file `sums` lists in `folder`. False, after reporting each
// mismatch, when one differs or is missing, none is listed, or a file the kit
// runs with is not listed (sums.h).
bool FilesMatch(const std::wstring& folder, const std::string& sums, Report* report);
