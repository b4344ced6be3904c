// A stand-in for the Windows layer, for the host tests and the fuzzer. It holds
// the command line and module path a test gives it, steps characters as a
// single-byte or a code page 932 system would, and records the calls that have
// an effect.
#pragma once

#include <string>
#include <vector>

namespace standin {

enum class CodePage { SingleByte, Cp932 };

// Forgets everything from the last test; the line is empty, the code page
// single-byte, the module path empty.
void Reset();

// The line is kept in a block of exactly its size plus the NUL, so that reading
// past its end is caught by AddressSanitizer.
void SetCommandLine(const std::string& line);
// Points the line at a caller's NUL-terminated buffer, which must outlive its use.
void UseCommandLine(const char* line);
void SetModulePath(const std::string& path);
// GetModuleFileNameA reports failure (0) from now on.
void FailModuleFileName();
void SetCodePage(CodePage codePage);
// The allocation after `count` more succeed fails.
void FailAllocationAfter(long count);

// The calls with an effect, in order, spelled like C calls with quoted strings;
// CharNextA and the heap are not recorded.
const std::vector<std::string>& Calls();
// Heap blocks handed out and not yet freed.
long LiveBlocks();
// What LiveBlocks() was when ExitProcess was called.
long LiveBlocksAtExit();

// Thrown by the stand-in ExitProcess, which must not return.
struct ProcessExit {
  unsigned code;
};

}  // namespace standin
