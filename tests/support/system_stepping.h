// Where the stand-in may step characters with the system's own CharNextA: on
// Windows, when the system's code page is of the kind a test asks for, so the
// same test table checks the real stepping there and the model elsewhere.
#pragma once

#include "tests/support/stand_in_platform.h"

namespace standin {

using CharStep = const char* (*)(const char* position);

// The stand-in's own stepping: one byte, or two after a lead byte of the code
// page (IsLeadByte).
const char* ModelCharNext(CodePage codePage, const char* position);

// The system's CharNextA if it steps as `codePage` does; null if not (and
// always null off Windows).
CharStep SystemCharNext(CodePage codePage);

// The kind of code page GetACP() names: 932, 936, 949, 950 and 65001 their
// own, any other single-byte.
CodePage KindOf(unsigned codePage);

}  // namespace standin
