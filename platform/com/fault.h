// Simulated structured exceptions.
//
// Code written for Windows guards some calls with structured exception
// handling against access violations. On Linux a real memory fault is never
// caught: it ends the process. Stand-ins and tests raise these exception types
// instead to exercise the guards; a guard catches only SimulatedFault and only
// the codes it handles, and lets everything else travel on.
#pragma once

#include "platform/win32/types.h"

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;

namespace platform {

struct SimulatedFault {
  DWORD code = 0;
  // The address at which the fault was raised.
  const void* address = nullptr;
};

struct SimulatedAccessViolation : SimulatedFault {
  explicit SimulatedAccessViolation(const void* faultAddress = nullptr)
      : SimulatedFault{EXCEPTION_ACCESS_VIOLATION, faultAddress} {}
};

}  // namespace platform
