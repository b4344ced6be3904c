// libFuzzer target over the tokeniser, the parameter assembly and the launcher
// directory, against the stand-in Windows layer. One input feeds every check:
//
//   byte 0, lowest bit    the code page: 0 single-byte, 1 code page 932
//   the rest, to a NUL    the command line
//   the rest, whole       the module path (a path cut by Windows can hold a NUL)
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
  Require(Str(LaunchParameters(forwarded)) == kPrefix + Str(forwarded),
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

void CheckDirectory(const std::string& path, CodePage codePage) {
  const std::string directory = Str(LauncherDirectory(Text(path.data(), path.size())));
  if (codePage == CodePage::SingleByte) {
    Require(directory == path.substr(0, path.rfind('\\') + 1),
            "single-byte: the directory is the path cut after its last 0x5C");
    return;
  }
  std::size_t cut = 0;
  for (std::size_t start : CharacterStarts(path)) {
    if (path[start] == '\\') cut = start + 1;
  }
  Require(directory == path.substr(0, cut),
          "double-byte: the directory ends after the last backslash that is a character");
}

// The whole sequence ends with exit code 0 after opening hl.exe with the
// parameters, whatever the line and the module path, and leaves nothing allocated.
void CheckLaunch(const std::string& line, const std::string& path) {
  standin::SetCommandLine(line);
  standin::SetModulePath(path);
  unsigned code = ~0u;
  try {
    LauncherMain();
  } catch (const standin::ProcessExit& exit) {
    code = exit.code;
  }
  const std::vector<std::string>& calls = standin::Calls();
  const std::string parameters = kPrefix + Joined(ReadArguments(line.c_str()));
  Require(code == 0 && calls.size() >= 2 && calls.back() == "ExitProcess(0)",
          "the launcher ends with exit code 0");
  Require(calls[calls.size() - 2] ==
              "ShellExecuteA(null, \"open\", \"hl.exe\", \"" + parameters + "\", null, 1)",
          "the launcher opens hl.exe with the parameters");
  Require(standin::LiveBlocksAtExit() == 0, "the launcher frees its strings before it ends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const CodePage codePage = (data[0] & 1) ? CodePage::Cp932 : CodePage::SingleByte;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string line = rest.substr(0, rest.find('\0'));

  standin::Reset();
  standin::SetCodePage(codePage);
  CheckLine(line);
  CheckQuotedListReadsBack(rest);
  CheckDirectory(rest, codePage);
  CheckLaunch(line, rest);
  return 0;
}
