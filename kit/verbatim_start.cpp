#include "kit/verbatim_start.h"

#include <windows.h>

#include <vector>

#include "kit/download_mark.h"
#include "kit/files.h"
#include "kit/path_root.h"
#include "kit/record.h"
#include "kit/report.h"
#include "kit/verbatim_start_words.h"

const char kVerbatimStartName[] = "verbatim-start";

namespace {

constexpr DWORD kWaitMs = 10000;
constexpr char kQuestion[] = "question \\\\?\\ start: ";

// The game's own name, first on its command line, quotes and all.
std::string FirstOnLine(const std::string& line) {
  // A quoted name ends at its closing quote, which is kept; an unquoted one ends at the first
  // space. For "\"C:\a b\hl.exe\" -game x" this gives "\"C:\a b\hl.exe\"", and for "hl.exe -game
  // x" it gives "hl.exe". With no closing quote or no space, the whole line is returned.
  const std::size_t close = line.size() > 1 && line[0] == '"' ? line.find('"', 1) : line.find(' ');
  return close == std::string::npos ? line : line.substr(0, close + (line[0] == '"' ? 1 : 0));
}

}  // namespace

std::string VerbatimStartQuestion(Kit* kit, bool onNetwork) {
  const std::wstring folder = kit->scratch + L"verbatim-start\\";
  // CreateDirectoryW also fails when the folder already exists, so a scratch folder that already
  // holds verbatim-start answers "not asked".
  if (!CreateDirectoryW(folder.c_str(), nullptr) ||
      !CopyWithoutMark(kit->release, folder + L"tovaldrine.exe") ||
      !CopyWithoutMark(kit->game, folder + L"hl.exe")) {
    return kQuestion + std::string("not asked: its folder could not be made (error ") +
           std::to_string(GetLastError()) + ")";
  }
  const std::wstring spelt = VerbatimSpelling(folder + L"tovaldrine.exe");
  if (spelt.empty()) {
    return kQuestion + std::string("not asked: the kit's folder has no \\\\?\\ spelling");
  }
  std::string answer = kQuestion + std::string("started as \"") + Shown(Utf8(spelt)) + "\" from " +
                       "another folder: ";
  // The process id makes the tag match only this start's record. The environment is passed down
  // because CreateProcessW is given no environment of its own.
  const std::string tag = "verbatim-start-" + std::to_string(GetCurrentProcessId());
  SetEnvironmentVariableA("TOVALDRINE_TEST_CASE", tag.c_str());
  const std::wstring commandLine = L"\"" + spelt + L"\"";
  // CreateProcessW may write into its command line, so it gets a writable, NUL-ended copy.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The decoy folder is the working directory, so a game opened from the working directory rather
  // than from the release's folder shows up as a decoy record.
  if (!CreateProcessW(spelt.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      kit->decoy.c_str(), &startup, &process)) {
    return answer + "the release did not start: CreateProcessW failed with error " +
           std::to_string(GetLastError());
  }
  CloseHandle(process.hThread);
  // STILL_ACTIVE is not 0, so a release that did not end gets the short watch: 10000 / 5 = 2000 ms
  // instead of 10000.
  DWORD code = STILL_ACTIVE;
  VerbatimEnd end;
  // A failed wait is handled like a timeout.
  if (WaitForSingleObject(process.hProcess, kWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    answer += "the release did not end within " + std::to_string(kWaitMs / 1000) + " s; ";
  } else {
    GetExitCodeProcess(process.hProcess, &code);
    end.ended = true;
    end.exitCode = code;
    answer += "exit code " + std::to_string(code) + "; ";
  }
  CloseHandle(process.hProcess);
  // A release that failed starts no game: a short watch is enough.
  const Record record = AwaitRecord(folder, tag, code == 0 ? kWaitMs : kWaitMs / 5);
  end.gameCame = record.found;
  if (record.found) {
    answer += "the game started, in \"" + Shown(record.workingDirectory) + "\", as " +
              Shown(FirstOnLine(record.commandLineWide));
  } else {
    answer += "no game came";
  }
  // Both decoy folders are always checked, even when the game came; a record in either one counts
  // as a game that came.
  for (const std::wstring& decoy : {kit->decoy, kit->onPath}) {
    const Record other = TakeRecord(decoy);
    if (other.found) answer += "; a decoy hl.exe started, in \"" + Shown(Utf8(decoy)) + "\"";
    // A game started, if the wrong one: the shell was not held.
    end.gameCame = end.gameCame || other.found;
  }
  return answer + "; " + VerbatimHeld(end, onNetwork);
}
