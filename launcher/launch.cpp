#include "launcher/launch.h"

#include <cstring>

#include "cmdline/arguments.h"
#include "platform/platform.h"

namespace {

constexpr char kParameterPrefix[] = "-game tovaldrine ";
constexpr char16_t kShellVerb[] = u"open";
constexpr char16_t kGameExecutable[] = u"hl.exe";
constexpr int kShowNormal = 1;  // SW_SHOWNORMAL, whatever show state we were started with
// CP_ACP and no flags: the conversion ShellExecuteA makes of its strings.
constexpr unsigned kAnsiCodePage = 0;
constexpr unsigned long kNoFlags = 0;
// MAX_PATH, which nearly every path fits, and the longest path Windows has,
// 32,767 UTF-16 units and the NUL.
constexpr unsigned kShortPathCapacity = 260;
constexpr unsigned kLongestPathCapacity = 32768;
// ShellExecuteW answers more than this when it started the program.
constexpr std::uintptr_t kShellStarted = 32;

// All but the exit: the sequence's strings are released when it returns,
// before the process ends.
unsigned RunLaunchSequence() {
  // One string, cut in place: the launcher's path, its folder, the game's path.
  WideText path = LauncherPath();
  CutToDirectory(path);
  // Without a folder of its own the launcher has no hl.exe of its own: a bare
  // name would have the shell search the caller's folder and the PATH.
  if (path.empty()) return kNoFolderExitCode;
  // A game started in the caller's folder would find its files missing.
  if (!platform::SetCurrentDirectoryW(path.c_str()))
    return FolderChangeExitCode(platform::GetLastError());
  path += kGameExecutable;
  Text parameters = LaunchParameters();
  const WideBuffer wideParameters = WideFromAnsi(parameters);
  return LaunchExitCode(platform::ShellExecuteW(nullptr, kShellVerb, path.c_str(),
                                                wideParameters.c_str(), nullptr, kShowNormal));
}

// A path that filled MAX_PATH units may have been cut: read it again into
// twice as many, and so on up to the longest path there is.
WideText LongLauncherPath() {
  WideText path;
  for (unsigned capacity = 2 * kShortPathCapacity;;) {
    path.resize(capacity);
    const unsigned length = platform::GetModuleFileNameW(nullptr, &path[0], capacity);
    // Cut even at the longest: no path is better than a parent's.
    if (length < capacity || capacity == kLongestPathCapacity) {
      path.resize(length < capacity ? length : 0);
      return path;
    }
    capacity = capacity < kLongestPathCapacity / 2 ? 2 * capacity : kLongestPathCapacity;
  }
}

}  // namespace

WideText LauncherPath() {
  // Read into MAX_PATH units on the stack: only what Windows wrote is copied.
  char16_t shortPath[kShortPathCapacity];
  const unsigned length = platform::GetModuleFileNameW(nullptr, shortPath, kShortPathCapacity);
  return length < kShortPathCapacity ? WideText(shortPath, length) : LongLauncherPath();
}

void CutToDirectory(WideText& launcherPath) {
  // Past the last backslash, or 0 when there is none. In UTF-16 a backslash
  // is never part of another character.
  launcherPath.resize(launcherPath.rfind(u'\\') + 1);
}

namespace {

// `prefix` and then every argument after the program name, each with one
// space in front, in one pass over the line: the same arguments as
// ArgumentAt(1..ArgumentCount()), without rescanning the line for each.
Text ArgumentsAfter(const char* prefix) {
  const char* line = platform::GetCommandLineA();
  const std::size_t prefixSize = std::strlen(prefix);
  // Room for the prefix and the arguments, written in place and cut to what
  // they took. The arguments are never longer than the line: each argument's
  // space stands for at least one separator before it, and quotes are
  // dropped. One byte more holds the space written ahead of the empty
  // argument that ends the list.
  Text out(prefixSize + std::strlen(line) + 1, '\0');
  std::memcpy(&out[0], prefix, prefixSize);
  std::size_t end = prefixSize;
  const char* position = SkipArgument(line);  // the program name
  for (;;) {
    out[end] = ' ';
    const ArgumentCopy copy = CopyArgument(position, &out[end + 1]);
    if (copy.length == 0) break;
    end += 1 + copy.length;
    position = copy.stop;
  }
  out.resize(end);
  return out;
}

}  // namespace

Text ForwardedArguments() { return ArgumentsAfter(""); }

Text LaunchParameters() { return ArgumentsAfter(kParameterPrefix); }

WideBuffer WideFromAnsi(const Text& text) {
  if (text.empty()) return WideBuffer(0);
  const int size = static_cast<int>(text.size());
  const int length =
      platform::MultiByteToWideChar(kAnsiCodePage, kNoFlags, text.data(), size, nullptr, 0);
  // With valid arguments the conversion fails only for want of resources;
  // starting the game without its parameters would be no launch at all.
  if (length <= 0) platform::OutOfMemory();
  WideBuffer wide(static_cast<std::size_t>(length));
  if (platform::MultiByteToWideChar(kAnsiCodePage, kNoFlags, text.data(), size, wide.data(),
                                    length) != length) {
    platform::OutOfMemory();
  }
  return wide;
}

unsigned LaunchExitCode(std::uintptr_t shellResult) {
  if (shellResult > kShellStarted) return kGameStartedExitCode;
  // 0 is the shell's "out of memory or resources".
  if (shellResult == 0) return kOutOfMemoryExitCode;
  return static_cast<unsigned>(shellResult);
}

unsigned FolderChangeExitCode(unsigned lastError) {
  // Windows gives a reason with every failure; should it not, the launcher
  // still must not say 0.
  return lastError != 0 ? lastError : kNoFolderExitCode;
}

void LauncherMain() { platform::ExitProcess(RunLaunchSequence()); }
