// A run of the kit meant for one ANSI code page: the code page is asked for by
// a manifest beside check.exe (check.exe.manifest), which the kit copies
// beside every release and game it starts, so that all three read the same
// code page. Windows takes "UTF-8" from such a manifest from Windows 10 1903
// (build 18362) and a locale name ("ja-JP") from Windows Server 2022 (build
// 20348) and Windows 11; where Windows takes what the manifest asks and still
// gives another code page, it ignored the manifest, and the run fails. On an
// older Windows, or with no manifest, the process keeps the system's code
// page, and the run is skipped, never passed.
#pragma once

#include <string>

// What a manifest's <activeCodePage> asks for; "" when it asks for none.
std::string ActiveCodePage(const std::string& manifest);

// "" when Windows gave the code page asked for; otherwise the line that says
// why not: "FAIL code page: Windows gave 1252, not 936, ..." where Windows of
// this build takes what the manifest asks, else "skipped: Windows gave 1252,
// not 936: ...". `asks` is what check.exe.manifest asks for, "" when there is
// none; `build` is Windows' build number, 0 when unknown.
std::string CodePageNotGiven(unsigned asked, unsigned given, const std::string& asks,
                             unsigned long build);
