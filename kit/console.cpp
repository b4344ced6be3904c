/*
 * Pauses for Enter only when this process alone holds a console it can read.
 */
#include "kit/console.h"

#include <windows.h>

#include <cstdio>

void WaitIfOwnConsole() {
  DWORD processes[2];
  DWORD mode;
  if (GetConsoleProcessList(processes, 2) == 1 &&
      GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    std::printf("Press Enter to close.\n");
    std::getchar();
  }
}
