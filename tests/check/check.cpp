// The check kit's runner: proves a release of the launcher on the machine it
// runs on, through the real Windows calls. Beside it in its folder stand the
// release (tovaldrine.exe), the stand-in game (hl.exe), the cases (cases.txt)
// and the checksums of them all (SHA256SUMS).
//
//   check.exe [--case NAME]... [--random N]
//
// --case runs only the cases named; --random N only the first N cases of the
// random trial in each code page, for a slow machine.
//
// It first checks every file against SHA256SUMS and runs nothing if one
// differs. Then, for each case, it makes a scratch game folder beside itself,
// puts a copy of the release in it (and the stand-in game, unless the case
// says otherwise), starts the release with the case's exact command line from
// another folder that holds a decoy hl.exe, and compares what came with what
// the case expects: the release's exit code, and the game's command line,
// working directory and show command, which the stand-in game records. A case
// written for another ANSI code page is skipped.
//
// One line per failure, then "N passed, N failed, N skipped", go to the
// console and to results.txt beside it, under a header with the Windows
// version, the ANSI code page and the kit's checksum. The exit code is 0 only
// when nothing failed; 2 when the kit cannot run at all.
//
// cases.txt holds one case a line; blank lines and lines that begin with # are
// skipped. Bytes are hex-encoded, and "-" stands for none:
//
//   case NAME [code-page N] [random] [folder HEX] [launcher HEX]
//        [without-game] [from-game] [quoted-path] line HEX parameters HEX
//
//   code-page N    run only where the ANSI code page is N
//   random         one of the random trial's cases
//   folder         the game folder's name (default "game")
//   launcher       the release's file name there (default "tovaldrine.exe")
//   without-game   no hl.exe beside the release: no game may start anywhere
//   from-game      start the release from its own folder, not from elsewhere
//   quoted-path    the command line begins with the release's full path in
//                  quotes, which only this machine knows; `line` follows it
//   line           the command line (after the quoted path, if any)
//   parameters     what the game must receive after its own name and a space
#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine/hex.h"

namespace {

constexpr DWORD kLauncherWaitMs = 10000;
// How long a started game has to leave its record; a case whose game should
// not start watches this long for one.
constexpr DWORD kGameWaitMs = 10000;
constexpr DWORD kNoGameWaitMs = 3000;
constexpr DWORD kPollMs = 10;
// A case that started nothing is run once more, this many times a run at most:
// Wine now and then fails a process start. More than that is no accident.
constexpr int kMostRunAgain = 5;
// After this many cases in a row that started nothing, the rest are not run.
constexpr int kGiveUpAfter = 10;
constexpr char kCaseVariable[] = "TOVALDRINE_TEST_CASE";
constexpr char kRecordName[] = "hl-received.txt";

struct Case {
  std::string name;
  UINT codePage = 0;  // 0: any
  bool random = false;
  std::string folder = "game";
  std::string launcher = "tovaldrine.exe";
  bool withGame = true;
  bool fromGame = false;
  bool quotedPath = false;
  std::string line;
  std::string parameters;
};

struct Outcome {
  std::vector<std::string> problems;
  bool startedNothing = false;
};

// Where the kit stands and where it works; folders end in a backslash.
struct Kit {
  std::string folder;
  std::string scratch;
  std::string decoy;  // the folder cases start from, with its decoy hl.exe
  // Case folders not removed yet: a game that has just written its record may
  // still be running from its folder for a moment.
  std::vector<std::string> leftovers;
};

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  *bytes = content.str();
  return true;
}

// The folder of a path, with its backslash. Stepped by character: in code
// page 932 the last byte of ソ is 0x5C and no separator.
std::string FolderOf(const std::string& path) {
  const char* begin = path.c_str();
  const char* cut = begin;
  for (const char* p = begin; *p; p = CharNextA(p)) {
    if (*p == '\\') cut = p + 1;
  }
  return std::string(begin, cut);
}

