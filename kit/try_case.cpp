#include "kit/try_case.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "kit/download_mark.h"
#include "kit/files.h"
#include "kit/make_folders.h"
#include "kit/record.h"
#include "kit/report.h"

namespace {

constexpr DWORD kLauncherWaitMs = 10000;
// How long a started game has to leave its record; a case whose game should
// not start watches this long for one.
constexpr DWORD kGameWaitMs = 10000;
constexpr DWORD kNoGameWaitMs = 3000;
constexpr DWORD kPollMs = 10;
constexpr char kCaseVariable[] = "TOVALDRINE_TEST_CASE";

// The game folder of a deep case: folders named `name`, one in another below
// `base`, the last cut short, so that the folder is `length` characters long
// with its backslash.
std::wstring DeepFolder(const std::wstring& base, const std::wstring& name, std::size_t length) {
  std::wstring folder = base;
  std::size_t remaining = length - base.size();
  while (remaining > 0) {
    std::size_t take = std::min(name.size() + 1, remaining);
    // Never leave one character: a folder needs a name and a backslash.
    if (remaining - take == 1) --take;
    folder += name.substr(0, take - 1) + L"\\";
    remaining -= take;
  }
  return folder;
}

// Where a deep case's game folder goes: below the case folder when it leaves
// room for one whole folder of the name, else below the temporary folder.
// Empty when neither does.
std::wstring DeepBase(const Case& c, const std::wstring& caseFolder, std::size_t length, int run,
                      Kit* kit) {
  const std::size_t least = WideFromUtf8(c.folder).size() + 1;
  if (caseFolder.size() + least <= length) return caseFolder;
  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), &temp[0]));
  const std::wstring base = temp + L"tovaldrine-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(run) + L"\\";
  if (temp.empty() || base.size() + least > length) return std::wstring();
  kit->leftovers.push_back(base);
  return base;
}

std::string Tag(int run) {
  return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(run);
}

}  // namespace

void RemoveLeftovers(Kit* kit) {
  std::vector<std::wstring> left;
  for (const std::wstring& folder : kit->leftovers) {
    if (!RemoveTree(folder, 0)) left.push_back(folder);
  }
  kit->leftovers.swap(left);
}

Outcome TryCase(const Case& c, Kit* kit) {
  static int run = 0;
  ++run;
  Outcome outcome;
  const std::wstring caseFolder = kit->scratch + std::to_wstring(run) + L"\\";
  kit->leftovers.push_back(caseFolder);
  const std::wstring launcherName = WideFromUtf8(c.launcher);
  std::wstring gameFolder = caseFolder + WideFromUtf8(c.folder) + L"\\";
  if (c.deep) {
    const std::size_t length = c.deep > launcherName.size() ? c.deep - launcherName.size() : 0;
    const std::wstring base = DeepBase(c, caseFolder, length, run, kit);
    if (base.empty()) {
      outcome.problems.push_back("no folder here is short enough for a path of " +
                                 std::to_string(c.deep) + " characters");
      return outcome;
    }
    gameFolder = DeepFolder(base, WideFromUtf8(c.folder), length);
  }
  const std::wstring launcher = gameFolder + launcherName;
  unsigned long error = 0;
  const bool manifest = !kit->manifest.empty();
  if (!MakeFolders(gameFolder, &error) || !CopyWithoutMark(kit->release, launcher) ||
      (manifest && !CopyWithoutMark(kit->manifest, launcher + L".manifest")) ||
      (c.withGame && !CopyWithoutMark(kit->game, gameFolder + L"hl.exe")) ||
      (c.withGame && manifest &&
       !CopyWithoutMark(kit->manifest, gameFolder + L"hl.exe.manifest"))) {
    if (error == 0) error = GetLastError();
    // ERROR_BAD_PATHNAME from MakeFolders: a path whose root it cannot name.
    const std::string why =
        error == ERROR_BAD_PATHNAME ? ": the path has no root, or a malformed one" : "";
    outcome.problems.push_back("the kit could not make the game folder " + Shown(Utf8(launcher)) +
                               " (error " + std::to_string(error) + why + ")");
    return outcome;
  }

  const std::string tag = Tag(run);
  SetEnvironmentVariableA(kCaseVariable, tag.c_str());
  // The line's bytes reach the release as CreateProcessA would have them reach
  // it, behind a path that the ANSI code page may not spell.
  const std::wstring line =
      (c.quotedPath ? L"\"" + launcher + L"\"" : L"") + WideAsCreateProcessA(c.line);
  std::vector<wchar_t> commandLine(line.begin(), line.end());
  commandLine.push_back(L'\0');
  const std::wstring from = c.fromGame ? gameFolder : kit->decoy;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(launcher.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      from.c_str(), &startup, &process)) {
    outcome.problems.push_back("the release did not start: CreateProcessW failed with error " +
                               std::to_string(GetLastError()));
    outcome.lost = Lost::kReleaseNotStarted;
    return outcome;
  }
  CloseHandle(process.hThread);
  Came came;
  came.launcherWaitSeconds = kLauncherWaitMs / 1000;
  came.codePage = std::to_string(GetACP());
  if (WaitForSingleObject(process.hProcess, kLauncherWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    came.ended = false;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    came.exitCode = code;
  }
  CloseHandle(process.hProcess);

  // Awaits the game's record; a record of another case's game is no answer.
  const DWORD waitMs = c.withGame ? kGameWaitMs : kNoGameWaitMs;
  came.gameWaitSeconds = waitMs / 1000;
  Record& record = came.game;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < waitMs) {
    if (!record.found || record.tag != tag) record = TakeRecord(gameFolder);
    if (!came.decoy.found) came.decoy = TakeRecord(kit->decoy);
    if (!came.onPath.found) came.onPath = TakeRecord(kit->onPath);
    if (c.withGame && record.found && record.tag == tag) break;
    Sleep(kPollMs);
  }
  if (!came.decoy.found) came.decoy = TakeRecord(kit->decoy);
  if (!came.onPath.found) came.onPath = TakeRecord(kit->onPath);
  // Where no game may start, any record in its folder is one that did.
  if (c.withGame && record.tag != tag) record.found = false;
  return JudgeCase(c, Utf8(gameFolder), came);
}
