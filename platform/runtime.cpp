// What the executable would otherwise take from the C and C++ runtimes, which it
// does not link: the memory primitives the compiler may call, and libstdc++'s
// error hooks. The target is built with -fno-tree-loop-distribute-patterns, so
// the loops below are not turned back into calls to themselves. memcpy and
// memset stay out of line: the compiler then copies and fills strings with the
// processor's string instructions (rep movsb, rep stosb) where it would
// otherwise inline these loops, a few instructions a byte, into every copy and
// fill. The string code reaches the hooks only for a length beyond memory or a
// null pointer given as a string, so they end the process as running out of
// memory does.
#include <cstddef>

#include "platform/text.h"

extern "C" {

__attribute__((noinline)) void* memcpy(void* destination, const void* source, std::size_t size) {
  auto* out = static_cast<unsigned char*>(destination);
  auto* in = static_cast<const unsigned char*>(source);
  while (size--) *out++ = *in++;
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) {
  auto* out = static_cast<unsigned char*>(destination);
  auto* in = static_cast<const unsigned char*>(source);
  if (out < in) {
    while (size--) *out++ = *in++;
  } else {
    while (size--) out[size] = in[size];
  }
  return destination;
}

__attribute__((noinline)) void* memset(void* destination, int value, std::size_t size) {
  auto* out = static_cast<unsigned char*>(destination);
  while (size--) *out++ = static_cast<unsigned char>(value);
  return destination;
}

int memcmp(const void* left, const void* right, std::size_t size) {
  auto* a = static_cast<const unsigned char*>(left);
  auto* b = static_cast<const unsigned char*>(right);
  for (; size; --size, ++a, ++b) {
    if (*a != *b) return *a - *b;
  }
  return 0;
}

std::size_t strlen(const char* text) {
  const char* end = text;
  while (*end) ++end;
  return end - text;
}

}  // extern "C"

namespace std {

void __throw_length_error(const char*) { platform::OutOfMemory(); }
void __throw_logic_error(const char*) { platform::OutOfMemory(); }
void __throw_out_of_range_fmt(const char*, ...) { platform::OutOfMemory(); }
void __throw_bad_alloc() { platform::OutOfMemory(); }

}  // namespace std
