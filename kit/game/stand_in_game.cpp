// Stands in for hl.exe: records, byte for byte and hex-encoded, how it was
// started, in hl-received.txt beside itself:
//
//   command-line HEX        its command line as it reads it in the ANSI code page
//   command-line-wide HEX   the same as Windows holds it, in UTF-8
//   working-directory HEX   its working directory, in UTF-8
//   show N|none             the show command its starter gave
//   code-page N             the ANSI code page Windows gave it (GetACP)
//   case HEX                the check's tag for the case, if any
//   started N               the performance counter when it began, for the
//                           check kit's start-up figure
//
// The wide forms hold folder names that the ANSI code page cannot spell. The
// record is written under another name and renamed, so whoever waits for it
// never reads half of one. The tag reaches it through the launcher's
// environment.
#include <windows.h>

#include <string>

#include "kit/hex.h"
#include "kit/wide.h"

namespace {

std::wstring WorkingDirectory() {
  std::wstring path(32768, L'\0');
  path.resize(GetCurrentDirectoryW(static_cast<DWORD>(path.size()), &path[0]));
  return path;
}

// The show command its starter gave: what the launcher passed to the shell
// reaches it as the start-up information's wShowWindow. "none" when the
// starter gave none.
std::string ShowState() {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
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
  // First, so that the figure counts no work of the game's own.
  LARGE_INTEGER began;
  QueryPerformanceCounter(&began);
  std::string record = "command-line " + Hex(GetCommandLineA()) + "\n";
  record += "command-line-wide " + Hex(Utf8(GetCommandLineW())) + "\n";
  record += "working-directory " + Hex(Utf8(WorkingDirectory())) + "\n";
  record += "show " + ShowState() + "\n";
  record += "code-page " + std::to_string(GetACP()) + "\n";
  if (!CaseTag().empty()) record += "case " + Hex(CaseTag()) + "\n";
  record += "started " + std::to_string(began.QuadPart) + "\n";
  const std::wstring folder = FolderOf(OwnPath());
  const std::wstring partial = folder + L"hl-received.tmp";
  const std::wstring done = folder + L"hl-received.txt";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(file);
  if (!wrote || written != record.size()) return 1;
  return MoveFileExW(partial.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
