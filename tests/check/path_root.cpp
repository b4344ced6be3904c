#include "tests/check/path_root.h"

namespace {

enum class Kind { kNone, kDrive, kRooted, kShare, kDevice, kDeviceShare };

struct Root {
  Kind kind = Kind::kNone;
  std::size_t length = 0;
};

bool Slash(wchar_t c) { return c == L'\\' || c == L'/'; }

// \\?\ exactly, backslashes only: Windows passes what follows as it is.
bool Verbatim(const std::wstring& path) { return path.compare(0, 4, L"\\\\?\\") == 0; }

// \\.\ or \\?\, with either separator: the device namespace.
bool Device(const std::wstring& path) {
  return path.size() >= 4 && Slash(path[0]) && Slash(path[1]) &&
         (path[2] == L'.' || path[2] == L'?') && Slash(path[3]);
}

// The end of the segment that begins at `from`: the next separator, or the end.
std::size_t SegmentEnd(const std::wstring& path, std::size_t from) {
  std::size_t end = from;
  while (end < path.size() && !SeparatorAt(path, end)) ++end;
  return end;
}

// "server\share" from `from` on, with the separator after it if any; 0 when
// either name is missing.
std::size_t ServerAndShare(const std::wstring& path, std::size_t from) {
  const std::size_t server = SegmentEnd(path, from);
  if (server == from || server == path.size()) return 0;
  const std::size_t share = SegmentEnd(path, server + 1);
  if (share == server + 1) return 0;
  return share < path.size() ? share + 1 : share;
}

bool DeviceShare(const std::wstring& path) {
  if (path.size() < 8 || !SeparatorAt(path, 7)) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((path[4 + i] | 0x20) != L"unc"[i]) return false;
  }
  return true;
}

Root Find(const std::wstring& path) {
  Root root;
  if (Device(path)) {
    if (DeviceShare(path)) {
      root.kind = Kind::kDeviceShare;
      root.length = ServerAndShare(path, 8);
    } else {
      const std::size_t end = SegmentEnd(path, 4);
      root.kind = Kind::kDevice;
      root.length = end == 4 ? 0 : end < path.size() ? end + 1 : end;
    }
  } else if (path.size() >= 2 && Slash(path[0]) && Slash(path[1])) {
    root.kind = Kind::kShare;
    root.length = ServerAndShare(path, 2);
  } else if (!path.empty() && Slash(path[0])) {
    root.kind = Kind::kRooted;
    root.length = 1;
  } else if (path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') &&
             path[1] == L':' && Slash(path[2])) {
    root.kind = Kind::kDrive;
    root.length = 3;
  }
  if (root.length == 0) root.kind = Kind::kNone;
  return root;
}

}  // namespace

bool SeparatorAt(const std::wstring& path, std::size_t at) {
  return path[at] == L'\\' || (path[at] == L'/' && !Verbatim(path));
}

std::size_t RootLength(const std::wstring& path) { return Find(path).length; }

bool OnShare(const std::wstring& path) {
  const Kind kind = Find(path).kind;
  return kind == Kind::kShare || kind == Kind::kDeviceShare;
}