std::string ModulePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::string LongPath(const std::string& path) {
  char buffer[MAX_PATH * 4];
  const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
  return length && length < sizeof buffer ? std::string(buffer, length) : path;
}

bool SamePath(const std::string& a, const std::string& b) {
  return lstrcmpiA(LongPath(a).c_str(), LongPath(b).c_str()) == 0;
}

std::string Sha256(const std::string& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  bool done = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
              BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
              BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                             static_cast<ULONG>(bytes.size()), 0) == 0 &&
              BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  return done ? Hex(reinterpret_cast<const char*>(digest), sizeof digest) : "(no SHA-256 here)";
}

// Bytes as a line of ASCII: printable characters kept, the rest \xNN, the
// backslash doubled.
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

// "expected X, came Y"; around the first difference only, when long.
std::string Difference(const std::string& expected, const std::string& came) {
  constexpr std::size_t kShort = 100, kBefore = 16, kWindow = 48;
  if (expected.size() <= kShort && came.size() <= kShort) {
    return "expected \"" + Shown(expected) + "\", came \"" + Shown(came) + "\"";
  }
  std::size_t at = 0;
  while (at < expected.size() && at < came.size() && expected[at] == came[at]) ++at;
  const std::size_t from = at > kBefore ? at - kBefore : 0;
  auto window = [&](const std::string& s) {
    return "\"" + (from ? std::string("...") : "") + Shown(s.substr(std::min(from, s.size()), kWindow)) +
           (from + kWindow < s.size() ? "..." : "") + "\" (" + std::to_string(s.size()) + " bytes)";
  };
  return "differs from byte " + std::to_string(at) + ": expected " + window(expected) + ", came " +
         window(came);
}

// Removes a folder and all in it, trying again for as long as `patienceMs`
// while something in it is still in use.
bool RemoveTree(const std::string& folder, DWORD patienceMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(folder + name + "\\", 0);
        } else {
          DeleteFileA((folder + name).c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    if (RemoveDirectoryA(folder.c_str()) || GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return true;
    }
    if (GetTickCount() - start >= patienceMs) return false;
    Sleep(50);
  }
}

// A stand-in game's record, taken out of `folder`: its fields by key, with
// the tag of the case that started it under "case".
struct Record {
  bool found = false;
  std::string commandLine, workingDirectory, show, tag;
};

Record TakeRecord(const std::string& folder) {
  Record record;
  const std::string path = folder + kRecordName;
  const std::string taken = folder + "hl-received.taken";
  std::string content;
  if (!MoveFileExA(path.c_str(), taken.c_str(), MOVEFILE_REPLACE_EXISTING) || !ReadFileBytes(taken, &content)) {
    return record;
  }
  DeleteFileA(taken.c_str());
  record.found = true;
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "command-line") Unhex(value, &record.commandLine);
    if (key == "working-directory") Unhex(value, &record.workingDirectory);
    if (key == "show") record.show = value;
    if (key == "case") Unhex(value, &record.tag);
  }
  return record;
}

// What the game's command line must be: its own name as the shell gave it,
// quoted, which is "hl.exe" or its full path in the game folder, one space,
// and the parameters.
std::string GameCommandLineProblem(const Case& c, const std::string& gameFolder, const std::string& received) {
  const std::string expected = "\"hl.exe\" " + c.parameters;
  const std::size_t close = received.size() > 1 && received[0] == '"' ? received.find('"', 1) : std::string::npos;
  if (close != std::string::npos && received.compare(close + 1, std::string::npos, " " + c.parameters) == 0) {
    const std::string name = received.substr(1, close - 1);
    if (name == "hl.exe" || SamePath(name, gameFolder + "hl.exe")) return "";
  }
  return "the game's command line: " + Difference(expected, received);
}

std::string Tag(int run) { return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(run); }

// Removes the case folders that can be removed now, without waiting.
void RemoveLeftovers(Kit* kit) {
  std::vector<std::string> left;
  for (const std::string& folder : kit->leftovers) {
    if (!RemoveTree(folder, 0)) left.push_back(folder);
  }
  kit->leftovers.swap(left);
}

