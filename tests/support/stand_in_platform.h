// A stand-in for the Windows layer, for the host tests and the fuzzer. It holds
// the command line and module paths a test gives it, steps and converts
// characters as a single-byte, a double-byte (932, 936, 949, 950) or a UTF-8
// system would, answers the
// shell call as the test says, and records the calls that have an effect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// UTF-8 (65001) steps byte by byte, as CharNextA does there: every byte of a
// character of more than one is 0x80 or above, so none is a quote or a
// separator.
enum class CodePage { SingleByte, Cp932, Cp936, Cp949, Cp950, Utf8 };

// Whether `byte` begins a double-byte character in that code page.
bool IsLeadByte(CodePage codePage, unsigned char byte);

// Forgets everything from the last test; the line is empty, the code page
// single-byte, the module paths empty, the shell starts what it is given.
void Reset();

// The line is kept in a block of exactly its size plus the NUL, so that reading
// past its end is caught by AddressSanitizer.
void SetCommandLine(const std::string& line);
// Points the line at a caller's NUL-terminated buffer, which must outlive its use.
void UseCommandLine(const char* line);
// What GetModuleFileNameA gives, in the ANSI code page.
void SetModulePath(const std::string& path);
// What GetModuleFileNameW gives, in UTF-16.
void SetModulePathW(const std::u16string& path);
// GetModuleFileNameA and GetModuleFileNameW report failure (0) from now on.
void FailModuleFileName();
void SetCodePage(CodePage codePage);
// The allocation after `count` more succeed fails.
void FailAllocationAfter(long count);
// MultiByteToWideChar reports failure (0) from now on.
void FailConversion();
// SetCurrentDirectoryW fails from now on, and GetLastError then answers `error`.
void FailSetCurrentDirectory(unsigned error);
// What ShellExecuteW answers: above 32 when it started the program.
void SetShellResult(std::uintptr_t result);

// The calls with an effect, in order, spelled like C calls with quoted
// strings: UTF-16 strings in UTF-8, except the shell's parameters, which are
// shown as the ANSI bytes the started program reads back from them. CharNextA,
// the conversion and the heap are not recorded.
const std::vector<std::string>& Calls();
// Heap blocks handed out and not yet freed.
long LiveBlocks();
// What LiveBlocks() was when ExitProcess was called.
long LiveBlocksAtExit();

// The model's conversion between the ANSI code page and UTF-16: a byte is the
// unit of its own value, a double-byte character the unit lead * 256 + trail.
// Not Windows' tables, but one to one, so that the bytes that went in are the
// bytes that come back.
std::u16string ModelAnsiToWide(CodePage codePage, const std::string& bytes);
std::string ModelWideToAnsi(const std::u16string& wide);
// UTF-16 as UTF-8, a lone surrogate as the three bytes of its own value.
std::string Utf8(const std::u16string& wide);

// Thrown by the stand-in ExitProcess, which must not return.
struct ProcessExit {
  unsigned code;
};

}  // namespace standin
