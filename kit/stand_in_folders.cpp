#include "kit/stand_in_folders.h"

#include <set>

#include "kit/folder_calls.h"

namespace {

constexpr unsigned long kPathNotFound = 3;     // ERROR_PATH_NOT_FOUND
constexpr unsigned long kAccessDenied = 5;     // ERROR_ACCESS_DENIED
constexpr unsigned long kBadNetName = 67;      // ERROR_BAD_NET_NAME
constexpr unsigned long kBadPathname = 161;    // ERROR_BAD_PATHNAME
constexpr unsigned long kAlreadyExists = 183;  // ERROR_ALREADY_EXISTS

std::set<std::wstring> roots, folders, files;
std::vector<std::wstring> made;

// One spelling for every path to the same place: \\?\ and \\.\ taken off,
// \\?\UNC\ as \\, slashes as backslashes, two separators as one, lowercase,
// and no separator at the end. "\\server" and "\\server\share" keep their own shapes.
std::wstring Key(const std::wstring& path) {
  std::wstring key = path;
  // Windows strips what ends the last name, "." and ".." aside.
  const std::size_t name = key.find_last_of(L"\\/") + 1;
  if (key.compare(0, 4, L"\\\\?\\") != 0 &&
      key.find_first_not_of(L'.', name) != std::wstring::npos) {
    while (key.size() > name && (key.back() == L' ' || key.back() == L'.')) key.pop_back();
  }
  for (wchar_t& c : key) {
    if (c == L'/') c = L'\\';
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  }
  if (key.compare(0, 4, L"\\\\?\\") == 0 || key.compare(0, 4, L"\\\\.\\") == 0) {
    key = key.compare(4, 4, L"unc\\") == 0 ? L"\\\\" + key.substr(8) : key.substr(4);
  }
  // Windows reads two separators in a row as one, after a share's \\.
  for (std::size_t at = 3; at < key.size();) {
    if (key[at] == L'\\' && key[at - 1] == L'\\') {
      key.erase(at, 1);
    } else {
      ++at;
    }
  }
  // The current drive is C:.
  if (!key.empty() && key[0] == L'\\' && key.compare(0, 2, L"\\\\") != 0) key = L"c:" + key;
  while (key.size() > 2 && key.back() == L'\\') key.pop_back();
  return key;
}

// A key with no separator after its root: "c:", "\\server", "\\server\share".
enum class Shape { kDrive, kServer, kShare, kBelow };

Shape ShapeOf(const std::wstring& key) {
  if (key.compare(0, 2, L"\\\\") == 0) {
    const std::size_t server = key.find(L'\\', 2);
    if (server == std::wstring::npos) return Shape::kServer;
    return key.find(L'\\', server + 1) == std::wstring::npos ? Shape::kShare : Shape::kBelow;
  }
  return key.find(L'\\') == std::wstring::npos ? Shape::kDrive : Shape::kBelow;
}

Found FoundByKey(const std::wstring& key) {
  switch (ShapeOf(key)) {
    case Shape::kServer:
      return Found::kNothing;
    case Shape::kDrive:
    case Shape::kShare:
      return roots.count(key) ? Found::kFolder : Found::kNothing;
    case Shape::kBelow:
      break;
  }
  if (folders.count(key)) return Found::kFolder;
  return files.count(key) ? Found::kFile : Found::kNothing;
}

}  // namespace

namespace standin {

void ResetFolders() {
  roots.clear();
  folders.clear();
  files.clear();
  made.clear();
}

void AddRoot(const std::wstring& root) { roots.insert(Key(root)); }
void AddFolder(const std::wstring& path) { folders.insert(Key(path)); }
void AddFile(const std::wstring& path) { files.insert(Key(path)); }
const std::vector<std::wstring>& FoldersMade() { return made; }

}  // namespace standin

Found WhatIsAt(const std::wstring& path) { return FoundByKey(Key(path)); }

bool MakeOneFolder(const std::wstring& path, unsigned long* error) {
  const std::wstring key = Key(path);
  const Shape shape = ShapeOf(key);
  if (shape == Shape::kServer) {
    *error = kBadPathname;
  } else if (shape == Shape::kShare) {
    *error = roots.count(key) ? kAlreadyExists : kBadNetName;
  } else if (shape == Shape::kDrive) {
    *error = roots.count(key) ? kAccessDenied : kPathNotFound;
  } else if (key.compare(0, 2, L"\\\\") == 0 &&
             !roots.count(key.substr(0, key.find(L'\\', key.find(L'\\', 2) + 1)))) {
    // Anywhere on a share that is not there.
    *error = kBadNetName;
  } else if (FoundByKey(key) != Found::kNothing) {
    *error = kAlreadyExists;
  } else if (FoundByKey(key.substr(0, key.rfind(L'\\'))) != Found::kFolder) {
    *error = kPathNotFound;
  } else {
    folders.insert(key);
    made.push_back(path);
    return true;
  }
  return false;
}
