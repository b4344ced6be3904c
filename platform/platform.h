// The launcher's only door to Windows: one function per Windows call it makes,
// with the Windows name and the same parameters. The Windows build links
// platform_windows.cpp; the host tests and the fuzzer link a stand-in.
//
// Wide strings are UTF-16, as Windows' own: char16_t, which is wchar_t's size
// on Windows and keeps the C runtime's wide-string functions out of the
// launcher.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// kernel32
const char* GetCommandLineA();
// The tokeniser's ArgumentAt(0) only, which the launcher does not link: the
// stand-in layer offers it, the Windows layer does not.
unsigned GetModuleFileNameA(void* module, char* buffer, unsigned size);
unsigned GetModuleFileNameW(void* module, char16_t* buffer, unsigned size);
// False when the folder could not be made the working directory; GetLastError
// then says why.
bool SetCurrentDirectoryW(const char16_t* path);
unsigned GetLastError();
// `size` counts bytes, `outSize` UTF-16 units; a null `out` asks for the length.
int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* bytes, int size,
                        char16_t* out, int outSize);
[[noreturn]] void ExitProcess(unsigned code);
// Process heap; a null result means the memory is gone.
void* HeapAlloc(std::size_t size);
void HeapFree(void* block);

// user32: steps one character in the ANSI code page and never past the NUL.
const char* CharNextA(const char* position);

// shell32: the result as Windows gives it, greater than 32 when the shell
// started the program, else the reason it did not.
std::uintptr_t ShellExecuteW(void* owner, const char16_t* verb, const char16_t* file,
                             const char16_t* parameters, const char16_t* directory, int show);

}  // namespace platform
