// Every exit code the launcher ends with, and what each means. The README's
// table, the check kit's README.txt and run.sh are written from this file by
// tests/docs/contract.py, which also holds the fuzzer's oracle and the
// benchmark's floor to the codes here. It lies below the launcher and the
// Windows layer, which both end the process with these codes, and includes
// nothing.
#pragma once

// The codes the launcher decides itself, each a Windows error code (named
// after the colon) where it is not 0.
constexpr unsigned kGameStartedExitCode = 0;  // the shell started the game
constexpr unsigned kNoFolderExitCode = 3;     // ERROR_PATH_NOT_FOUND: no folder of its own
constexpr unsigned kOutOfMemoryExitCode = 8;  // ERROR_NOT_ENOUGH_MEMORY: it launched nothing

// Matches any code: the last of a row's range that passes a reason through.
constexpr unsigned kAnyCode = 0xFFFFFFFF;

// One row of the table: the codes from `first` to `last` and what they mean.
// A code is read by its own row when it has one; else by every range that
// holds it, since two sources may give the same number.
struct ExitCodeRow {
  unsigned first;
  unsigned last;
  const char* meaning;
};

// The whole table, as the documents show it. The ranges are the reasons that
// pass through from Windows: the shell's from ShellExecuteW, and Windows' own
// (GetLastError) when the folder change fails.
constexpr ExitCodeRow kExitCodeTable[] = {
    {kGameStartedExitCode, kGameStartedExitCode, "the shell started the game"},
    {2, 2, "`ERROR_FILE_NOT_FOUND`: no `hl.exe` in the launcher's folder; nothing was started"},
    {kNoFolderExitCode, kNoFolderExitCode,
     "`ERROR_PATH_NOT_FOUND`: Windows did not tell the launcher its own path, or its folder "
     "could not be made the working directory and Windows gave no reason, or the shell found "
     "no such path; nothing was started"},
    {kOutOfMemoryExitCode, kOutOfMemoryExitCode,
     "`ERROR_NOT_ENOUGH_MEMORY`: out of memory or resources, the launcher's or the shell's"},
    {1, 32,
     "the shell's own reason, as `ShellExecuteW` gives it: 5 access denied, 11 not a valid "
     "program, 26 to 32 sharing, association and DDE failures"},
    {1, kAnyCode,
     "the launcher's folder could not be made the working directory: Windows' reason, such as "
     "5 (access denied) or 206 (name too long); nothing was started"},
};

// Said under the table wherever it is shown, since two rows' codes overlap.
constexpr char kExitCodeNote[] =
    "A code up to 32 may come from either the shell or the folder change; in both, nothing was "
    "started.";