Outcome RunOnce(const Case& c, Kit* kitState, const std::string& executable, const std::string& game) {
  static int run = 0;
  ++run;
  const Kit& kit = *kitState;
  Outcome outcome;
  const std::string caseFolder = kit.scratch + std::to_string(run) + "\\";
  kitState->leftovers.push_back(caseFolder);
  const std::string gameFolder = caseFolder + c.folder + "\\";
  const std::string launcher = gameFolder + c.launcher;
  if (!CreateDirectoryA(caseFolder.c_str(), nullptr) || !CreateDirectoryA(gameFolder.c_str(), nullptr) ||
      !CopyFileA(executable.c_str(), launcher.c_str(), FALSE) ||
      (c.withGame && !CopyFileA(game.c_str(), (gameFolder + "hl.exe").c_str(), FALSE))) {
    outcome.problems.push_back("could not make the game folder " + Shown(launcher) + " (error " +
                               std::to_string(GetLastError()) + ")");
    return outcome;
  }

  const std::string tag = Tag(run);
  SetEnvironmentVariableA(kCaseVariable, tag.c_str());
  std::string line = (c.quotedPath ? "\"" + launcher + "\"" : "") + c.line;
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  const std::string from = c.fromGame ? gameFolder : kit.decoy;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(launcher.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, from.c_str(),
                      &startup, &process)) {
    outcome.problems.push_back("the release did not start: CreateProcessA failed with error " +
                               std::to_string(GetLastError()));
    outcome.startedNothing = true;
    return outcome;
  }
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, kLauncherWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    outcome.problems.push_back("the release did not end within " + std::to_string(kLauncherWaitMs / 1000) + " s");
    outcome.startedNothing = true;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 0) {
      // Exception codes, such as 0x80000003 for a breakpoint, read better in hex.
      char hex[16];
      std::snprintf(hex, sizeof hex, " (0x%08lx)", static_cast<unsigned long>(code));
      outcome.problems.push_back("exit code: expected 0, came " + std::to_string(code) + (code > 0xFFFF ? hex : ""));
    }
  }
  CloseHandle(process.hProcess);

  // Awaits the game's record; a record of another case's game is no answer.
  const DWORD waitMs = c.withGame ? kGameWaitMs : kNoGameWaitMs;
  Record record, decoy;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < waitMs) {
    if (!record.found || record.tag != tag) record = TakeRecord(gameFolder);
    if (!decoy.found) decoy = TakeRecord(kit.decoy);
    if (c.withGame && record.found && record.tag == tag) break;
    Sleep(kPollMs);
  }
  if (!decoy.found) decoy = TakeRecord(kit.decoy);
  if (decoy.found) {
    outcome.problems.push_back("the decoy hl.exe in the folder the release was started from: expected "
                               "not started, came started with \"" + Shown(decoy.commandLine) + "\"");
  }
  const std::string expectedFolder = gameFolder.substr(0, gameFolder.size() - 1);
  if (!c.withGame) {
    if (record.found) {
      outcome.problems.push_back("the game: expected none started, came one in " + Shown(expectedFolder));
    }
  } else if (!record.found || record.tag != tag) {
    outcome.problems.push_back("the game: expected started in " + Shown(expectedFolder) + ", came none within " +
                               std::to_string(waitMs / 1000) + " s");
    outcome.startedNothing = true;
  } else {
    const std::string commandLine = GameCommandLineProblem(c, gameFolder, record.commandLine);
    if (!commandLine.empty()) outcome.problems.push_back(commandLine);
    if (record.workingDirectory != expectedFolder && !SamePath(record.workingDirectory, expectedFolder)) {
      outcome.problems.push_back("the game's working directory: " +
                                 Difference(expectedFolder, record.workingDirectory));
    }
    if (record.show != "1") {
      outcome.problems.push_back("the game's show command: expected 1 (SW_SHOWNORMAL), came " + record.show);
    }
  }
  return outcome;
}

