// A run of the kit meant for one ANSI code page: the code page is asked for by
// a manifest beside check.exe (check.exe.manifest), which the kit copies
// beside every release and game it starts, so that all three read the same
// code page. Windows takes "UTF-8" from such a manifest from Windows 10 1903
// and a locale name ("ja-JP") from Windows Server 2022 and Windows 11;
// elsewhere the process keeps the system's code page, and the run is skipped,
// never passed.
#pragma once

#include <string>

// What a manifest's <activeCodePage> asks for; "" when it asks for none.
std::string ActiveCodePage(const std::string& manifest);

// "" when Windows gave the code page asked for; otherwise the line that says
// the run is skipped and why: "skipped: Windows gave 1252, not 936: ...".
// `asks` is what check.exe.manifest asks for, "" when there is none.
std::string CodePageNotGiven(unsigned asked, unsigned given, const std::string& asks);
