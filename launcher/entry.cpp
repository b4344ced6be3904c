// The process entry. The executable carries no C runtime start-up: the linker
// names this function as the entry point, it is the first code of ours that
// runs, and it never returns.
#include "launcher/launch.h"

// Windows enters with the stack aligned to 4 bytes on x86; realign it for the
// code the compiler generates below.
extern "C" __attribute__((used, force_align_arg_pointer)) void LauncherEntry() { LauncherMain(); }
