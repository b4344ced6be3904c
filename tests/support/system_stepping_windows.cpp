/*
 * Hands out the system's CharNextA only when the ANSI code page steps characters as the asked-for
 * kind does.
 */
#include <windows.h>

#include "tests/support/system_stepping.h"

namespace standin {
namespace {

const char* SystemStep(const char* position) { return ::CharNextA(position); }

bool SystemIsDoubleByte() {
  CPINFO info;
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

}  // namespace

CharStep SystemCharNext(CodePage codePage) {
  // Single-byte accepts any code page whose characters are all one byte; other kinds need GetACP's
  // own kind.
  const bool matches =
      codePage == CodePage::SingleByte ? !SystemIsDoubleByte() : KindOf(GetACP()) == codePage;
  return matches ? SystemStep : nullptr;
}

}  // namespace standin
