// A stand-in for folder_names.h, for the host tests: short names that stand
// for long ones, as the tests declare them, and letters compared without
// their case in ASCII, which the tests' paths keep to.
#pragma once

#include <string>

namespace standin {

// Forgets every short name.
void ResetNames();
// `shortPath` names the folder `longPath`; LongName makes the one the other,
// and any path below it alike.
void AddShortName(const std::string& shortPath, const std::string& longPath);

}  // namespace standin
