// The Windows side of platform.h. Results that the launcher never examines are
// dropped here.
#include <windows.h>
// shellapi.h takes its types from windows.h.
#include <shellapi.h>

#include "platform/platform.h"

namespace platform {

// This equality is what makes the reinterpret_casts between char16_t and WCHAR pointers below
// valid.
static_assert(sizeof(char16_t) == sizeof(WCHAR), "UTF-16 units are WCHARs");

namespace {

LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

}  // namespace

const char* GetCommandLineA() { return ::GetCommandLineA(); }

unsigned GetModuleFileNameW(void* module, char16_t* buffer, unsigned size) {
  // A null module names the running executable itself.
  return ::GetModuleFileNameW(static_cast<HMODULE>(module), reinterpret_cast<LPWSTR>(buffer), size);
}

bool SetCurrentDirectoryW(const char16_t* path) {
  // Windows' BOOL is reduced to bool; on false, GetLastError still holds the reason.
  return ::SetCurrentDirectoryW(Wide(path)) != FALSE;
}

unsigned GetLastError() { return ::GetLastError(); }

int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* bytes, int size,
                        char16_t* out, int outSize) {
  return ::MultiByteToWideChar(codePage, flags, bytes, size, reinterpret_cast<LPWSTR>(out),
                               outSize);
}

void ExitProcess(unsigned code) { ::ExitProcess(code); }

// With no flags, HeapAlloc returns null on failure instead of raising an exception, which
// HeapAllocator relies on.
void* HeapAlloc(std::size_t size) { return ::HeapAlloc(::GetProcessHeap(), 0, size); }

void HeapFree(void* block) { ::HeapFree(::GetProcessHeap(), 0, block); }

const char* CharNextA(const char* position) { return ::CharNextA(position); }

std::uintptr_t ShellExecuteW(void* owner, const char16_t* verb, const char16_t* file,
                             const char16_t* parameters, const char16_t* directory, int show) {
  // ShellExecuteW returns an HINSTANCE only for compatibility; its value is the result code, so it
  // is carried as an integer.
  return reinterpret_cast<std::uintptr_t>(::ShellExecuteW(
      static_cast<HWND>(owner), Wide(verb), Wide(file), Wide(parameters), Wide(directory), show));
}

}  // namespace platform
