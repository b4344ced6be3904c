// The check kit's runner: proves a release of the launcher on the machine it
// runs on, through the real Windows calls. Beside it in its folder stand the
// release (tovaldrine.exe), the stand-in game (hl.exe), the cases (cases.txt,
// see cases.h) and the checksums of them all (SHA256SUMS).
//
//   check.exe [--case NAME]... [--apart NAME]... [--random N] [--starts N] [--expect-mark]
//             [--code-page N]
//
// --case runs only the cases named; --random N only the first N cases of the
// random trial in each code page, for a slow machine; --expect-mark fails the
// run when none of the kit's files carries the download mark, for a kit
// marked on purpose, as Explorer marks what it unzips from a download;
// --code-page N says the run is meant for ANSI code page N, which
// check.exe.manifest beside it asks Windows for (code_page.h): where Windows
// gave another, every case is skipped and results.txt says why; where
// Windows of that build takes what the manifest asks, that is a failure.
//
// After the cases, and apart from them, it asks Windows what becomes of the
// release started by the \\?\ spelling of its path (verbatim_start.h), and
// takes the start-up figure over --starts N starts (start_up.h; 30 unless
// given, 0 for none). Both are lines of results.txt that count neither as
// passed nor as failed; --apart verbatim-start or --apart start-up chooses one
// (alone, or beside the cases --case names).
//
// It first checks every file against SHA256SUMS and runs nothing if one
// differs. Then it runs the cases one by one (try_case.h), each from a folder
// that holds a decoy hl.exe and with another decoy in a folder first on the
// PATH, and skips those written for another ANSI code page.
//
// One line per failure; where games never came and the kit runs from a
// network path, a line naming Windows' zone check as the likely reason
// (unstarted.h); then "N passed, N failed, N skipped". They go to the
// console and to results.txt beside it, under a header with the kit's
// checksum, the release's version (the kit's VERSION), the Windows version
// and machine, the ANSI code page, what Windows makes of the release's
// signature (signature.h), the kit's folder and which of its files carry the
// download mark; and the same as Markdown to summary.md (summary.h). The exit
// code is 0 only when nothing failed; 1 when something failed in a run of the
// cases, or Windows ignored the code page manifest; 2 when the kit ran no
// case: bad arguments, a file missing or not as SHA256SUMS lists it or one it
// runs with unlisted, cases.txt unreadable, no scratch folder, or no case
// chosen. A case skipped for its code page is not a failure.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/cases.h"
#include "kit/checksums.h"
#include "kit/code_page.h"
#include "kit/console.h"
#include "kit/download_mark.h"
#include "kit/files.h"
#include "kit/path_root.h"
#include "kit/report.h"
#include "kit/signature.h"
#include "kit/start_up.h"
#include "kit/summary.h"
#include "kit/try_case.h"
#include "kit/unstarted.h"
#include "kit/verbatim_start.h"
#include "kit/windows_version.h"

namespace {

// Under Wine, a case that started nothing is run once more, this many times a
// run at most: Wine now and then fails a process start. More than that is no
// accident. On Windows, a case that started nothing fails.
constexpr int kMostRunAgain = 5;
// After this many cases in a row that started nothing, the rest are not run.
constexpr int kGiveUpAfter = 10;
// Starts of each kind for the start-up figure: enough for a median and a
// middle half that hold still, in well under a minute on Windows.
constexpr long kStarts = 30;

// The cases of cases.txt that the options choose. False, with a message, when
// the file cannot be read.
bool ReadCases(const std::string& text, const std::set<std::string>& only, long randomLimit,
               std::vector<Case>* cases, std::string* error) {
  std::map<UINT, long> randomTaken;  // by code page
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Case c;
    if (!ParseCase(line, &c, error)) return false;
    if (!only.empty() && !only.count(c.name)) continue;
    if (c.random && randomLimit >= 0 && randomTaken[c.codePage]++ >= randomLimit) continue;
    cases->push_back(c);
  }
  return true;
}

