#include "kit/make_folders.h"

#include "kit/folder_calls.h"
#include "kit/path_root.h"

namespace {

constexpr unsigned long kAlreadyExists = 183;  // ERROR_ALREADY_EXISTS
constexpr unsigned long kBadPathname = 161;    // ERROR_BAD_PATHNAME

}  // namespace

bool MakeFolders(const std::wstring& folder, unsigned long* error) {
  const std::size_t root = RootLength(folder);
  if (root == 0) {
    *error = kBadPathname;
    return false;
  }
  // Each folder after the root in turn, from the first. A server name alone
  // is no folder on Windows, so the walk must not begin before the share.
  for (std::size_t end = root; end < folder.size(); ++end) {
    // Two separators in a row name no folder between them.
    if (!SeparatorAt(folder, end) || SeparatorAt(folder, end - 1)) continue;
    // Windows strips the dots and spaces that end a path's last name, so
    // "C:\kit " would make C:\kit; with its separator the name is kept.
    const wchar_t last = folder[end - 1];
    const std::wstring part = folder.substr(0, last == L' ' || last == L'.' ? end + 1 : end);
    // Asked first: where the kit may not write, making a folder that is
    // there can fail with another error than ERROR_ALREADY_EXISTS.
    const Found found = WhatIsAt(part);
    if (found == Found::kFolder) continue;
    if (found == Found::kFile) {
      *error = kAlreadyExists;
      return false;
    }
    if (!MakeOneFolder(part, error) && *error != kAlreadyExists) return false;
  }
  return true;
}
