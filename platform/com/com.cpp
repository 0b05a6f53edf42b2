// COM initialisation per thread, and the reference counting of interfaces held
// in variants, which this layer installs into the automation values so that a
// variant's interface is added and released exactly like a holder's.
#include "platform/com/com.h"

#include "platform/ole/variant.h"

namespace {

thread_local ULONG t_initializeCount = 0;

ULONG AddRefHeld(IUnknown* object) { return object->AddRef(); }
ULONG ReleaseHeld(IUnknown* object) { return object->Release(); }

constexpr VariantInterfaceOps kVariantOps = {&AddRefHeld, &ReleaseHeld};

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD) noexcept {
  if (reserved != nullptr) return E_INVALIDARG;
  platform::InstallVariantInterfaceSupport();
  return t_initializeCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) noexcept { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() noexcept {
  if (t_initializeCount > 0) --t_initializeCount;
}

namespace platform {

ULONG GetComInitializeCount() noexcept { return t_initializeCount; }

void InstallVariantInterfaceSupport() noexcept { SetVariantInterfaceOps(&kVariantOps); }

}  // namespace platform
