/*
 * Asks Windows for the machine through IsWow64Process2 when it is given and succeeds, else through
 * GetNativeSystemInfo. The form with no argument looks the function up in kernel32 at run time.
 */
#include "kit/machine_windows.h"

MachineAnswer AskMachine(IsWow64Process2Function isWow64Process2) {
  MachineAnswer answer;
  USHORT process = 0, native = 0;
  if (isWow64Process2 && isWow64Process2(GetCurrentProcess(), &process, &native)) {
    answer.fromIsWow64Process2 = true;
    answer.processMachine = process;
    answer.nativeMachine = native;
    return answer;
  }
  // Reached both for a null function and for one that returns FALSE.
  SYSTEM_INFO system;
  GetNativeSystemInfo(&system);
  answer.processorArchitecture = system.wProcessorArchitecture;
  return answer;
}

MachineAnswer AskMachine() {
  return AskMachine(reinterpret_cast<IsWow64Process2Function>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process2"))));
}
