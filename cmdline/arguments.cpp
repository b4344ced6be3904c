#include "cmdline/arguments.h"

#include <utility>

#include "platform/platform.h"

namespace {

constexpr char kQuote = '"';
constexpr unsigned kModulePathBufferSize = 261;

unsigned char ByteAt(const char* position) { return static_cast<unsigned char>(*position); }

bool IsWhitespace(const char* position) {
  return ByteAt(position) >= 0x01 && ByteAt(position) <= 0x20;
}

const char* SkipToArgument(const char* position) {
  for (;;) {
    while (*position != '\0' && IsWhitespace(position)) position = platform::CharNextA(position);
    if (position[0] != kQuote || position[1] != kQuote) return position;
    position += 2;
  }
}

}  // namespace

const char* AppendArgument(const char* position, Text& out) {
  position = SkipToArgument(position);
  bool quoted = false;
  while (*position != '\0' && (quoted || ByteAt(position) > 0x20)) {
    const char* next = platform::CharNextA(position);
    if (*position == kQuote) {
      quoted = !quoted;
      position = next;
    } else {
      // Every byte of the character: a trail byte equal to a quote is no quote.
      while (position != next) out.push_back(*position++);
    }
  }
  return position;
}

ArgumentRead NextArgument(const char* position) {
  Text argument;
  const char* stop = AppendArgument(position, argument);
  return {std::move(argument), stop};
}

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
