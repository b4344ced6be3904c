// The two file calls with which MakeFolders makes a path's folders, apart
// from it so that the host tests put a stand-in in their place
// (stand_in_folders.h); on Windows, folder_calls_windows.cpp.
#pragma once

#include <string>

enum class Found { kNothing, kFolder, kFile };

// What GetFileAttributesW finds at `path`; nothing when it fails.
Found WhatIsAt(const std::wstring& path);

// CreateDirectoryW. False, with GetLastError's code in `error`, when it fails.
bool MakeOneFolder(const std::wstring& path, unsigned long* error);
