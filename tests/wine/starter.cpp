// Starts a program (the launcher) once per case, with an exact command line and
// working directory, and collects what the stand-in game recorded.
//
//   starter.exe CASES RESULTS
//
// CASES is a text file, one instruction a line; blank lines and lines that
// begin with # are skipped. A value runs from after the first space to the end
// of the line, byte for byte (lines end at LF; a CR before it is dropped).
// Every key also comes as KEY-hex, whose value is the same bytes hex-encoded,
// for bytes a text line cannot hold.
//
//   application PATH   the program to start (CreateProcessA's application
//                      name); empty: none, the command line names it
//   directory PATH     its working directory; empty: the starter's own
//   game PATH          the folder where the stand-in game's record is awaited
//   wait MS            how long to await the record (default 5000)
//   case NAME LINE     starts the program with the command line LINE and
//                      writes one result; NAME has no spaces
//
// The first four hold for every case after them until they are set again.
// Paths are in the ANSI code page. The started program is awaited for ten
// seconds at most, then ended. Then the record is awaited in the game folder,
// read and removed. Each case has its own tag in the environment variable
// TOVALDRINE_TEST_CASE, which the launcher hands on to the game and the game
// records: a record that comes too late for its case is thrown away, not taken
// for the next case's.
//
// RESULTS is written anew, each result as soon as it is known: first
// "code-page N" (the ANSI code page, GetACP), then one line per case:
//
//   result NAME exit-code N command-line HEX working-directory HEX
//   result NAME exit-code N game not-started
//   result NAME exit-code timeout ...     the program did not end in time
//   result NAME error create-process N    CreateProcessA failed, GetLastError N
//
// command-line and working-directory are the game's record: its GetCommandLineA
// and GetCurrentDirectoryA, hex-encoded. By hand, with the launcher and the
// stand-in game (hl.exe) in /tmp/game, write cases.txt:
//
//   application Z:\tmp\game\tovaldrine.exe
//   directory Z:\tmp
//   game Z:\tmp\game
//   case console "Z:\tmp\game\tovaldrine.exe" -console
//   case-hex tab-and-high-byte 7420610962ff
//
// and run `/usr/lib/wine/wine64 starter.exe cases.txt results.txt`.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine/hex.h"

namespace {

constexpr DWORD kProgramWaitMs = 10000;
constexpr DWORD kPollMs = 10;
constexpr char kCaseVariable[] = "TOVALDRINE_TEST_CASE";

struct Settings {
  std::string application;
  std::string directory;
  std::string game;
  DWORD waitMs = 5000;
};

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  *bytes = content.str();
  return true;
}

// The folder's path with one backslash after it. Stepped by character: the
// last byte of ソ in code page 932 is 0x5C and is no separator.
std::string InFolder(const std::string& folder, const char* name) {
  const char* begin = folder.c_str();
  const char* end = begin + folder.size();
  const char* last = CharPrevA(begin, end);
  const bool hasSeparator = last == end - 1 && *last == '\\';
  return folder + (hasSeparator ? "" : "\\") + name;
}

// The record of the game started for `tag`, without its tag, as "key hex"
// pairs on one line; empty when it did not come in time. Records are moved
// aside before they are read, so that one coming in meanwhile is not lost.
std::string AwaitRecord(const Settings& settings, const std::string& tag) {
  const std::string record = InFolder(settings.game, "hl-received.txt");
  const std::string taken = InFolder(settings.game, "hl-received.taken");
  const std::string tagLine = "case " + Hex(tag);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < settings.waitMs) {
    std::string content;
    if (!MoveFileExA(record.c_str(), taken.c_str(), MOVEFILE_REPLACE_EXISTING) ||
        !ReadFileBytes(taken, &content)) {
      Sleep(kPollMs);
      continue;
    }
    DeleteFileA(taken.c_str());
    std::string fields;
    bool ours = false;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
      if (line == tagLine) {
        ours = true;
      } else if (!line.empty()) {
        fields += (fields.empty() ? "" : " ") + line;
      }
    }
    if (ours) return fields;
  }
  return "";
}

std::string RunCase(const Settings& settings, const std::string& name, const std::string& line) {
  static unsigned caseNumber = 0;
  const std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++caseNumber);
  SetEnvironmentVariableA(kCaseVariable, tag.c_str());
  const std::string head = "result " + name + " ";
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(settings.application.empty() ? nullptr : settings.application.c_str(),
                      commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      settings.directory.empty() ? nullptr : settings.directory.c_str(), &startup,
                      &process)) {
    return head + "error create-process " + std::to_string(GetLastError());
  }
  CloseHandle(process.hThread);
  std::string exitCode = "timeout";
  if (WaitForSingleObject(process.hProcess, kProgramWaitMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    exitCode = std::to_string(code);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  const std::string record = AwaitRecord(settings, tag);
  return head + "exit-code " + exitCode + " " + (record.empty() ? "game not-started" : record);
}

// Applies one line of the cases file; a case appends its result. False, with
// a message, on a line it cannot read.
bool Apply(const std::string& line, Settings* settings, std::ofstream* results, std::string* error) {
  if (line.empty() || line[0] == '#') return true;
  const std::size_t space = line.find(' ');
  std::string key = line.substr(0, space);
  std::string value = space == std::string::npos ? "" : line.substr(space + 1);
  const std::string hexSuffix = "-hex";
  const bool hex = key.size() > hexSuffix.size() &&
                   key.compare(key.size() - hexSuffix.size(), hexSuffix.size(), hexSuffix) == 0;
  if (hex) key.resize(key.size() - hexSuffix.size());

  std::string caseName;
  if (key == "case") {
    const std::size_t nameEnd = value.find(' ');
    caseName = value.substr(0, nameEnd);
    value = nameEnd == std::string::npos ? "" : value.substr(nameEnd + 1);
    if (caseName.empty()) {
      *error = "a case without a name";
      return false;
    }
  }
  if (hex && !Unhex(value, &value)) {
    *error = "not hex: " + line;
    return false;
  }

  if (key == "application") {
    settings->application = value;
  } else if (key == "directory") {
    settings->directory = value;
  } else if (key == "game") {
    settings->game = value;
  } else if (key == "wait") {
    settings->waitMs = std::strtoul(value.c_str(), nullptr, 10);
  } else if (key == "case") {
    *results << RunCase(*settings, caseName, value) << "\n" << std::flush;
  } else {
    *error = "unknown key: " + line;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: starter.exe CASES RESULTS\n");
    return 2;
  }
  std::string cases;
  if (!ReadFileBytes(argv[1], &cases)) {
    std::fprintf(stderr, "starter: cannot read %s\n", argv[1]);
    return 2;
  }
  std::ofstream results(argv[2], std::ios::binary);
  results << "code-page " << GetACP() << "\n";
  Settings settings;
  std::istringstream lines(cases);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string error;
    if (!Apply(line, &settings, &results, &error)) {
      std::fprintf(stderr, "starter: %s\n", error.c_str());
      return 2;
    }
  }
  return results.good() ? 0 : 2;
}
