/*
 * The Windows forms of the two folder calls: a failed GetFileAttributesW reads as nothing there,
 * and CreateDirectoryW's failure code goes back through `error`.
 */
#include <windows.h>

#include "kit/folder_calls.h"

Found WhatIsAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Found::kNothing;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? Found::kFolder : Found::kFile;
}

bool MakeOneFolder(const std::wstring& path, unsigned long* error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  *error = GetLastError();
  return false;
}
