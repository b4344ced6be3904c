#include "tests/check/code_page.h"

std::string ActiveCodePage(const std::string& manifest) {
  const std::string open = "<activeCodePage";
  const std::size_t tag = manifest.find(open);
  if (tag == std::string::npos) return "";
  const std::size_t start = manifest.find('>', tag);
  const std::size_t end = manifest.find("</activeCodePage>", tag);
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return manifest.substr(start + 1, end - start - 1);
}

std::string CodePageNotGiven(unsigned asked, unsigned given, const std::string& asks) {
  if (asked == given) return "";
  std::string line =
      "skipped: Windows gave " + std::to_string(given) + ", not " + std::to_string(asked) + ": ";
  if (asks.empty()) return line + "no check.exe.manifest beside check.exe asks for it";
  line += "check.exe.manifest asks for " + asks + ", which ";
  line += asks == "UTF-8" ? "Windows takes from Windows 10 1903 on"
                          : "Windows takes from Windows Server 2022 and Windows 11 on";
  // Windows keeps what it read of a program's manifest by the program's path.
  return line + "; or this folder ran the kit before with another manifest, which Windows " +
         "remembers: run each code page from a fresh folder";
}
