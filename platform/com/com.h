// COM initialisation per thread and the reference counting of interfaces held
// in variants.
#pragma once

#include "platform/com/unknown.h"
#include "platform/win32/types.h"

enum COINIT : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
};

// Counts the calling thread's initialisations: S_OK for the first, S_FALSE
// when the thread is already initialised (each call still needs its
// CoUninitialize). Also installs the variant interface support. A reserved
// pointer that is not null gives E_INVALIDARG and counts nothing.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) noexcept;
HRESULT CoInitialize(LPVOID reserved) noexcept;
// Undoes one initialisation of the calling thread; nothing when the thread
// is not initialised.
void CoUninitialize() noexcept;

namespace platform {

// The number of initialisations of the calling thread not yet undone.
ULONG GetComInitializeCount() noexcept;

// Makes variants and safe arrays add and release references of the
// interfaces they hold (VariantCopy, VariantClear, safe-array elements).
// Idempotent; CoInitializeEx calls it.
void InstallVariantInterfaceSupport() noexcept;

}  // namespace platform
