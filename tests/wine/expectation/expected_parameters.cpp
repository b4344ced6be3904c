// What the launcher hands the shell for a command line, by the project's own
// tokeniser and parameter assembly over the stand-in Windows layer: the
// expectation of the random trial under Wine.
//
//   expected_parameters single-byte|cp932 < LINES > PARAMETERS
//
// One command line per input line, hex-encoded; for each, one output line with
// the launch parameters, hex-encoded. Characters are stepped as the code page
// named steps them.
#include <cstring>
#include <iostream>
#include <string>

#include "launcher/launch.h"
#include "tests/support/stand_in_platform.h"
#include "tests/wine/hex.h"

int main(int argc, char** argv) {
  standin::CodePage codePage;
  if (argc == 2 && std::strcmp(argv[1], "single-byte") == 0) {
    codePage = standin::CodePage::SingleByte;
  } else if (argc == 2 && std::strcmp(argv[1], "cp932") == 0) {
    codePage = standin::CodePage::Cp932;
  } else {
    std::cerr << "usage: expected_parameters single-byte|cp932 < LINES\n";
    return 2;
  }
  std::string line;
  for (std::string hex; std::getline(std::cin, hex);) {
    if (!Unhex(hex, &line) || line.find('\0') != std::string::npos) {
      std::cerr << "expected_parameters: not a hex-encoded line without NUL: " << hex << "\n";
      return 2;
    }
    standin::Reset();
    standin::SetCodePage(codePage);
    standin::SetCommandLine(line);
    const Text parameters = LaunchParameters();
    std::cout << Hex(parameters.data(), parameters.size()) << "\n";
  }
  return 0;
}
