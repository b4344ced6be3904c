// The kit's own console window.
#pragma once

// Started by a double-click, the console closes with the program; keep it
// open until the reader is done. Not when another program started the kit.
void WaitIfOwnConsole();
