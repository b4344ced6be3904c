#include "tests/support/stand_in_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "tests/support/system_stepping.h"

namespace standin {
namespace {

// Every setter and platform function works on the single instance S returns; Reset swaps in a
// default-constructed one. The default shellResult of 42 is above 32, so the shell reports a
// started program.
struct State {
  std::unique_ptr<char[]> ownedLine;
  // Starts as an empty string, not null, so GetCommandLineA before any SetCommandLine still gives
  // a readable line.
  const char* line = "";
  std::string modulePath;
  std::u16string modulePathW;
  bool moduleFileFails = false;
  bool conversionFails = false;
  bool folderChangeFails = false;
  unsigned lastError = 0;
  std::uintptr_t shellResult = 42;
  CodePage codePage = CodePage::SingleByte;
  // The system's stepping for that code page, if it has it; looked up once,
  // not for every character.
  CharStep systemStep = SystemCharNext(CodePage::SingleByte);
  // -1 never fails, 0 fails the next allocation, and a positive count is used up one success at a
  // time.
  long allocationsUntilFailure = -1;
  std::vector<std::string> calls;
  long liveBlocks = 0;
  // Stays -1 until ExitProcess runs, so a run that never reached it cannot pass as leaking
  // nothing.
  long liveBlocksAtExit = -1;
};

State& S() {
  static State state;
  return state;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Quoted(const char16_t* text) { return text ? Quoted(Utf8(text)) : "null"; }

// Like Windows: a path too long for the buffer is cut and NUL-terminated, and
// the full buffer size is reported.
template <class Char>
unsigned CopyModulePath(const std::basic_string<Char>& path, Char* buffer, unsigned size) {
  // A buffer of size 0 gets the same answer as a failure.
  if (S().moduleFileFails || size == 0) return 0;
  // With size 260, a path of 259 units fits with its NUL and 259 is returned; one of 260 units is
  // cut to 259 plus NUL and 260 is returned, which the caller reads as cut.
  if (path.size() < size) {
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = Char();
    return static_cast<unsigned>(path.size());
  }
  std::copy(path.begin(), path.begin() + (size - 1), buffer);
  buffer[size - 1] = Char();
  return size;
}

}  // namespace

bool IsLeadByte(CodePage codePage, unsigned char byte) {
  switch (codePage) {
    case CodePage::Cp932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case CodePage::Cp936:
    case CodePage::Cp949:
    case CodePage::Cp950:
      return byte >= 0x81 && byte <= 0xFE;
    case CodePage::SingleByte:
    case CodePage::Utf8:
      break;
  }
  return false;
}

// Assigning a fresh State also frees the owned line and empties the call log.
void Reset() { S() = State(); }

// Any number not listed, 1252 for one, steps as a single-byte page.
CodePage KindOf(unsigned codePage) {
  switch (codePage) {
    case 932:
      return CodePage::Cp932;
    case 936:
      return CodePage::Cp936;
    case 949:
      return CodePage::Cp949;
    case 950:
      return CodePage::Cp950;
    case 65001:
      return CodePage::Utf8;
    default:
      return CodePage::SingleByte;
  }
}

// Never steps past the NUL: on the NUL it stays, and a lead byte right before
// the NUL steps one byte, as CharNextA does.
const char* ModelCharNext(CodePage codePage, const char* position) {
  if (*position == '\0') return position;
  // A lead byte just before the NUL steps one byte, onto the NUL, never past it.
  if (IsLeadByte(codePage, static_cast<unsigned char>(position[0])) && position[1] != '\0') {
    return position + 2;
  }
  return position + 1;
}

void SetCommandLine(const std::string& line) {
  // Exactly the line plus its NUL, so a read one byte past the end leaves the block.
  S().ownedLine.reset(new char[line.size() + 1]);
  std::memcpy(S().ownedLine.get(), line.c_str(), line.size() + 1);
  S().line = S().ownedLine.get();
}

void UseCommandLine(const char* line) { S().line = line; }
void SetModulePath(const std::string& path) { S().modulePath = path; }
void SetModulePathW(const std::u16string& path) { S().modulePathW = path; }
void FailModuleFileName() { S().moduleFileFails = true; }
void SetCodePage(CodePage codePage) {
  S().codePage = codePage;
  // Looked up again so CharNextA steps by the page now in force.
  S().systemStep = SystemCharNext(codePage);
}
void FailAllocationAfter(long count) { S().allocationsUntilFailure = count; }
void FailConversion() { S().conversionFails = true; }
void FailSetCurrentDirectory(unsigned error) {
  S().folderChangeFails = true;
  S().lastError = error;
}
void SetShellResult(std::uintptr_t result) { S().shellResult = result; }
const std::vector<std::string>& Calls() { return S().calls; }
long LiveBlocks() { return S().liveBlocks; }
long LiveBlocksAtExit() { return S().liveBlocksAtExit; }

std::u16string ModelAnsiToWide(CodePage codePage, const std::string& bytes) {
  std::u16string wide;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    // In 932, "a\x83\x5C\x83" gives 0x0061, 0x835C and 0x0083: the last lead byte has no trail and
    // stands alone, three units in all.
    if (IsLeadByte(codePage, byte) && i + 1 < bytes.size()) {
      wide += static_cast<char16_t>(byte << 8 | static_cast<unsigned char>(bytes[++i]));
    } else {
      wide += static_cast<char16_t>(byte);
    }
  }
  return wide;
}

std::string ModelWideToAnsi(const std::u16string& wide) {
  std::string bytes;
  for (char16_t unit : wide) {
    // A unit above 0xFF came from a lead byte of at least 0x81, so its high byte is never 0 and
    // the round trip gives back the same bytes.
    if (unit > 0xFF) bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  return bytes;
}

std::string Utf8(const std::u16string& wide) {
  std::string utf8;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] < 0xE000) {
      // For 🎮, D83C DFAE gives 0x10000 + (0x3C << 10) + 0x3AE = 0x1F3AE; a lone surrogate skips
      // this and takes the three-byte branch.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | c >> 12);
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | c >> 18);
      utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace standin

namespace platform {

using standin::S;

const char* GetCommandLineA() {
  S().calls.push_back("GetCommandLineA()");
  return S().line;
}

unsigned GetModuleFileNameA(void* module, char* buffer, unsigned size) {
  // The call is logged before it is answered, so failing calls show in the log too.
  S().calls.push_back("GetModuleFileNameA(" + std::string(module ? "module" : "null") + ", " +
                      std::to_string(size) + ")");
  return standin::CopyModulePath(S().modulePath, buffer, size);
}

unsigned GetModuleFileNameW(void* module, char16_t* buffer, unsigned size) {
  S().calls.push_back("GetModuleFileNameW(" + std::string(module ? "module" : "null") + ", " +
                      std::to_string(size) + ")");
  return standin::CopyModulePath(S().modulePathW, buffer, size);
}

bool SetCurrentDirectoryW(const char16_t* path) {
  S().calls.push_back("SetCurrentDirectoryW(" + standin::Quoted(path) + ")");
  return !S().folderChangeFails;
}

// Only the folder change sets an error here; what it set stays, as Windows' does.
unsigned GetLastError() {
  S().calls.push_back("GetLastError()");
  return S().lastError;
}

// Windows' contract: with no buffer, the length; with one too small, failure.
// Only the ANSI code page (CP_ACP, 0) without flags is modelled.
int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* bytes, int size,
                        char16_t* out, int outSize) {
  // A size of -1 for a NUL-terminated input, or an empty input, answers 0 like a failure.
  if (S().conversionFails || codePage != 0 || flags != 0 || size <= 0) return 0;
  const std::u16string wide =
      standin::ModelAnsiToWide(S().codePage, std::string(bytes, static_cast<std::size_t>(size)));
  const int length = static_cast<int>(wide.size());
  // With no output buffer only the length is given; the caller sizes its buffer and calls again.
  if (!out) return length;
  if (outSize < length) return 0;
  std::copy(wide.begin(), wide.end(), out);
  return length;
}

void ExitProcess(unsigned code) {
  S().calls.push_back("ExitProcess(" + std::to_string(code) + ")");
  // Taken before the throw, which unwinds the code under test before any later cleanup runs.
  S().liveBlocksAtExit = S().liveBlocks;
  throw standin::ProcessExit{code};
}

void* HeapAlloc(std::size_t size) {
  // A failed allocation is neither counted down nor counted live.
  if (S().allocationsUntilFailure == 0) return nullptr;
  if (S().allocationsUntilFailure > 0) --S().allocationsUntilFailure;
  ++S().liveBlocks;
  // A zero-size request gets one byte, so the block is non-null and its HeapFree lowers the count.
  return std::malloc(size ? size : 1);
}

void HeapFree(void* block) {
  if (block) --S().liveBlocks;
  std::free(block);
}

const char* CharNextA(const char* position) {
  // The system's stepping when available, so tests run on Windows check the real CharNextA.
  if (S().systemStep) return S().systemStep(position);
  return standin::ModelCharNext(S().codePage, position);
}

std::uintptr_t ShellExecuteW(void* owner, const char16_t* verb, const char16_t* file,
                             const char16_t* parameters, const char16_t* directory, int show) {
  const std::string shownParameters =
      parameters ? standin::Quoted(standin::ModelWideToAnsi(parameters)) : "null";
  S().calls.push_back("ShellExecuteW(" + std::string(owner ? "window" : "null") + ", " +
                      standin::Quoted(verb) + ", " + standin::Quoted(file) + ", " +
                      shownParameters + ", " + standin::Quoted(directory) + ", " +
                      std::to_string(show) + ")");
  return S().shellResult;
}

}  // namespace platform
