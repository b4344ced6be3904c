// The machine line of results.txt, from the values Windows answers.
#include "kit/machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

MachineAnswer FromIsWow64Process2(std::uint16_t process, std::uint16_t native) {
  MachineAnswer answer;
  answer.fromIsWow64Process2 = true;
  answer.processMachine = process;
  answer.nativeMachine = native;
  return answer;
}

MachineAnswer FromNativeSystemInfo(std::uint16_t architecture) {
  MachineAnswer answer;
  answer.processorArchitecture = architecture;
  return answer;
}

TEST(MachineWordsTest, IsWow64Process2NamesTheMachine) {
  struct {
    std::uint16_t process, native;
    const char* words;
  } const cases[] = {
      // The 32-bit kit on Windows 11 on ARM: ARM64, though it runs as x86.
      {0x014C, 0xAA64, "ARM64 machine, the kit runs as x86 under WoW64"},
      // On 64-bit Windows for x86-64.
      {0x014C, 0x8664, "x86-64 machine, the kit runs as x86 under WoW64"},
      // Not under WoW64: the x86-64 kit under 64-bit Wine, the 32-bit kit on
      // 32-bit Windows.
      {0, 0x8664, "x86-64 machine"},
      {0, 0x014C, "x86 machine"},
      {0, 0x01C4, "ARM machine"},
      // A machine without a name here still says which.
      {0x014C, 0x5032, "machine 0x5032 machine, the kit runs as x86 under WoW64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MachineWords(FromIsWow64Process2(c.process, c.native)), c.words);
  }
}

TEST(MachineWordsTest, GetNativeSystemInfoWhereThereIsNoIsWow64Process2) {
  const std::string fallback =
      " machine (as GetNativeSystemInfo tells; this Windows has no IsWow64Process2)";
  struct {
    std::uint16_t architecture;
    const char* machine;
  } const cases[] = {
      {9, "x86-64"}, {0, "x86"},          {12, "ARM64"},
      {5, "ARM"},    {0xFFFF, "unknown"}, {42, "architecture 42"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MachineWords(FromNativeSystemInfo(c.architecture)), c.machine + fallback);
  }
}

}  // namespace
