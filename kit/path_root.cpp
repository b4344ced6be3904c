#include "kit/path_root.h"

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
// either name is missing. Where Windows normalises the path (`fold`), it
// folds separators in a row, so "server\\share" names the same share.
std::size_t ServerAndShare(const std::wstring& path, std::size_t from, bool fold) {
  const std::size_t server = SegmentEnd(path, from);
  if (server == from || server == path.size()) return 0;
  std::size_t name = server + 1;
  while (fold && name < path.size() && SeparatorAt(path, name)) ++name;
  const std::size_t share = SegmentEnd(path, name);
  if (share == name) return 0;
  return share < path.size() ? share + 1 : share;
}

// Whether the segment from `from` to `end` is `name`, in any case.
bool SegmentIs(const std::wstring& path, std::size_t from, std::size_t end, const wchar_t* name) {
  std::size_t i = 0;
  for (; name[i] && from + i < end; ++i) {
    if ((path[from + i] | 0x20) != name[i]) return false;
  }
  return !name[i] && from + i == end;
}

bool DeviceShare(const std::wstring& path) {
  if (path.size() < 8 || !SeparatorAt(path, 7)) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((path[4 + i] | 0x20) != L"unc"[i]) return false;
  }
  return true;
}

// \\?\GLOBALROOT\ (or \\.\): Windows' object namespace, where the root is an
// object directory and a device in it (Device\HarddiskVolume3\, a volume
// without a letter or a shadow copy), and through Device\Mup\ a server and a
// share. The directory alone is no folder.
Root GlobalRoot(const std::wstring& path, std::size_t after) {
  Root root;
  if (after >= path.size()) return root;
  const std::size_t directory = SegmentEnd(path, after + 1);
  if (directory == after + 1 || directory == path.size()) return root;
  const std::size_t device = SegmentEnd(path, directory + 1);
  if (device == directory + 1) return root;
  if (SegmentIs(path, after + 1, directory, L"device") &&
      SegmentIs(path, directory + 1, device, L"mup")) {
    root.kind = Kind::kDeviceShare;
    root.length = device < path.size() ? ServerAndShare(path, device + 1, !Verbatim(path)) : 0;
  } else {
    root.kind = Kind::kDevice;
    root.length = device < path.size() ? device + 1 : device;
  }
  return root;
}

Root Find(const std::wstring& path) {
  Root root;
  if (Device(path) && SegmentIs(path, 4, SegmentEnd(path, 4), L"globalroot")) {
    root = GlobalRoot(path, SegmentEnd(path, 4));
  } else if (Device(path)) {
    if (DeviceShare(path)) {
      root.kind = Kind::kDeviceShare;
      root.length = ServerAndShare(path, 8, !Verbatim(path));
    } else {
      const std::size_t end = SegmentEnd(path, 4);
      root.kind = Kind::kDevice;
      root.length = end == 4 ? 0 : end < path.size() ? end + 1 : end;
    }
  } else if (path.size() >= 2 && Slash(path[0]) && Slash(path[1])) {
    root.kind = Kind::kShare;
    root.length = ServerAndShare(path, 2, true);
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

std::wstring VerbatimSpelling(const std::wstring& path) {
  if (Verbatim(path)) return path;
  std::wstring spelt;
  switch (Find(path).kind) {
    case Kind::kDrive:
      spelt = L"\\\\?\\" + path;
      break;
    case Kind::kShare:
      spelt = L"\\\\?\\UNC\\" + path.substr(2);
      break;
    case Kind::kDevice:
    case Kind::kDeviceShare:
      spelt = L"\\\\?\\" + path.substr(4);
      break;
    case Kind::kRooted:
    case Kind::kNone:
      return std::wstring();
  }
  for (wchar_t& c : spelt) {
    if (c == L'/') c = L'\\';
  }
  return spelt;
}
