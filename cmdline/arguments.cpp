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

// Walks one argument from its first byte and returns where it stopped. Every
// byte of every character that belongs to it (quotes excluded) is appended to
// `out` when one is given; reading and skipping take this same walk, so they
// cannot disagree.
const char* WalkArgument(const char* position, Text* out) {
  bool quoted = false;
  while (*position != '\0' && (quoted || ByteAt(position) > 0x20)) {
    const char* next = platform::CharNextA(position);
    if (*position == kQuote) {
      quoted = !quoted;
    } else if (out) {
      // Every byte of the character: a trail byte equal to a quote is no quote.
      for (const char* byte = position; byte != next; ++byte) out->push_back(*byte);
    }
    position = next;
  }
  return position;
}

}  // namespace

const char* AppendArgument(const char* position, Text& out) {
  return WalkArgument(SkipToArgument(position), &out);
}

const char* SkipArgument(const char* position) {
  return WalkArgument(SkipToArgument(position), nullptr);
}

ArgumentRead NextArgument(const char* position) {
  Text argument;
  const char* stop = AppendArgument(position, argument);
  return {std::move(argument), stop};
}
