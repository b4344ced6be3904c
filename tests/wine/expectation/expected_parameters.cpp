// What the launcher should hand the shell for a command line, by the reference
// reading of its rules (reference_split.h), which shares no code with the
// launcher: the expectation of the random trial under Wine. Worked out from
// the launcher's own sources, it would agree with any fault in them.
//
//   expected_parameters single-byte|cp932 < LINES > PARAMETERS
//
// One command line per input line, hex-encoded; for each, one output line with
// the launch parameters, hex-encoded. Characters are stepped as the code page
// named steps them.
#include <cstring>
#include <iostream>
#include <string>

#include "tests/wine/expectation/reference_split.h"
#include "tests/wine/hex.h"

int main(int argc, char** argv) {
  ReferenceCodePage codePage;
  if (argc == 2 && std::strcmp(argv[1], "single-byte") == 0) {
    codePage = ReferenceCodePage::SingleByte;
  } else if (argc == 2 && std::strcmp(argv[1], "cp932") == 0) {
    codePage = ReferenceCodePage::Cp932;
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
    std::cout << Hex(ReferenceParameters(line, codePage)) << "\n";
  }
  return 0;
}
