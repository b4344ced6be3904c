/*
 * Windows' answers to the folder-name questions: each function converts its UTF-8 input to UTF-16,
 * asks the wide call, and where needed converts the answer back.
 */
#include <windows.h>

#include "kit/files.h"
#include "kit/folder_names.h"

std::string LongName(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetLongPathNameW(wide.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
  // Zero means failure and a length at the buffer's size means no fit; in both cases the UTF-8
  // path comes back unchanged.
  return length && length < buffer.size() ? Utf8(buffer.substr(0, length)) : path;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  const std::wstring wideA = WideFromUtf8(a), wideB = WideFromUtf8(b);
  // Ordinal, as the file system compares names: no locale's rules.
  return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}
