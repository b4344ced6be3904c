#include "kit/start_up.h"

#include <windows.h>

#include <vector>

#include "kit/download_mark.h"
#include "kit/record.h"
#include "kit/start_up_figure.h"

const char kStartUpName[] = "start-up";

namespace {

constexpr DWORD kWaitMs = 10000;
// Starts through the release in a row that brought no game, after which the
// figure is given up: something holds the shell (on a network path, the zone
// check's question), and each such start costs 20 s.
constexpr int kGiveUpAfter = 3;

// Starts `application` with `commandLine` in `folder`, where the game writes
// its record, and gives the time in ms from just before CreateProcessW to the
// game's start. False when no game came in time.
bool TimedStart(const std::wstring& application, const std::wstring& commandLine,
                const std::wstring& folder, const std::string& tag, double* ms) {
  SetEnvironmentVariableA("TOVALDRINE_TEST_CASE", tag.c_str());
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  LARGE_INTEGER before, frequency;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, kWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  const Record record = AwaitRecord(folder, tag, kWaitMs);
  if (!record.found || record.started == 0) return false;
  *ms = static_cast<double>(record.started - before.QuadPart) * 1000.0 /
        static_cast<double>(frequency.QuadPart);
  return true;
}

}  // namespace

std::string StartUpFigure(Kit* kit, int starts) {
  const std::wstring folder = kit->scratch + L"start-up\\";
  const std::wstring release = folder + L"tovaldrine.exe", game = folder + L"hl.exe";
  if (!CreateDirectoryW(folder.c_str(), nullptr) || !CopyWithoutMark(kit->release, release) ||
      !CopyWithoutMark(kit->game, game)) {
    return "figure start-up: none: its folder could not be made (error " +
           std::to_string(GetLastError()) + ")";
  }
  std::vector<double> throughRelease, direct;
  int lostInARow = 0;
  // The first of each warms the caches and is not counted.
  for (int i = -1; i < starts; ++i) {
    if (lostInARow >= kGiveUpAfter) {
      // Said of the starts made, i of each counted.
      return StartUpLine(throughRelease, direct, i) + "; given up after " +
             std::to_string(kGiveUpAfter) + " starts of the release in a row brought no game";
    }
    const std::string tag =
        "start-up-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i);
    double ms = 0;
    const bool came = TimedStart(release, L"\"" + release + L"\"", folder, tag + "-release", &ms);
    lostInARow = came ? 0 : lostInARow + 1;
    if (came && i >= 0) throughRelease.push_back(ms);
    if (TimedStart(game, L"\"" + game + L"\" -game tovaldrine ", folder, tag + "-direct", &ms) &&
        i >= 0) {
      direct.push_back(ms);
    }
  }
  return StartUpLine(throughRelease, direct, starts);
}
