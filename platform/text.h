// Text: a counted 8-bit string in the process's ANSI code page, held on the
// process heap; WideText, the same in UTF-16, for what Windows gives and takes
// whole only through its wide calls (paths). Going through the platform's heap
// keeps the C++ runtime's allocator, and with it most of the runtime, out of
// the executable.
#pragma once

#include <cstddef>
#include <string>

#include "launcher/exit_codes.h"
#include "platform/platform.h"

namespace platform {

// Ends the process with kOutOfMemoryExitCode: it launched nothing, so it must
// not say 0.
[[noreturn]] void OutOfMemory();

template <class T>
struct HeapAllocator {
  using value_type = T;

  HeapAllocator() = default;
  template <class U>
  HeapAllocator(const HeapAllocator<U>&) {}

  T* allocate(std::size_t count) {
    if (count > std::size_t(-1) / sizeof(T)) OutOfMemory();
    void* block = HeapAlloc(count * sizeof(T));
    if (!block) OutOfMemory();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { HeapFree(block); }

  // One process heap: any allocator frees what any other allocated.
  friend bool operator==(HeapAllocator, HeapAllocator) { return true; }
  friend bool operator!=(HeapAllocator, HeapAllocator) { return false; }
};

}  // namespace platform

using Text = std::basic_string<char, std::char_traits<char>, platform::HeapAllocator<char>>;
using WideText =
    std::basic_string<char16_t, std::char_traits<char16_t>, platform::HeapAllocator<char16_t>>;
