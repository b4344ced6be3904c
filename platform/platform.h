// The launcher's only door to Windows: one function per Windows call it makes,
// with the Windows name and the same parameters. The Windows build links
// platform_windows.cpp; the host tests and the fuzzer link a stand-in.
#pragma once

#include <cstddef>

namespace platform {

// kernel32
const char* GetCommandLineA();
unsigned GetModuleFileNameA(void* module, char* buffer, unsigned size);
void SetCurrentDirectoryA(const char* path);
[[noreturn]] void ExitProcess(unsigned code);
// Process heap; a null result means the memory is gone.
void* HeapAlloc(std::size_t size);
void HeapFree(void* block);

// user32: steps one character in the ANSI code page and never past the NUL.
const char* CharNextA(const char* position);

// shell32
void ShellExecuteA(void* owner, const char* verb, const char* file, const char* parameters,
                   const char* directory, int show);

}  // namespace platform
