// A second, plainly written reading of the launcher's command line rules (the
// comment at the top of cmdline/arguments.h), sharing no code with the
// launcher: the expectation of the random trial under Wine and the yardstick
// of the host tests' random lines. It favours being easy to check by eye over
// speed: the line is cut into characters first, then split.
#pragma once

#include <string>
#include <vector>

// UTF-8 is read byte by byte, as a single-byte code page; the double-byte
// code pages by their lead bytes.
enum class ReferenceCodePage { SingleByte, Cp932, Cp936, Cp949, Cp950, Utf8 };

// The arguments after the program name, up to the first empty one. The line
// ends at its first NUL, if it has one.
std::vector<std::string> ReferenceArguments(const std::string& line, ReferenceCodePage codePage);

// What the launcher hands the shell for that line: "-game tovaldrine ", then
// each argument with one space in front, its quotes gone and none put back.
std::string ReferenceParameters(const std::string& line, ReferenceCodePage codePage);
