/*
 * Off Windows there is no system stepping, so every code page gets null.
 */
#include "tests/support/system_stepping.h"

namespace standin {

CharStep SystemCharNext(CodePage) { return nullptr; }

}  // namespace standin
