#include "launcher/launch.h"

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
  WideText directory = LauncherDirectory(LauncherPath());
  // Without a folder of its own the launcher has no hl.exe of its own: a bare
  // name would have the shell search the caller's folder and the PATH.
  if (directory.empty()) return kNoFolderExitCode;
  platform::SetCurrentDirectoryW(directory.c_str());
  WideText game = directory + kGameExecutable;
  Text forwarded = ForwardedArguments();
  Text parameters = LaunchParameters(forwarded);
  WideText wideParameters = WideFromAnsi(parameters);
  return LaunchExitCode(platform::ShellExecuteW(nullptr, kShellVerb, game.c_str(),
                                                wideParameters.c_str(), nullptr, kShowNormal));
}

}  // namespace

WideText LauncherPath() {
  // Read into MAX_PATH units on the stack: only what Windows wrote is copied.
  char16_t shortPath[kShortPathCapacity];
  const unsigned length = platform::GetModuleFileNameW(nullptr, shortPath, kShortPathCapacity);
  if (length < kShortPathCapacity) return WideText(shortPath, length);
  // A path that fills the buffer may have been cut: read it again into a
  // larger one, up to the longest path there is.
  for (unsigned capacity = 2 * kShortPathCapacity;;) {
    WideText path(capacity, u'\0');
    const unsigned read = platform::GetModuleFileNameW(nullptr, &path[0], capacity);
    if (read < capacity) {
      path.resize(read);
      return path;
    }
    // Cut even there: no path is better than a parent's.
    if (capacity == kLongestPathCapacity) return WideText();
    capacity = capacity < kLongestPathCapacity / 2 ? 2 * capacity : kLongestPathCapacity;
  }
}

WideText LauncherDirectory(const WideText& launcherPath) {
  // Past the last backslash, or 0 when there is none. In UTF-16 a backslash
  // is never part of another character.
  return launcherPath.substr(0, launcherPath.rfind(u'\\') + 1);
}

// One pass over the line: the same arguments as ArgumentAt(1..ArgumentCount()),
// without rescanning the line for each of them.
Text ForwardedArguments() {
  Text forwarded;
  const char* position = NextArgument(platform::GetCommandLineA()).stop;  // the program name
  for (;;) {
    ArgumentRead read = NextArgument(position);
    if (read.argument.empty()) return forwarded;
    forwarded += ' ';
    forwarded += read.argument;
    position = read.stop;
  }
}

Text LaunchParameters(const Text& forwardedArguments) {
  Text parameters(kParameterPrefix);
  parameters += forwardedArguments;
  return parameters;
}

WideText WideFromAnsi(const Text& text) {
  if (text.empty()) return WideText();
  const int size = static_cast<int>(text.size());
  const int length =
      platform::MultiByteToWideChar(kAnsiCodePage, kNoFlags, text.data(), size, nullptr, 0);
  // With valid arguments the conversion fails only for want of resources;
  // starting the game without its parameters would be no launch at all.
  if (length <= 0) platform::OutOfMemory();
  WideText wide(static_cast<std::size_t>(length), u'\0');
  if (platform::MultiByteToWideChar(kAnsiCodePage, kNoFlags, text.data(), size, &wide[0], length) !=
      length) {
    platform::OutOfMemory();
  }
  return wide;
}

unsigned LaunchExitCode(std::uintptr_t shellResult) {
  if (shellResult > kShellStarted) return 0;
  // 0 is the shell's "out of memory or resources".
  if (shellResult == 0) return platform::kOutOfMemoryExitCode;
  return static_cast<unsigned>(shellResult);
}

void LauncherMain() { platform::ExitProcess(RunLaunchSequence()); }
