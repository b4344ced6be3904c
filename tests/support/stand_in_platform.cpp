#include "tests/support/stand_in_platform.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "tests/support/system_stepping.h"

namespace standin {
namespace {

struct State {
  std::unique_ptr<char[]> ownedLine;
  const char* line = "";
  std::string modulePath;
  bool moduleFileFails = false;
  CodePage codePage = CodePage::SingleByte;
  // The system's stepping for that code page, if it has it; looked up once,
  // not for every character.
  CharStep systemStep = SystemCharNext(CodePage::SingleByte);
  long allocationsUntilFailure = -1;
  std::vector<std::string> calls;
  long liveBlocks = 0;
  long liveBlocksAtExit = -1;
};

State& S() {
  static State state;
  return state;
}

std::string Quoted(const char* text) {
  return text ? "\"" + std::string(text) + "\"" : std::string("null");
}

bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

void Reset() { S() = State(); }

// Never steps past the NUL: on the NUL it stays, and a lead byte right before
// the NUL steps one byte, as CharNextA does.
const char* ModelCharNext(CodePage codePage, const char* position) {
  if (*position == '\0') return position;
  if (codePage == CodePage::Cp932 && IsCp932LeadByte(static_cast<unsigned char>(position[0])) &&
      position[1] != '\0') {
    return position + 2;
  }
  return position + 1;
}

void SetCommandLine(const std::string& line) {
  S().ownedLine.reset(new char[line.size() + 1]);
  std::memcpy(S().ownedLine.get(), line.c_str(), line.size() + 1);
  S().line = S().ownedLine.get();
}

void UseCommandLine(const char* line) { S().line = line; }
void SetModulePath(const std::string& path) { S().modulePath = path; }
void FailModuleFileName() { S().moduleFileFails = true; }
void SetCodePage(CodePage codePage) {
  S().codePage = codePage;
  S().systemStep = SystemCharNext(codePage);
}
void FailAllocationAfter(long count) { S().allocationsUntilFailure = count; }
const std::vector<std::string>& Calls() { return S().calls; }
long LiveBlocks() { return S().liveBlocks; }
long LiveBlocksAtExit() { return S().liveBlocksAtExit; }

}  // namespace standin

namespace platform {

using standin::S;

const char* GetCommandLineA() {
  S().calls.push_back("GetCommandLineA()");
  return S().line;
}

// Like Windows: a path too long for the buffer is cut and NUL-terminated, and
// the full buffer size is reported.
unsigned GetModuleFileNameA(void* module, char* buffer, unsigned size) {
  S().calls.push_back("GetModuleFileNameA(" + std::string(module ? "module" : "null") + ", " +
                      std::to_string(size) + ")");
  if (S().moduleFileFails || size == 0) return 0;
  const std::string& path = S().modulePath;
  if (path.size() < size) {
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<unsigned>(path.size());
  }
  std::memcpy(buffer, path.data(), size - 1);
  buffer[size - 1] = '\0';
  return size;
}

void SetCurrentDirectoryA(const char* path) {
  S().calls.push_back("SetCurrentDirectoryA(" + standin::Quoted(path) + ")");
}

void ExitProcess(unsigned code) {
  S().calls.push_back("ExitProcess(" + std::to_string(code) + ")");
  S().liveBlocksAtExit = S().liveBlocks;
  throw standin::ProcessExit{code};
}

void* HeapAlloc(std::size_t size) {
  if (S().allocationsUntilFailure == 0) return nullptr;
  if (S().allocationsUntilFailure > 0) --S().allocationsUntilFailure;
  ++S().liveBlocks;
  return std::malloc(size ? size : 1);
}

void HeapFree(void* block) {
  if (block) --S().liveBlocks;
  std::free(block);
}

const char* CharNextA(const char* position) {
  if (S().systemStep) return S().systemStep(position);
  return standin::ModelCharNext(S().codePage, position);
}

void ShellExecuteA(void* owner, const char* verb, const char* file, const char* parameters,
                   const char* directory, int show) {
  S().calls.push_back("ShellExecuteA(" + std::string(owner ? "window" : "null") + ", " +
                      standin::Quoted(verb) + ", " + standin::Quoted(file) + ", " +
                      standin::Quoted(parameters) + ", " + standin::Quoted(directory) + ", " +
                      std::to_string(show) + ")");
}

}  // namespace platform
