// What the launcher should hand the shell for a command line, by the reference
// reading of its rules (reference_split.h), which shares no code with the
// launcher: the expectation of the random trial under Wine. Worked out from
// the launcher's own sources, it would agree with any fault in them.
//
//   expected_parameters single-byte|cp932|cp936|cp949|cp950|utf-8 < LINES > PARAMETERS
//
// One command line per input line, hex-encoded; for each, one output line with
// the launch parameters, hex-encoded. Characters are stepped as the code page
// named steps them.
#include <iostream>
#include <map>
#include <string>

#include "kit/expectation/reference_split.h"
#include "kit/hex.h"

int main(int argc, char** argv) {
  const std::map<std::string, ReferenceCodePage> pages = {
      {"single-byte", ReferenceCodePage::SingleByte},
      {"cp932", ReferenceCodePage::Cp932},
      {"cp936", ReferenceCodePage::Cp936},
      {"cp949", ReferenceCodePage::Cp949},
      {"cp950", ReferenceCodePage::Cp950},
      {"utf-8", ReferenceCodePage::Utf8}};
  const auto page = argc == 2 ? pages.find(argv[1]) : pages.end();
  if (page == pages.end()) {
    std::cerr << "usage: expected_parameters single-byte|cp932|cp936|cp949|cp950|utf-8 < LINES\n";
    return 2;
  }
  const ReferenceCodePage codePage = page->second;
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
