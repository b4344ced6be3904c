// The Windows side of platform.h. Results that the launcher never examines are
// dropped here.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

const char* GetCommandLineA() { return ::GetCommandLineA(); }

unsigned GetModuleFileNameA(void* module, char* buffer, unsigned size) {
  return ::GetModuleFileNameA(static_cast<HMODULE>(module), buffer, size);
}

void SetCurrentDirectoryA(const char* path) { ::SetCurrentDirectoryA(path); }

void ExitProcess(unsigned code) { ::ExitProcess(code); }

void* HeapAlloc(std::size_t size) { return ::HeapAlloc(::GetProcessHeap(), 0, size); }

void HeapFree(void* block) { ::HeapFree(::GetProcessHeap(), 0, block); }

const char* CharNextA(const char* position) { return ::CharNextA(position); }

void ShellExecuteA(void* owner, const char* verb, const char* file, const char* parameters,
                   const char* directory, int show) {
  ::ShellExecuteA(static_cast<HWND>(owner), verb, file, parameters, directory, show);
}

}  // namespace platform