// Reads one case line. False, with a message, on a line it cannot read.
bool UnhexValue(const std::string& value, std::string* bytes) {
  if (value != "-") return Unhex(value, bytes);
  bytes->clear();
  return true;
}

bool ParseCase(const std::string& text, Case* c, std::string* error) {
  std::istringstream words(text);
  std::string word;
  words >> word >> c->name;
  if (word != "case" || c->name.empty()) {
    *error = "not a case: " + text.substr(0, 80);
    return false;
  }
  bool hasLine = false, hasParameters = false;
  while (words >> word) {
    std::string value;
    bool ok = true;
    if (word == "without-game") {
      c->withGame = false;
    } else if (word == "random") {
      c->random = true;
    } else if (word == "from-game") {
      c->fromGame = true;
    } else if (word == "quoted-path") {
      c->quotedPath = true;
    } else if (word == "code-page") {
      ok = static_cast<bool>(words >> c->codePage);
    } else if (word == "folder") {
      ok = words >> value && UnhexValue(value, &c->folder);
    } else if (word == "launcher") {
      ok = words >> value && UnhexValue(value, &c->launcher);
    } else if (word == "line") {
      ok = hasLine = words >> value && UnhexValue(value, &c->line);
    } else if (word == "parameters") {
      ok = hasParameters = words >> value && UnhexValue(value, &c->parameters);
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "case " + c->name + ": cannot read '" + word + "'";
      return false;
    }
  }
  if (!hasLine || hasParameters != c->withGame) {
    *error = "case " + c->name + ": needs a line, and parameters unless without-game";
    return false;
  }
  return true;
}

std::string WindowsVersion() {
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  using WineVersionFunction = const char*(CDECL*)();
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto rtlGetVersion = reinterpret_cast<GetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  auto wineGetVersion = reinterpret_cast<WineVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  std::string version = "unknown";
  if (rtlGetVersion && rtlGetVersion(&info) == 0) {
    version = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + " build " +
              std::to_string(info.dwBuildNumber);
  }
  SYSTEM_INFO system;
  GetNativeSystemInfo(&system);
  version += system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? ", 64-bit" : ", 32-bit";
  if (wineGetVersion) version += std::string(", Wine ") + wineGetVersion();
  return version;
}

// Everything the kit says goes to the console and to the results file alike.
struct Report {
  std::ofstream file;
  void Line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    file << line << "\r\n" << std::flush;
  }
};

// Started by a double-click, the console closes with the program; keep it
// open until the reader is done. Not when another program started the kit.
void WaitIfOwnConsole() {
  DWORD processes[2];
  DWORD mode;
  if (GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    std::printf("Press Enter to close.\n");
    std::getchar();
  }
}

