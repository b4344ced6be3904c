// Asking Windows which machine the kit runs on (machine.h).
#pragma once

#include <windows.h>

#include "kit/machine.h"

using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);

// Through `isWow64Process2` when it is given and answers, else through
// GetNativeSystemInfo.
MachineAnswer AskMachine(IsWow64Process2Function isWow64Process2);

// The same with IsWow64Process2 looked up in kernel32 at run time: Windows
// before 10 1709 has none, and a static import would keep the kit from
// starting there.
MachineAnswer AskMachine();
