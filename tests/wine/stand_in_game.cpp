// Stands in for hl.exe: records, byte for byte and hex-encoded, the command line
// it was started with and its working directory, and how it was asked to show
// its window, in hl-received.txt beside
// itself. The record is written under another name and renamed, so whoever
// waits for it never reads half of one. Started for a case of the check, it
// also records that case's tag, which reaches it through the launcher's
// environment.
#include <windows.h>

#include <string>

#include "tests/wine/hex.h"

namespace {

std::string OwnFolder() {
  char path[MAX_PATH * 4];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string WorkingDirectory() {
  char path[MAX_PATH * 4];
  DWORD length = GetCurrentDirectoryA(sizeof path, path);
  return std::string(path, length);
}

// The show command its starter gave: what the launcher passed to the shell
// reaches it as the start-up information's wShowWindow. "none" when the
// starter gave none.
std::string ShowState() {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(startup.wShowWindow) : "none";
}

// The check's tag for the case, or "" outside the check.
std::string CaseTag() {
  char tag[256];
  DWORD length = GetEnvironmentVariableA("TOVALDRINE_TEST_CASE", tag, sizeof tag);
  return length < sizeof tag ? std::string(tag, length) : std::string();
}

}  // namespace

int main() {
  std::string record = "command-line " + Hex(GetCommandLineA()) + "\n" +
                       "working-directory " + Hex(WorkingDirectory()) + "\n" +
                       "show " + ShowState() + "\n";
  if (!CaseTag().empty()) record += "case " + Hex(CaseTag()) + "\n";
  const std::string folder = OwnFolder();
  const std::string partial = folder + "hl-received.tmp";
  const std::string done = folder + "hl-received.txt";
  HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(file);
  if (!wrote || written != record.size()) return 1;
  return MoveFileExA(partial.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
