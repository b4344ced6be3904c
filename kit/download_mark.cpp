#include "kit/download_mark.h"

#include <windows.h>

#include <sstream>

#include "kit/files.h"

namespace {

constexpr wchar_t kMarkStream[] = L":Zone.Identifier";

}  // namespace

bool HasDownloadMark(const std::wstring& path) {
  HANDLE stream = CreateFileW((path + kMarkStream).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (stream == INVALID_HANDLE_VALUE) return false;
  CloseHandle(stream);
  return true;
}

bool CopyWithoutMark(const std::wstring& from, const std::wstring& to) {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
  if (DeleteFileW((to + kMarkStream).c_str())) return true;
  // Where there was no mark to remove, or the volume holds no streams, the
  // copy is as good.
  const DWORD error = GetLastError();
  if (!HasDownloadMark(to)) return true;
  SetLastError(error);
  return false;
}

std::string MarkedFiles(const std::wstring& folder, const std::string& sums) {
  std::string marked;
  auto look = [&](const std::string& name) {
    if (HasDownloadMark(folder + WideFromUtf8(name))) marked += (marked.empty() ? "" : ", ") + name;
  };
  look("SHA256SUMS");
  // Each line: 64 hex digits, two spaces, the name.
  std::istringstream lines(sums);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 66) look(line.substr(66));
  }
  return marked;
}
