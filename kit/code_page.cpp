/*
 * Finds what a manifest's activeCodePage asks for and turns a code page mismatch into a results
 * line. A build at or past the threshold for what is asked gives a FAIL line; an older or unknown
 * build, or no manifest, gives a skip.
 */
#include "kit/code_page.h"

namespace {

// The first builds that take the manifest's word: Windows 10 1903 for
// UTF-8; Windows Server 2022 for a locale name (Windows 11 is 22000).
constexpr unsigned long kUtf8From = 18362;
constexpr unsigned long kLocaleFrom = 20348;

}  // namespace

// This is a text search, not an XML parse. Taking the text after the first '>' that follows the
// tag skips attributes such as xmlns.
std::string ActiveCodePage(const std::string& manifest) {
  const std::string open = "<activeCodePage";
  const std::size_t tag = manifest.find(open);
  if (tag == std::string::npos) return "";
  const std::size_t start = manifest.find('>', tag);
  const std::size_t end = manifest.find("</activeCodePage>", tag);
  // An open tag with no closing tag, as in "<activeCodePage>UTF-8", yields "" rather than the rest
  // of the file.
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return manifest.substr(start + 1, end - start - 1);
}

std::string CodePageNotGiven(unsigned asked, unsigned given, const std::string& asks,
                             unsigned long build) {
  // When the code pages match, the manifest and the build do not matter.
  if (asked == given) return "";
  const std::string gave =
      "Windows gave " + std::to_string(given) + ", not " + std::to_string(asked);
  if (asks.empty())
    return "skipped: " + gave + ": no check.exe.manifest beside check.exe asks for it";
  // Only the exact text "UTF-8" takes the earlier build; any other value, such as a locale name,
  // takes 20348.
  const bool utf8 = asks == "UTF-8";
  const unsigned long from = utf8 ? kUtf8From : kLocaleFrom;
  // Windows keeps what it read of a program's manifest by the program's path.
  const std::string remembered =
      "or this folder ran the kit before with another manifest, which Windows remembers: run "
      "each code page from a fresh folder";
  // An unknown build, 0, is below both thresholds and so is skipped. For example, ja-JP on 19045
  // compares with 20348 and gives the skip line.
  if (build >= from) {
    return "FAIL code page: " + gave + ", though check.exe.manifest asks for " + asks +
           ", which Windows takes from build " + std::to_string(from) + " on, and this is build " +
           std::to_string(build) + ": Windows ignored the manifest; " + remembered;
  }
  return "skipped: " + gave + ": check.exe.manifest asks for " + asks + ", which Windows takes " +
         (utf8 ? "from Windows 10 1903 on" : "from Windows Server 2022 and Windows 11 on") + "; " +
         remembered;
}
