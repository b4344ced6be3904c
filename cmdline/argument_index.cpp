// The tokeniser by index: ArgumentCount and ArgumentAt, for the tests, the
// fuzzer and the benchmark. The launcher reads its arguments in one pass
// (LaunchParameters) and its path through the wide call, so it does
// not link this file: the release neither carries this code nor imports
// GetModuleFileNameA.
#include <utility>

#include "cmdline/arguments.h"
#include "platform/platform.h"

namespace {

constexpr unsigned kModulePathBufferSize = 261;

}  // namespace

int ArgumentCount() {
  const char* position = NextArgument(platform::GetCommandLineA()).stop;
  int count = 0;
  for (;;) {
    ArgumentRead read = NextArgument(position);
    if (read.argument.empty()) return count;
    ++count;
    position = read.stop;
  }
}

Text ArgumentAt(int index) {
  if (index == 0) {
    char buffer[kModulePathBufferSize];
    unsigned written = platform::GetModuleFileNameA(nullptr, buffer, kModulePathBufferSize);
    return Text(buffer, written);
  }
  // A negative index never comes down to 0; answering at once also keeps the
  // count from running below INT_MIN.
  if (index < 0) return Text();
  const char* position = platform::GetCommandLineA();
  for (;;) {
    ArgumentRead read = NextArgument(position);
    if (index == 0) return std::move(read.argument);
    if (read.argument.empty()) return Text();
    --index;
    position = read.stop;
  }
}