// The scratch folder with its two decoys: one in the folder the cases start
// from, one in a folder put first on the PATH, which every release the kit
// starts inherits.
bool MakeScratch(const std::wstring& kitFolder, Kit* kit) {
  kit->scratch = kitFolder + L"scratch-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  kit->decoy = kit->scratch + L"elsewhere\\";
  kit->onPath = kit->scratch + L"on-path\\";
  if (!CreateDirectoryW(kit->scratch.c_str(), nullptr)) return false;
  for (const std::wstring& folder : {kit->decoy, kit->onPath}) {
    if (!CreateDirectoryW(folder.c_str(), nullptr) ||
        !CopyWithoutMark(kit->game, folder + L"hl.exe")) {
      return false;
    }
  }
  std::wstring path(32768, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", &path[0], static_cast<DWORD>(path.size())));
  const std::wstring onPath = kit->onPath.substr(0, kit->onPath.size() - 1);
  return SetEnvironmentVariableW(L"PATH", (path.empty() ? onPath : onPath + L";" + path).c_str()) !=
         0;
}

// The root of the kit's folder, as results.txt shows it, when that is on a
// network: a share, or a drive mapped to one. Empty otherwise.
std::string NetworkRoot(const std::wstring& folder) {
  const std::wstring root = folder.substr(0, RootLength(folder));
  if (!OnShare(folder) && (root.empty() || GetDriveTypeW(root.c_str()) != DRIVE_REMOTE)) return "";
  return Shown(Utf8(root));
}

// The first line of the kit's VERSION, as a line of results.txt shows it.
std::string KitVersion(const std::wstring& kitFolder) {
  std::string text;
  if (!ReadFileBytes(kitFolder + L"VERSION", &text)) return "unknown (no VERSION in the kit)";
  return Shown(text.substr(0, text.find_first_of("\r\n")));
}

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> only;
  // What runs apart from the cases, when chosen by name.
  std::set<std::string> apart;
  long randomLimit = -1;  // -1: all of the random trial
  bool expectMark = false;
  long starts = kStarts;
  long askedCodePage = 0;  // 0: whatever Windows gives
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    char* end = nullptr;
    if (option == "--expect-mark") {
      expectMark = true;
      continue;
    }
    if (option == "--case" && i + 1 < argc) {
      const std::string name = argv[++i];
      if (name == kVerbatimStartName || name == kStartUpName) {
        std::fprintf(stderr, "check.exe: %s is no case: --apart %s takes it\n", name.c_str(),
                     name.c_str());
        return 2;
      }
      only.insert(name);
      continue;
    }
    if (option == "--apart" && i + 1 < argc) {
      const std::string name = argv[++i];
      if (name == kVerbatimStartName || name == kStartUpName) {
        apart.insert(name);
        continue;
      }
    }
    if (option == "--random" && i + 1 < argc) {
      randomLimit = std::strtol(argv[++i], &end, 10);
      if (randomLimit >= 0 && *end == '\0') continue;
    }
    if (option == "--starts" && i + 1 < argc) {
      starts = std::strtol(argv[++i], &end, 10);
      if (starts >= 0 && starts <= 1000 && *end == '\0') continue;
    }
    if (option == "--code-page" && i + 1 < argc) {
      askedCodePage = std::strtol(argv[++i], &end, 10);
      if (askedCodePage > 0 && askedCodePage <= 65535 && *end == '\0') continue;
    }
    std::fprintf(stderr,
                 "usage: check.exe [--case NAME]... [--apart verbatim-start|start-up]... "
                 "[--random N] [--starts N] [--expect-mark] [--code-page N]\n");
    return 2;
  }
  const std::wstring kitFolder = FolderOf(OwnPath());
  Kit kit;
  kit.release = kitFolder + L"tovaldrine.exe";
  kit.game = kitFolder + L"hl.exe";
  Report report;
  report.file.open((kitFolder + L"results.txt").c_str(), std::ios::binary);
  std::string sums, casesText;
  const bool haveSums = ReadFileBytes(kitFolder + L"SHA256SUMS", &sums);
  report.Line("tovaldrine check kit " + (haveSums ? Sha256(sums) : std::string("(no SHA256SUMS)")));
  report.Line("version " + KitVersion(kitFolder));
  report.Line("windows " + WindowsVersion());
  const UINT codePage = GetACP();
  report.Line("ansi code page " + std::to_string(codePage));
  std::string manifest;
  if (ReadFileBytes(kitFolder + L"check.exe.manifest", &manifest)) {
    kit.manifest = kitFolder + L"check.exe.manifest";
    report.Line("code page manifest asks for " + Shown(ActiveCodePage(manifest)) +
                "; copied beside each release and game");
  }
  report.Line("release signature " + SignatureReport(kit.release));
  report.Line("kit folder " + Shown(Utf8(kitFolder)));
  int passed = 0, failed = 0, skipped = 0;
  if (haveSums) {
    const std::string marked = MarkedFiles(kitFolder, sums);
    report.Line("download mark (Zone.Identifier) on the kit's files: " +
                (marked.empty() ? "none" : marked + "; the kit's copies are made without it"));
    if (expectMark && marked.empty()) {
      report.Line(
          "FAIL download mark: none of the kit's files carries it, and --expect-mark was given");
      ++failed;
    }
  }
  if (!report.file) std::printf("note: results.txt cannot be written beside check.exe\n");

  auto finish = [&](int code) {
    report.Line(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed, " +
                std::to_string(skipped) + " skipped");
    std::ofstream((kitFolder + L"summary.md").c_str(), std::ios::binary) << Summary(report.lines);
    WaitIfOwnConsole();
    return code;
  };
  if (!haveSums || !FilesMatch(kitFolder, sums, &report)) {
    ++failed;
    return finish(2);
  }
  // The question and the figure, chosen by --apart or run with every case.
  const bool named = !only.empty() || !apart.empty();
  const bool askVerbatim = !named || apart.count(kVerbatimStartName) > 0;
  const bool takeFigure = starts > 0 && (!named || apart.count(kStartUpName) > 0);
  const bool onlyExtras = only.empty() && !apart.empty();
  std::vector<Case> cases;
  std::string error;
  if (!ReadFileBytes(kitFolder + L"cases.txt", &casesText)) error = "cannot be read";
  if (!error.empty() || (!onlyExtras && !ReadCases(casesText, only, randomLimit, &cases, &error))) {
    report.Line("FAIL cases.txt: " + error);
    ++failed;
    return finish(2);
  }
  const std::string notGiven =
      askedCodePage
          ? CodePageNotGiven(static_cast<unsigned>(askedCodePage), codePage,
                             kit.manifest.empty() ? "" : ActiveCodePage(manifest), WindowsBuild())
          : "";
  if (!notGiven.empty() && !cases.empty()) {
    report.Line(notGiven);
    skipped = static_cast<int>(cases.size());
    if (notGiven.compare(0, 5, "FAIL ") != 0) return finish(0);
    ++failed;
    return finish(1);
  }
  if (!MakeScratch(kitFolder, &kit)) {
    report.Line("FAIL the scratch folder " + Shown(Utf8(kit.scratch)) + " cannot be made (error " +
                std::to_string(GetLastError()) + ")");
    ++failed;
    return finish(2);
  }

  const bool runAgainAllowed = UnderWine();
  int runAgain = 0, nothingInARow = 0;
  // Every lost start, and those of the cases that failed with one.
  std::map<Lost, int> lost, lostInFailures;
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
    Outcome outcome = TryCase(c, &kit);
    if (outcome.lost != Lost::kNone) ++lost[outcome.lost];
    if (outcome.lost != Lost::kNone && runAgainAllowed && runAgain < kMostRunAgain) {
      ++runAgain;
      Outcome second = TryCase(c, &kit);
      if (second.lost != Lost::kNone) ++lost[second.lost];
      if (second.problems.empty()) {
        report.Line("note: " + c.name +
                    " passed at the second try; the first: " + outcome.problems.front());
      }
      outcome = second;
    }
    RemoveLeftovers(&kit);
    for (const std::string& note : outcome.notes) report.Line("note: " + note);
    nothingInARow = outcome.lost != Lost::kNone ? nothingInARow + 1 : 0;
    if (outcome.problems.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    if (outcome.lost != Lost::kNone) ++lostInFailures[outcome.lost];
    for (const std::string& problem : outcome.problems)
      report.Line("FAIL " + c.name + ": " + problem);
  }
  if (!lost.empty()) report.Line("note: games not started: " + LostStarts(lost));
  const std::string reason = LikelyReason(lostInFailures, NetworkRoot(kitFolder));
  if (!reason.empty()) report.Line(reason);
  if (!cases.empty() || onlyExtras) {
    if (askVerbatim) report.Line(VerbatimStartQuestion(&kit, !NetworkRoot(kitFolder).empty()));
    if (takeFigure) report.Line(StartUpFigure(&kit, static_cast<int>(starts)));
  }
  for (const std::wstring& folder : kit.leftovers) RemoveTree(folder, 10000);
  if (!RemoveTree(kit.scratch, 10000)) {
    report.Line("note: the scratch folder " + Shown(Utf8(kit.scratch)) + " was left behind");
  }
  if (cases.empty() && !onlyExtras) {
    report.Line("FAIL no case " + (only.empty() ? std::string("in cases.txt") : "of that name"));
    ++failed;
    return finish(2);
  }
  return finish(failed ? 1 : 0);
}