// Checks every file SHA256SUMS lists. False, after reporting each mismatch,
// when one differs or is missing.
bool FilesMatch(const std::string& folder, const std::string& sums, Report* report) {
  bool match = true;
  int listed = 0;
  std::istringstream lines(sums);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string expected = line.substr(0, 64);
    const std::string name = line.size() > 66 ? line.substr(66) : "";
    std::string bytes;
    if (!ReadFileBytes(folder + name, &bytes)) {
      report->Line("FAIL checksum: " + name + " is missing");
      match = false;
    } else if (Sha256(bytes) != expected) {
      report->Line("FAIL checksum: " + name + ": expected " + expected + ", came " + Sha256(bytes));
      match = false;
    }
    ++listed;
  }
  if (!listed) {
    report->Line("FAIL checksum: SHA256SUMS lists no files");
    match = false;
  }
  return match;
}

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> only;
  long randomLimit = -1;  // -1: all of the random trial
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    char* end = nullptr;
    if (option == "--case" && i + 1 < argc) {
      only.insert(argv[++i]);
      continue;
    }
    if (option == "--random" && i + 1 < argc) {
      randomLimit = std::strtol(argv[++i], &end, 10);
      if (randomLimit >= 0 && *end == '\0') continue;
    }
    std::fprintf(stderr, "usage: check.exe [--case NAME]... [--random N]\n");
    return 2;
  }
  Kit kit;
  kit.folder = FolderOf(ModulePath());
  Report report;
  report.file.open(kit.folder + "results.txt", std::ios::binary);
  std::string sums, casesText;
  const bool haveSums = ReadFileBytes(kit.folder + "SHA256SUMS", &sums);
  report.Line("tovaldrine check kit " + (haveSums ? Sha256(sums) : std::string("(no SHA256SUMS)")));
  report.Line("windows " + WindowsVersion());
  const UINT codePage = GetACP();
  report.Line("ansi code page " + std::to_string(codePage));
  if (!report.file) std::printf("note: results.txt cannot be written beside check.exe\n");

  int passed = 0, failed = 0, skipped = 0;
  auto finish = [&](int code) {
    report.Line(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed, " +
                std::to_string(skipped) + " skipped");
    WaitIfOwnConsole();
    return code;
  };
  if (!haveSums || !FilesMatch(kit.folder, sums, &report)) {
    ++failed;
    return finish(1);
  }
  std::vector<Case> cases;
  if (!ReadFileBytes(kit.folder + "cases.txt", &casesText)) {
    report.Line("FAIL cases.txt cannot be read");
    ++failed;
    return finish(2);
  }
  std::map<UINT, long> randomTaken;  // by code page
  std::istringstream lines(casesText);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Case c;
    std::string error;
    if (!ParseCase(line, &c, &error)) {
      report.Line("FAIL cases.txt: " + error);
      ++failed;
      return finish(2);
    }
    if (!only.empty() && !only.count(c.name)) continue;
    if (c.random && randomLimit >= 0 && randomTaken[c.codePage]++ >= randomLimit) continue;
    cases.push_back(c);
  }

  kit.scratch = kit.folder + "scratch-" + std::to_string(GetCurrentProcessId()) + "\\";
  kit.decoy = kit.scratch + "elsewhere\\";
  const std::string executable = kit.folder + "tovaldrine.exe";
  const std::string game = kit.folder + "hl.exe";
  if (!CreateDirectoryA(kit.scratch.c_str(), nullptr) || !CreateDirectoryA(kit.decoy.c_str(), nullptr) ||
      !CopyFileA(game.c_str(), (kit.decoy + "hl.exe").c_str(), FALSE)) {
    report.Line("FAIL the scratch folder " + Shown(kit.scratch) + " cannot be made (error " +
                std::to_string(GetLastError()) + ")");
    ++failed;
    return finish(2);
  }

  int runAgain = 0, nothingInARow = 0;
  for (const Case& c : cases) {
    if (c.codePage && c.codePage != codePage) {
      ++skipped;
      continue;
    }
    if (nothingInARow >= kGiveUpAfter) {
      report.Line("FAIL " + c.name + ": not run: " + std::to_string(kGiveUpAfter) +
                  " cases in a row started no game");
      ++failed;
      continue;
    }
    Outcome outcome = RunOnce(c, &kit, executable, game);
    if (outcome.startedNothing && runAgain < kMostRunAgain) {
      ++runAgain;
      Outcome second = RunOnce(c, &kit, executable, game);
      if (second.problems.empty()) {
        report.Line("note: " + c.name + " passed at the second try; the first: " + outcome.problems.front());
      }
      outcome = second;
    }
    RemoveLeftovers(&kit);
    nothingInARow = outcome.startedNothing ? nothingInARow + 1 : 0;
    if (outcome.problems.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    for (const std::string& problem : outcome.problems) report.Line("FAIL " + c.name + ": " + problem);
  }
  if (!RemoveTree(kit.scratch, 10000)) report.Line("note: the scratch folder " + Shown(kit.scratch) + " was left behind");
  if (cases.empty()) {
    report.Line("FAIL no case " + (only.empty() ? std::string("in cases.txt") : "of that name"));
    ++failed;
  }
  return finish(failed ? 1 : 0);
}
