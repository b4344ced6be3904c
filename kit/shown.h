// Bytes as the kit's lines show them, and what was expected beside what came.
// Plain strings, so that the judgement's words are tested on any host.
#pragma once

#include <string>

// Bytes as a line of ASCII: printable characters kept, the rest \xNN, the
// backslash doubled.
std::string Shown(const std::string& bytes);

// "expected X, came Y"; around the first difference only, when long.
std::string Difference(const std::string& expected, const std::string& came);
