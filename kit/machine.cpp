/*
 * Turns what Windows answered into the words for the machine line. When IsWow64Process2 answered,
 * it names the native image machine, and adds the process's machine when that is not 0, that is,
 * under WoW64. Otherwise it uses the GetNativeSystemInfo architecture and notes that this is all
 * Windows tells. Values without a name still print, in hex or in decimal.
 */
#include "kit/machine.h"

#include <cstdio>

namespace {

// IMAGE_FILE_MACHINE_* values.
std::string ImageMachine(std::uint16_t machine) {
  switch (machine) {
    case 0x014C:
      return "x86";
    case 0x8664:
      return "x86-64";
    case 0xAA64:
      return "ARM64";
    case 0x01C4:
      return "ARM";
    case 0x0200:
      return "Itanium";
    default:
      char text[24];
      // "machine 0x" plus four hex digits and the terminator needs 15 bytes, so 24 holds any
      // 16-bit value; 0x5032 gives "machine 0x5032".
      std::snprintf(text, sizeof text, "machine 0x%04X", machine);
      return text;
  }
}

// PROCESSOR_ARCHITECTURE_* values.
std::string Architecture(std::uint16_t architecture) {
  switch (architecture) {
    case 0:
      return "x86";
    case 9:
      return "x86-64";
    case 12:
      return "ARM64";
    case 5:
      return "ARM";
    case 6:
      return "Itanium";
    case 0xFFFF:
      return "unknown";
    default:
      return "architecture " + std::to_string(architecture);
  }
}

}  // namespace

std::string MachineWords(const MachineAnswer& answer) {
  if (!answer.fromIsWow64Process2) {
    return Architecture(answer.processorArchitecture) +
           " machine (as GetNativeSystemInfo tells; this Windows has no IsWow64Process2)";
  }
  std::string words = ImageMachine(answer.nativeMachine) + " machine";
  // 0x014C here with native 0xAA64 gives "ARM64 machine, the kit runs as x86 under WoW64".
  if (answer.processMachine != 0) {
    words += ", the kit runs as " + ImageMachine(answer.processMachine) + " under WoW64";
  }
  return words;
}
