/*
 * Ends the process with the out-of-memory exit code and never returns.
 */
#include "platform/text.h"

#include "platform/platform.h"

namespace platform {

void OutOfMemory() { ExitProcess(kOutOfMemoryExitCode); }

}  // namespace platform
