// Which Windows the kit runs on, for the head of the results.
#pragma once

#include <string>

// The Windows version, the machine (machine.h) and, under Wine, Wine's
// version.
std::string WindowsVersion();
// Windows' build number (26100 for Server 2025), 0 when Windows does not say.
unsigned long WindowsBuild();
bool UnderWine();
