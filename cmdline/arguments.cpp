#include "cmdline/arguments.h"

#include <cstring>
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

// Whether the character at `position` ends the argument: the NUL, or
// whitespace outside quotes.
bool EndsArgument(const char* position, bool quoted) {
  return *position == '\0' || (!quoted && IsWhitespace(position));
}

// Skips to one argument and walks it. Every byte of every character that
// belongs to it (quotes excluded) is copied to `out` when one is given;
// measuring, copying and skipping take this same walk, so they cannot
// disagree.
ArgumentCopy WalkArgument(const char* position, char* out) {
  position = SkipToArgument(position);
  std::size_t length = 0;
  bool quoted = false;
  while (!EndsArgument(position, quoted)) {
    if (*position == kQuote) {
      quoted = !quoted;
      position = platform::CharNextA(position);
      continue;
    }
    // The characters up to the next quote or the argument's end, copied in
    // one step. Only a character's first byte is tested: a trail byte equal
    // to a quote or a space is part of its character.
    const char* run = position;
    do {
      position = platform::CharNextA(position);
    } while (*position != kQuote && !EndsArgument(position, quoted));
    const std::size_t size = static_cast<std::size_t>(position - run);
    if (out) std::memcpy(out + length, run, size);
    length += size;
  }
  return {position, length};
}

}  // namespace

ArgumentCopy CopyArgument(const char* position, char* out) { return WalkArgument(position, out); }

const char* SkipArgument(const char* position) { return WalkArgument(position, nullptr).stop; }

ArgumentRead NextArgument(const char* position) {
  // Measured, then copied into a string of that length.
  const ArgumentCopy measured = WalkArgument(position, nullptr);
  Text argument(measured.length, '\0');
  WalkArgument(position, &argument[0]);
  return {std::move(argument), measured.stop};
}
