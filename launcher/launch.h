// The launch sequence: make the launcher's folder the working directory, ask the
// shell to open the hl.exe in that folder, by its full path, with
// "-game tovaldrine " and the launcher's own arguments, and end with an exit
// code that says whether the game was started. When the folder cannot be made
// the working directory, nothing is started. It shows nothing.
//
// Paths go through Windows' wide calls, so that a folder named in any script,
// or longer than 260 bytes in a double-byte code page, is found whole. The
// arguments stay the 8-bit bytes of the command line, as the tokeniser reads
// them.
#pragma once

#include <cstdint>

#include "base/exit_codes.h"
#include "platform/text.h"

// The launcher's own full path as Windows reports it, whole; "" when Windows
// cannot tell.
WideText LauncherPath();

// Cuts the launcher's path, in place, to its folder: up to and including its
// last backslash, or "" when it has none.
void CutToDirectory(WideText& launcherPath);

// Every argument after the program name, each with one space in front,
// without its quotes and not quoted again: " +map x y" for `+map "x y"`. For
// the tests and the fuzzer; the launcher takes them behind the prefix.
Text ForwardedArguments();

// "-game tovaldrine " followed by the forwarded arguments, in one string.
Text LaunchParameters();

// The parameters as the game's wide command line carries them: converted
// through the ANSI code page, as ShellExecuteA would, so that the game reads
// back the very bytes the launcher read.
WideBuffer WideFromAnsi(const Text& text);

// The exit code for what ShellExecuteW answered: 0 when it started the game,
// else its reason (2 when there is no hl.exe), never 0.
unsigned LaunchExitCode(std::uintptr_t shellResult);

// The exit code when the launcher's folder could not be made the working
// directory: Windows' reason (GetLastError), never 0. Nothing is started then.
unsigned FolderChangeExitCode(unsigned lastError);

// Runs the whole sequence and ends the process.
[[noreturn]] void LauncherMain();
