// libFuzzer target over the tokeniser, the parameter assembly and the launcher
// directory, against the stand-in Windows layer. One input feeds every check:
//
//   byte 0, lowest bit    the code page's kind: 0 one byte a step, 1 double-byte
//   byte 0, next two bits what the shell answers: started, 2, 0 or 5
//   byte 0, next two bits the folder change: done, done, failed with 5 or
//                         failed with no reason (0)
//   byte 0, next two bits which of the kind: single-byte, UTF-8, single-byte,
//                         UTF-8; or 932, 936, 949, 950
//   the rest, to a NUL    the command line
//   the rest, whole       the ANSI module path (a path cut by Windows can hold a NUL)
//   the rest, in pairs    the launcher's path in UTF-16, little-endian, to a NUL unit
//   the rest, cut at NULs a list of arguments to quote and read back
//
// The line sits in a heap block of exactly its size and the NUL, so a read past
// it stops AddressSanitizer. A broken property aborts with its name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmdline/arguments.h"
#include "launcher/launch.h"
#include "platform/platform.h"
#include "tests/support/stand_in_platform.h"

namespace {

using standin::CodePage;
using Strings = std::vector<std::string>;

constexpr char kPrefix[] = "-game tovaldrine ";
// The launcher's own exit codes, written out, so that a changed code fails
// here; tests/docs/contract.py holds each to the constant named beside it.
constexpr unsigned kStarted = 0;      // kGameStartedExitCode
constexpr unsigned kNoFolder = 3;     // kNoFolderExitCode
constexpr unsigned kOutOfMemory = 8;  // kOutOfMemoryExitCode

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", property);
  std::abort();
}

std::string Str(const Text& text) { return std::string(text.data(), text.size()); }

// Where each character of `bytes` begins, stepped as the platform steps them;
// a NUL inside counts as one character.
std::vector<std::size_t> CharacterStarts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  const char* begin = bytes.c_str();
  const char* end = begin + bytes.size();
  for (const char* position = begin; position < end;
       position = *position ? platform::CharNextA(position) : position + 1) {
    starts.push_back(position - begin);
  }
  return starts;
}

bool IsLeadByte(char byte) {
  const char pair[] = {byte, 'A', '\0'};
  return platform::CharNextA(pair) == pair + 2;
}

// The arguments after the program name, read one by one with NextArgument,
// checking where each read stops.
Strings ReadArguments(const char* line) {
  Strings arguments;
  const char* position = NextArgument(line).stop;
  for (;;) {
    const ArgumentRead read = NextArgument(position);
    if (read.argument.empty()) {
      Require(*read.stop == '\0', "an argument is empty only at the end of the line");
      return arguments;
    }
    Require(read.stop > position, "a non-empty read moves forward");
    Require(static_cast<unsigned char>(*read.stop) <= 0x20,
            "a read stops on whitespace or on the NUL");
    arguments.push_back(Str(read.argument));
    position = read.stop;
  }
}

std::string Joined(const Strings& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) joined += " " + argument;
  return joined;
}

void CheckLine(const std::string& line) {
  standin::SetCommandLine(line);
  const Strings arguments = ReadArguments(platform::GetCommandLineA());

  const int count = ArgumentCount();
  Require(count == static_cast<int>(arguments.size()),
          "ArgumentCount is the number of non-empty arguments NextArgument reads");
  Strings byIndex;
  for (int i = 1; i <= count; ++i) byIndex.push_back(Str(ArgumentAt(i)));
  Require(byIndex == arguments, "ArgumentAt(i) is the i-th argument NextArgument reads");
  Require(ArgumentAt(count + 1).empty(), "ArgumentAt past the count is empty");

  const Text forwarded = ForwardedArguments();
  Require(Str(forwarded) == Joined(byIndex), "the forwarded arguments are \" \" + ArgumentAt(i)");
  Require(Str(LaunchParameters()) == kPrefix + Str(forwarded),
          "the parameters are the prefix and the forwarded arguments");

  for (const std::string& argument : arguments) {
    for (std::size_t start : CharacterStarts(argument)) {
      Require(argument[start] != '"', "no argument holds a quote outside a double-byte character");
    }
  }
}

// Arguments free of quote bytes, each quoted, read back as they were.
void CheckQuotedListReadsBack(const std::string& data) {
  Strings list;
  std::string line = "launch.exe";
  for (std::size_t from = 0; from <= data.size();) {
    std::size_t nul = std::min(data.find('\0', from), data.size());
    std::string piece = data.substr(from, nul - from);
    from = nul + 1;
    piece.erase(std::remove(piece.begin(), piece.end(), '"'), piece.end());
    // A lead byte left last would take the closing quote for its trail byte.
    if (!piece.empty() && CharacterStarts(piece).back() == piece.size() - 1 &&
        IsLeadByte(piece.back())) {
      piece.pop_back();
    }
    if (piece.empty()) continue;
    list.push_back(piece);
    line += " \"" + piece + "\"";
  }
  standin::SetCommandLine(line);
  Require(ReadArguments(platform::GetCommandLineA()) == list, "quoted arguments read back");
  Require(ArgumentCount() == static_cast<int>(list.size()), "quoted arguments are all counted");
}

