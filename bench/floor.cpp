// The least a launcher can do: open hl.exe with the fixed prefix and exit. It
// has no runtime start-up; the start-up timing measures the launcher against it.
#include <windows.h>
#include <shellapi.h>

extern "C" void WinMainCRTStartup() {
  ShellExecuteA(nullptr, "open", "hl.exe", "-game tovaldrine ", nullptr, SW_SHOWNORMAL);
  ExitProcess(0);
}
