#include "launcher/launch.h"

#include "cmdline/arguments.h"
#include "platform/platform.h"

namespace {

constexpr char kParameterPrefix[] = "-game tovaldrine ";
constexpr char kShellVerb[] = "open";
constexpr char kGameExecutable[] = "hl.exe";
constexpr int kShowNormal = 1;  // SW_SHOWNORMAL, whatever show state we were started with

// All but the exit: the three strings are released when it returns, before the
// process ends.
void RunLaunchSequence() {
  Text directory = LauncherDirectory(ArgumentAt(0));
  platform::SetCurrentDirectoryA(directory.c_str());
  Text forwarded = ForwardedArguments();
  Text parameters = LaunchParameters(forwarded);
  platform::ShellExecuteA(nullptr, kShellVerb, kGameExecutable, parameters.c_str(), nullptr,
                          kShowNormal);
}

}  // namespace

Text LauncherDirectory(const Text& modulePath) {
  const char* begin = modulePath.c_str();
  const char* end = begin + modulePath.size();
  const char* cut = begin;
  for (const char* position = begin; position < end;) {
    // A path cut short by GetModuleFileNameA can hold a NUL, which CharNextA
    // would not step over.
    const char* next = *position ? platform::CharNextA(position) : position + 1;
    if (*position == '\\') cut = next;
    position = next;
  }
  return Text(begin, cut);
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

void LauncherMain() {
  RunLaunchSequence();
  platform::ExitProcess(0);
}