// ArgumentAt(0) is the ANSI module path as Windows reports it: whole when it
// fits 261 bytes with its NUL, else cut to 260 and the NUL, all 261 kept.
void CheckModulePath(const std::string& path) {
  standin::SetModulePath(path);
  const std::string expected = path.size() < 261 ? path : path.substr(0, 260) + '\0';
  Require(Str(ArgumentAt(0)) == expected, "ArgumentAt(0) is the module path as reported");
}

std::u16string WidePath(const std::string& bytes) {
  std::u16string path;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit =
        static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (unit == 0) break;
    path += unit;
  }
  return path;
}

// The directory is the path up to its last backslash unit, whatever the
// units around it.
std::u16string CheckDirectory(const std::u16string& path) {
  WideText directory(path.data(), path.size());
  CutToDirectory(directory);
  std::size_t cut = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == u'\\') cut = i + 1;
  }
  Require(std::u16string(directory.data(), directory.size()) == path.substr(0, cut),
          "the directory is the path up to and with its last backslash");
  return path.substr(0, cut);
}

// How often the launcher reads its path: into 260 units, and again into twice
// as many, up to 32,768, while the path fills the buffer.
std::size_t PathReads(std::size_t length) {
  std::size_t reads = 1;
  for (std::size_t capacity = 260; length >= capacity && capacity < 32768; ++reads) {
    capacity = std::min<std::size_t>(2 * capacity, 32768);
  }
  return reads;
}

// The whole sequence opens our hl.exe by its full path with the parameters and
// ends with the shell's answer as its exit code, or, with no folder of its
// own or one it could not change to, opens nothing; either way it leaves
// nothing allocated.
void CheckLaunch(const std::string& line, const std::u16string& path,
                 const std::u16string& directory, std::uintptr_t shellResult, int folderChange) {
  standin::SetCommandLine(line);
  standin::SetModulePathW(path);
  standin::SetShellResult(shellResult);
  if (folderChange >= 2) standin::FailSetCurrentDirectory(folderChange == 2 ? 5 : 0);
  unsigned code = ~0u;
  try {
    LauncherMain();
  } catch (const standin::ProcessExit& exit) {
    code = exit.code;
  }
  const std::vector<std::string>& calls = standin::Calls();
  Require(!calls.empty() && calls.back() == "ExitProcess(" + std::to_string(code) + ")",
          "the launcher ends the process");
  Require(standin::LiveBlocksAtExit() == 0, "the launcher frees its strings before it ends");
  const std::size_t reads = PathReads(path.size());
  for (std::size_t i = 0; i < reads; ++i) {
    Require(i < calls.size() && calls[i].rfind("GetModuleFileNameW(null, ", 0) == 0,
            "the launcher reads its path until it fits the buffer");
  }
  // The calls after reading the path.
  const Strings after(calls.begin() + std::min(reads, calls.size()), calls.end());
  if (directory.empty()) {
    Require(code == kNoFolder && after.size() == 1,
            "without a folder the launcher opens nothing, exit 3");
    return;
  }
  Require(
      !after.empty() && after[0] == "SetCurrentDirectoryW(\"" + standin::Utf8(directory) + "\")",
      "the launcher makes its folder the working directory first");
  if (folderChange >= 2) {
    Require(code == (folderChange == 2 ? 5u : kNoFolder) && after.size() == 3 &&
                after[1] == "GetLastError()",
            "a failed folder change opens nothing and exits with Windows' reason, else 3");
    return;
  }
  const unsigned expected = shellResult > 32   ? kStarted
                            : shellResult == 0 ? kOutOfMemory
                                               : unsigned(shellResult);
  Require(code == expected, "the exit code is 0 when the shell started the game, else its reason");
  const std::string parameters = kPrefix + Joined(ReadArguments(line.c_str()));
  Require(after.size() == 4 && after[2] == "ShellExecuteW(null, \"open\", \"" +
                                               standin::Utf8(directory) + "hl.exe\", \"" +
                                               parameters + "\", null, 1)",
          "the launcher opens the hl.exe in its folder with the parameters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const CodePage oneByte[] = {CodePage::SingleByte, CodePage::Utf8, CodePage::SingleByte,
                              CodePage::Utf8};
  const CodePage doubleByte[] = {CodePage::Cp932, CodePage::Cp936, CodePage::Cp949,
                                 CodePage::Cp950};
  const unsigned which = data[0] >> 5 & 3;
  const CodePage codePage = (data[0] & 1) ? doubleByte[which] : oneByte[which];
  const std::uintptr_t shellResults[] = {42, 2, 0, 5};
  const std::uintptr_t shellResult = shellResults[data[0] >> 1 & 3];
  const int folderChange = data[0] >> 3 & 3;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string line = rest.substr(0, rest.find('\0'));
  const std::u16string path = WidePath(rest);

  standin::Reset();
  standin::SetCodePage(codePage);
  CheckLine(line);
  CheckQuotedListReadsBack(rest);
  CheckModulePath(rest);
  const std::u16string directory = CheckDirectory(path);
  // The sequence's calls alone.
  standin::Reset();
  standin::SetCodePage(codePage);
  CheckLaunch(line, path, directory, shellResult, folderChange);
  return 0;
}
