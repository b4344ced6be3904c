// The machine the kit runs on, in words, for the head of results.txt. The
// 32-bit kit runs under WoW64 on 64-bit Windows, and on Windows 11 on ARM
// GetNativeSystemInfo then answers as if the machine were x86-64;
// IsWow64Process2 (Windows 10 1709 and later) names the machine itself.
// Plain values here, so that the words are tested on any host.
#pragma once

#include <cstdint>
#include <string>

// What Windows answered.
struct MachineAnswer {
  // From IsWow64Process2: IMAGE_FILE_MACHINE_* values, the process's 0 when
  // the process is not under WoW64.
  bool fromIsWow64Process2 = false;
  std::uint16_t processMachine = 0;
  std::uint16_t nativeMachine = 0;
  // Otherwise from GetNativeSystemInfo: a PROCESSOR_ARCHITECTURE_* value.
  std::uint16_t processorArchitecture = 0;
};

// "ARM64 machine, the kit runs as x86 under WoW64"; after the fallback, what
// GetNativeSystemInfo told, and that it is all this Windows tells.
std::string MachineWords(const MachineAnswer& answer);
