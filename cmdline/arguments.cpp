#include "cmdline/arguments.h"

#include <utility>

#include "platform/platform.h"

namespace {

constexpr char kQuote = '"';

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
