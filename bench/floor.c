/* The floor: the launcher's behaviour in plain C, with nothing the behaviour
 * does not need. Its folder made the working directory (its path read through
 * the wide call into a MAX_PATH buffer, grown only when the path filled it),
 * the hl.exe in that folder opened by its full path with "-game tovaldrine "
 * and the arguments read by the launcher's rules, each run of characters up
 * to a quote or the argument's end copied straight into the parameters in one
 * step (memcpy, which the compiler expands in place: the floor links no C
 * runtime), and the launcher's exit codes. The instruction counts and the
 * start-up timing measure the launcher against it.
 */
#include <windows.h>
/* shellapi.h takes its types from windows.h. */
#include <shellapi.h>
#include <string.h>

static const char kPrefix[] = "-game tovaldrine ";
static const WCHAR kGame[] = L"hl.exe";
/* Windows' longest path in UTF-16 units, with its NUL. */
enum { kLongestPath = 32768 };

static int IsSeparator(const char* p) {
  return (unsigned char)*p >= 0x01 && (unsigned char)*p <= 0x20;
}

/* Reads one argument from `*line` and moves `*line` to where it stopped; its
 * bytes are written at `out`, unless `out` is null. Returns the end of what it
 * wrote. */
static char* ReadArgument(const char** line, char* out) {
  const char* p = *line;
  int quoted = 0;
  for (;;) {
    while (*p && IsSeparator(p)) p = CharNextA(p);
    if (p[0] != '"' || p[1] != '"') break;
    p += 2;
  }
  while (*p && (quoted || (unsigned char)*p > 0x20)) {
    const char* run = p;
    if (*p == '"') {
      quoted = !quoted;
      p = CharNextA(p);
      continue;
    }
    /* The characters up to the next quote or the argument's end. */
    do p = CharNextA(p);
    while (*p && *p != '"' && (quoted || (unsigned char)*p > 0x20));
    if (out) {
      memcpy(out, run, p - run);
      out += p - run;
    }
  }
  *line = p;
  return out;
}

static UINT Launch(HANDLE heap) {
  WCHAR small[MAX_PATH + 8];
  WCHAR* path = small;
  DWORD capacity = MAX_PATH;
  DWORD length;
  WCHAR* cut;
  WCHAR* c;
  const char* line;
  DWORD size = 0;
  char* parameters;
  char* end;
  WCHAR* wide;
  int wideLength;
  UINT_PTR shell;

  /* Room for hl.exe behind any folder: 8 units more than the path. */
  for (;;) {
    length = GetModuleFileNameW(NULL, path, capacity);
    if (length < capacity) break;
    if (path != small) HeapFree(heap, 0, path);
    path = small;
    if (capacity == kLongestPath) {
      length = 0;
      break;
    }
    capacity = capacity * 2 < kLongestPath ? capacity * 2 : kLongestPath;
    path = HeapAlloc(heap, 0, (capacity + 8) * sizeof(WCHAR));
    if (!path) return ERROR_NOT_ENOUGH_MEMORY;
  }
  /* The folder ends at the last backslash: found from the end, as the least
     work does. */
  cut = path + length;
  while (cut != path && cut[-1] != L'\\') --cut;
  if (cut == path) return ERROR_PATH_NOT_FOUND;
  *cut = 0;
  if (!SetCurrentDirectoryW(path)) {
    DWORD error = GetLastError();
    return error ? error : ERROR_PATH_NOT_FOUND;
  }
  for (c = cut; c != cut + sizeof kGame / sizeof kGame[0]; ++c) *c = kGame[c - cut];

  /* The parameters are never longer than the prefix and the line. */
  line = GetCommandLineA();
  while (line[size]) ++size;
  parameters = HeapAlloc(heap, 0, sizeof kPrefix + size);
  if (!parameters) return ERROR_NOT_ENOUGH_MEMORY;
  for (end = parameters; end != parameters + sizeof kPrefix - 1; ++end)
    *end = kPrefix[end - parameters];
  /* The program name, then each argument behind one space; an empty one is
   * the end of the line. */
  ReadArgument(&line, NULL);
  for (;;) {
    char* space = end;
    *end++ = ' ';
    end = ReadArgument(&line, end);
    if (end == space + 1) {
      end = space;
      break;
    }
  }

  wideLength = MultiByteToWideChar(CP_ACP, 0, parameters, (int)(end - parameters), NULL, 0);
  if (wideLength <= 0) return ERROR_NOT_ENOUGH_MEMORY;
  wide = HeapAlloc(heap, 0, (wideLength + 1) * sizeof(WCHAR));
  if (!wide) return ERROR_NOT_ENOUGH_MEMORY;
  if (MultiByteToWideChar(CP_ACP, 0, parameters, (int)(end - parameters), wide, wideLength) !=
      wideLength) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  wide[wideLength] = 0;
  shell = (UINT_PTR)ShellExecuteW(NULL, L"open", path, wide, NULL, SW_SHOWNORMAL);
  HeapFree(heap, 0, wide);
  HeapFree(heap, 0, parameters);
  if (path != small) HeapFree(heap, 0, path);
  return shell > 32 ? 0 : shell == 0 ? ERROR_NOT_ENOUGH_MEMORY : (UINT)shell;
}

__attribute__((force_align_arg_pointer)) void WinMainCRTStartup(void) {
  ExitProcess(Launch(GetProcessHeap()));
}
