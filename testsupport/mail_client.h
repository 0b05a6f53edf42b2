// The registry value that names the mail client's library, which the mail
// layer's start-up reads; written into the current machine root's registry.
#pragma once

#include <string>

#include "platform/winreg/winreg.h"

namespace platform_test {

// Names "MSMAPI32.DLL" as the mail client's library; false when the key
// cannot be written.
inline bool NameMailClientLibrary() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Clients\\Mail\\Microsoft Outlook", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != 0) {
    return false;
  }
  const std::u16string library = u"MSMAPI32.DLL";
  const LONG written = RegSetValueExW(key, u"DllPathEx", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                                      static_cast<DWORD>((library.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return written == 0;
}

}  // namespace platform_test
