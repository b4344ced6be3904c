// How this machine names a folder, for judging the game's working directory:
// apart from the judgement so that the host tests put a stand-in in their
// place (stand_in_names.h); on Windows, folder_names_windows.cpp. Paths are
// UTF-8.
#pragma once

#include <string>

// The path with its short names (GAMEFO~1) made long, as GetLongPathNameW
// makes them; the path as it is when that fails.
std::string LongName(const std::string& path);

// Whether two names are one to the file system, whatever the case of their
// letters.
bool SameIgnoringCase(const std::string& a, const std::string& b);
