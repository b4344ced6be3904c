// Paths and files for the check kit. The kit, its cases and the folders it
// makes may be named in any script, so every path is UTF-16 and goes through
// Windows' wide calls; folders end in a backslash.
#pragma once

#include <windows.h>

#include <string>

#include "kit/wide.h"

std::wstring WideFromUtf8(const std::string& utf8);
// Through the ANSI code page, as CreateProcessA converts its command line.
std::wstring WideAsCreateProcessA(const std::string& bytes);

// The same file or folder, whatever the case of its letters or short names.
bool SamePath(const std::wstring& a, const std::wstring& b);

bool ReadFileBytes(const std::wstring& path, std::string* bytes);
// Removes a folder and all in it, trying again for as long as `patienceMs`
// while something in it is still in use.
bool RemoveTree(const std::wstring& folder, DWORD patienceMs);
