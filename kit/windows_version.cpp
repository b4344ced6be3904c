/*
 * Describes the running system for the results: RtlGetVersion's version and build, the machine
 * words, and Wine's version when ntdll exports wine_get_version.
 */
#include "kit/windows_version.h"

#include <windows.h>

#include "kit/machine_windows.h"

namespace {

using WineVersionFunction = const char*(CDECL*)();

// Only Wine's ntdll exports wine_get_version, so on Windows this returns null.
WineVersionFunction WineGetVersion() {
  return reinterpret_cast<WineVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
}

// RtlGetVersion, unlike GetVersionExW, answers without a manifest that names
// the Windows versions the program knows.
bool AskVersion(OSVERSIONINFOW* info) {
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtlGetVersion = reinterpret_cast<GetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  *info = {};
  info->dwOSVersionInfoSize = sizeof *info;
  // RtlGetVersion returns 0 (STATUS_SUCCESS) on success; a missing export also gives false.
  return rtlGetVersion && rtlGetVersion(info) == 0;
}

}  // namespace

std::string WindowsVersion() {
  OSVERSIONINFOW info;
  std::string version = "unknown";
  // When the version cannot be read it stays "unknown", but the machine and Wine parts are still
  // added.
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
