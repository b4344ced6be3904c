#include "kit/report.h"

#include <windows.h>

#include <cstdio>

#include "kit/machine_windows.h"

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
