#include "tests/check/run_case.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "tests/check/download_mark.h"
#include "tests/check/files.h"
#include "tests/check/make_folders.h"
#include "tests/check/record.h"
#include "tests/check/report.h"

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

// What follows the game's quoted name on its command line, as it reads it in
// the ANSI code page.
std::string ParametersCame(const Record& record) {
  const std::string& line = record.commandLine;
  const std::size_t close =
      line.size() > 1 && line[0] == '"' ? line.find('"', 1) : std::string::npos;
  return close == std::string::npos ? line : line.substr(close + 1);
}

// The game's command line must be exactly its own full path in quotes, one
// space, and the parameters. The path is judged in the wide line, where no
// letter of it is lost; the parameters in the ANSI line, byte for byte as the
// game reads them.
void JudgeCommandLine(const Case& c, const std::wstring& gameFolder, const Record& record,
                      Outcome* outcome) {
  const std::string name = "\"" + Utf8(gameFolder) + "hl.exe\" ";
  if (record.commandLineWide.compare(0, name.size(), name) != 0) {
    outcome->problems.push_back("the game's own name, first on its command line: " +
                                Difference(name, record.commandLineWide.substr(0, name.size())));
  }
  const std::string after = ParametersCame(record);
  if (after != " " + c.parameters) {
    outcome->problems.push_back("the game's parameters, after its name: " +
                                Difference(" " + c.parameters, after));
  }
}

std::string ExitCodeShown(DWORD code) {
  // Exception codes, such as 0x80000003 for a breakpoint, read better in hex.
  char hex[16];
  std::snprintf(hex, sizeof hex, " (0x%08lx)", static_cast<unsigned long>(code));
  return std::to_string(code) + (code > 0xFFFF ? hex : "");
}

// A line the shell may refuse, and the game came: it must have received the
// parameters whole, and the release must have said it started. Either way
// results.txt says what came.
void JudgeWhatCame(const Case& c, DWORD code, const Record& record, Outcome* outcome) {
  const std::string expected = " " + c.parameters;
  const std::string came = ParametersCame(record);
  if (came == expected) {
    outcome->notes.push_back(c.name + ": the game received its parameters whole, " +
                             std::to_string(came.size()) + " bytes");
  } else if (came.size() < expected.size()) {
    outcome->problems.push_back(
        "the game started with its parameters cut: " + std::to_string(came.size()) + " of " +
        std::to_string(expected.size()) + " bytes came");
  }
  if (code != c.exitCode) {
    outcome->problems.push_back("the release's exit code: expected " + ExitCodeShown(c.exitCode) +
                                ", came " + ExitCodeShown(code) + " with the game started");
  }
}

}  // namespace

void RemoveLeftovers(Kit* kit) {
  std::vector<std::wstring> left;
  for (const std::wstring& folder : kit->leftovers) {
    if (!RemoveTree(folder, 0)) left.push_back(folder);
  }
  kit->leftovers.swap(left);
}

Outcome RunCase(const Case& c, Kit* kit) {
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
  const std::wstring line = (c.quotedPath ? L"\"" + launcher + L"\"" : L"") + WideFromAnsi(c.line);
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
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, kLauncherWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    outcome.problems.push_back("the release did not end within " +
                               std::to_string(kLauncherWaitMs / 1000) + " s");
    outcome.lost = Lost::kReleaseDidNotEnd;
  } else {
    GetExitCodeProcess(process.hProcess, &code);
    // A line the shell may refuse is judged with what the game received.
    if (code != c.exitCode && !c.mayRefuse) {
      outcome.problems.push_back("the release's exit code: expected " + ExitCodeShown(c.exitCode) +
                                 ", came " + ExitCodeShown(code));
    }
  }
  CloseHandle(process.hProcess);

  // Awaits the game's record; a record of another case's game is no answer.
  const DWORD waitMs = c.withGame ? kGameWaitMs : kNoGameWaitMs;
  Record record, decoy, onPath;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < waitMs) {
    if (!record.found || record.tag != tag) record = TakeRecord(gameFolder);
    if (!decoy.found) decoy = TakeRecord(kit->decoy);
    if (!onPath.found) onPath = TakeRecord(kit->onPath);
    if (c.withGame && record.found && record.tag == tag) break;
    Sleep(kPollMs);
  }
  if (!decoy.found) decoy = TakeRecord(kit->decoy);
  if (!onPath.found) onPath = TakeRecord(kit->onPath);
  for (const auto& started : {std::make_pair(&decoy, "in the folder the release was started from"),
                              std::make_pair(&onPath, "on the PATH")}) {
    if (started.first->found) {
      outcome.problems.push_back(std::string("the decoy hl.exe ") + started.second +
                                 ": expected not started, " + "came started with \"" +
                                 Shown(started.first->commandLine) + "\"");
    }
  }
  const std::string expectedFolder = Utf8(gameFolder.substr(0, gameFolder.size() - 1));
  if (!c.withGame) {
    if (record.found) {
      outcome.problems.push_back("the game: expected none started, came one in " +
                                 Shown(expectedFolder));
    }
  } else if ((!record.found || record.tag != tag) && c.mayRefuse && outcome.lost == Lost::kNone &&
             code != 0) {
    outcome.notes.push_back(c.name +
                            ": the shell refused the line: no game started, the release's " +
                            "exit code " + ExitCodeShown(code));
  } else if (!record.found || record.tag != tag) {
    outcome.problems.push_back("the game: expected started in " + Shown(expectedFolder) +
                               ", came none within " + std::to_string(waitMs / 1000) + " s");
    if (outcome.lost == Lost::kNone) {
      outcome.lost = code == 0 ? Lost::kGameNeverCame : Lost::kShellReportedFailure;
    }
  } else {
    if (c.mayRefuse) JudgeWhatCame(c, code, record, &outcome);
    JudgeCommandLine(c, gameFolder, record, &outcome);
    if (record.workingDirectory != expectedFolder &&
        !SamePath(WideFromUtf8(record.workingDirectory), WideFromUtf8(expectedFolder))) {
      outcome.problems.push_back("the game's working directory: " +
                                 Difference(expectedFolder, record.workingDirectory));
    }
    // Bytes round-trip only when the game reads the code page the kit wrote
    // them in.
    if (record.codePage != std::to_string(GetACP())) {
      outcome.problems.push_back("the game's code page: expected " + std::to_string(GetACP()) +
                                 " as the kit's, came " + record.codePage);
    }
    if (record.show != "1") {
      outcome.problems.push_back("the game's show command: expected 1 (SW_SHOWNORMAL), came " +
                                 record.show);
    }
  }
  return outcome;
}
