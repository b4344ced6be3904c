// The launch sequence: make the launcher's folder the working directory, ask the
// shell to open hl.exe with "-game tovaldrine " and the launcher's own
// arguments, and end with exit code 0. It examines no result and shows nothing.
#pragma once

#include "platform/text.h"

// The module path up to and including its last backslash, or "" when it has
// none. Stepped by character, so a 0x5C trail byte of a double-byte character
// (ソ is 0x83 0x5C in code page 932) does not cut the path.
Text LauncherDirectory(const Text& modulePath);

// Every argument after the program name, each with one space in front, without
// its quotes and not quoted again: " +map x y" for `+map "x y"`.
Text ForwardedArguments();

// "-game tovaldrine " followed by the forwarded arguments.
Text LaunchParameters(const Text& forwardedArguments);

// Runs the whole sequence and ends the process.
[[noreturn]] void LauncherMain();
