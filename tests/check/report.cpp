#include "tests/check/report.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "tests/check/machine_windows.h"

namespace {

using WineVersionFunction = const char*(CDECL*)();

WineVersionFunction WineGetVersion() {
  return reinterpret_cast<WineVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
}

}  // namespace

void Report::Line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  file << line << "\r\n" << std::flush;
  lines.push_back(line);
}

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  return shown;
}

std::string Difference(const std::string& expected, const std::string& came) {
  constexpr std::size_t kShort = 100, kBefore = 16, kWindow = 48;
  if (expected.size() <= kShort && came.size() <= kShort) {
    return "expected \"" + Shown(expected) + "\", came \"" + Shown(came) + "\"";
  }
  std::size_t at = 0;
  while (at < expected.size() && at < came.size() && expected[at] == came[at]) ++at;
  const std::size_t from = at > kBefore ? at - kBefore : 0;
  auto window = [&](const std::string& s) {
    return "\"" + (from ? std::string("...") : "") +
           Shown(s.substr(std::min(from, s.size()), kWindow)) +
           (from + kWindow < s.size() ? "..." : "") + "\" (" + std::to_string(s.size()) + " bytes)";
  };
  return "differs from byte " + std::to_string(at) + ": expected " + window(expected) + ", came " +
         window(came);
}

namespace {

// RtlGetVersion, unlike GetVersionExW, answers without a manifest that names
// the Windows versions the program knows.
bool AskVersion(OSVERSIONINFOW* info) {
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtlGetVersion = reinterpret_cast<GetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  *info = {};
  info->dwOSVersionInfoSize = sizeof *info;
  return rtlGetVersion && rtlGetVersion(info) == 0;
}

}  // namespace

std::string WindowsVersion() {
  OSVERSIONINFOW info;
  std::string version = "unknown";
  if (AskVersion(&info)) {
    version = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) +
              " build " + std::to_string(info.dwBuildNumber);
  }
  version += ", " + MachineWords(AskMachine());
  if (WineVersionFunction wine = WineGetVersion()) version += std::string(", Wine ") + wine();
  return version;
}

unsigned long WindowsBuild() {
  OSVERSIONINFOW info;
  return AskVersion(&info) ? info.dwBuildNumber : 0;
}

bool UnderWine() { return WineGetVersion() != nullptr; }

void WaitIfOwnConsole() {
  DWORD processes[2];
  DWORD mode;
  if (GetConsoleProcessList(processes, 2) == 1 &&
      GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    std::printf("Press Enter to close.\n");
    std::getchar();
  }
}
