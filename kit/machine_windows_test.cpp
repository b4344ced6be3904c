// Asking Windows for the machine, both ways, under 64-bit Wine on an x86-64
// machine (the x64 preset's tests).
#include "kit/machine_windows.h"

#include <gtest/gtest.h>

namespace {

BOOL WINAPI Failing(HANDLE, USHORT*, USHORT*) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

// What Windows 11 on ARM answers the 32-bit kit.
BOOL WINAPI OnArm(HANDLE, USHORT* process, USHORT* native) {
  *process = 0x014C;
  *native = 0xAA64;
  return TRUE;
}

TEST(AskMachineTest, ThroughIsWow64Process2WhereWindowsHasIt) {
  const MachineAnswer answer = AskMachine();
  ASSERT_TRUE(answer.fromIsWow64Process2);
  EXPECT_EQ(answer.nativeMachine, 0x8664);
  EXPECT_EQ(answer.processMachine, 0);
  EXPECT_EQ(MachineWords(answer), "x86-64 machine");
}

TEST(AskMachineTest, ItsAnswerIsTheOneReported) {
  EXPECT_EQ(MachineWords(AskMachine(OnArm)), "ARM64 machine, the kit runs as x86 under WoW64");
}

TEST(AskMachineTest, GetNativeSystemInfoWithoutIsWow64Process2OrWhenItFails) {
  for (IsWow64Process2Function function : {static_cast<IsWow64Process2Function>(nullptr),
                                           static_cast<IsWow64Process2Function>(Failing)}) {
    const MachineAnswer answer = AskMachine(function);
    EXPECT_FALSE(answer.fromIsWow64Process2);
    EXPECT_EQ(answer.processorArchitecture, 9);  // PROCESSOR_ARCHITECTURE_AMD64
  }
}

}  // namespace
