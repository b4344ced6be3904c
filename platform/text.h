// Text: a counted 8-bit string in the process's ANSI code page, held on the
// process heap; WideText, the same in UTF-16, for what Windows gives and takes
// whole only through its wide calls (paths). Going through the platform's heap
// keeps the C++ runtime's allocator, and with it most of the runtime, out of
// the executable.
#pragma once

#include <cstddef>
#include <string>

#include "base/exit_codes.h"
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

// UTF-16 units and their NUL in one block on the process heap, left unfilled:
// for a string that a Windows call writes whole, which a WideText would first
// fill with zeros, unit by unit.
class WideBuffer {
 public:
  // Room for `size` units; ends the process when the memory is gone.
  explicit WideBuffer(std::size_t size)
      : units_(platform::HeapAllocator<char16_t>().allocate(size + 1)), size_(size) {
    units_[size] = u'\0';
  }
  WideBuffer(WideBuffer&& other) noexcept : units_(other.units_), size_(other.size_) {
    other.units_ = nullptr;
  }
  WideBuffer(const WideBuffer&) = delete;
  WideBuffer& operator=(const WideBuffer&) = delete;
  ~WideBuffer() {
    if (units_) platform::HeapFree(units_);
  }

  char16_t* data() { return units_; }
  const char16_t* data() const { return units_; }
  const char16_t* c_str() const { return units_; }
  std::size_t size() const { return size_; }

 private:
  char16_t* units_;
  std::size_t size_;
};

using Text = std::basic_string<char, std::char_traits<char>, platform::HeapAllocator<char>>;
using WideText =
    std::basic_string<char16_t, std::char_traits<char16_t>, platform::HeapAllocator<char16_t>>;
