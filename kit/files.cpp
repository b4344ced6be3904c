/*
 * Turns kit strings into UTF-16, compares paths, reads whole files and deletes folder trees, all
 * through Windows' wide calls. SamePath expands both paths with LongPath before a case-insensitive
 * compare. RemoveTree calls itself for subfolders with no patience of their own, so only the
 * outermost call waits and retries.
 */
#include "kit/files.h"

namespace {

std::wstring ToWide(UINT codePage, const std::string& bytes) {
  // A zero byte count makes MultiByteToWideChar fail, so empty input returns at once; otherwise
  // the first call, given no buffer, measures the UTF-16 length and the second fills exactly that
  // many units.
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, &wide[0], length);
  return wide;
}

std::wstring LongPath(const std::wstring& path) {
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetLongPathNameW(path.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
  // Zero means the call failed, for instance on a path that does not exist, and a length at or
  // past the buffer's size means the long form would not fit; either way the path comes back as
  // given.
  return length && length < buffer.size() ? buffer.substr(0, length) : path;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& utf8) { return ToWide(CP_UTF8, utf8); }

std::wstring WideAsCreateProcessA(const std::string& bytes) { return ToWide(CP_ACP, bytes); }

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return lstrcmpiW(LongPath(a).c_str(), LongPath(b).c_str()) == 0;
}

bool ReadFileBytes(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string content;
  char chunk[65536];
  DWORD read = 0;
  bool ok = true;
  // At the end of the file ReadFile succeeds with 0 bytes read, which ends the loop; a failed read
  // ends it with ok false and leaves *bytes untouched.
  while ((ok = ReadFile(file, chunk, sizeof chunk, &read, nullptr) != 0) && read > 0) {
    content.append(chunk, read);
  }
  CloseHandle(file);
  if (ok) *bytes = content;
  return ok;
}

bool RemoveTree(const std::wstring& folder, DWORD patienceMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          // A subfolder gets a single try, and that try is repeated each time this loop comes
          // round again.
          RemoveTree(folder + name + L"\\", 0);
        } else {
          DeleteFileW((folder + name).c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    // A folder that is already gone counts as removed.
    if (RemoveDirectoryW(folder.c_str()) ||
        GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return true;
    }
    // Unsigned subtraction keeps the elapsed time right even when GetTickCount wraps round.
    if (GetTickCount() - start >= patienceMs) return false;
    Sleep(50);
  }
}
