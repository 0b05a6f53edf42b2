// A mail profile as the mail-server service keeps its settings: the profile
// with that service, its private store's section naming the mailbox's user
// and its server. The mail library must be initialised in the process; the
// profile goes into the current machine root's registry.
#pragma once

#include <cstring>
#include <string>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/winreg/winreg.h"

namespace platform_test {

// Writes the profile for the account's mailbox on the server; TRUE when
// every step succeeded.
inline bool WriteMailboxProfile(const char16_t* profile, const std::u16string& account, const std::u16string& server) {
  IProfAdmin* admin = nullptr;
  if (MAPIAdminProfiles(0, &admin) != S_OK) return false;
  IMsgServiceAdmin* services = nullptr;
  const bool made =
      admin->CreateProfile(const_cast<LPTSTR>(profile), nullptr, 0, MAPI_UNICODE) == S_OK &&
      admin->AdminServices(const_cast<LPTSTR>(profile), nullptr, 0, MAPI_UNICODE, &services) == S_OK &&
      services->CreateMsgService(const_cast<LPTSTR>(u"MSEMS"), const_cast<LPTSTR>(u""), 0, MAPI_UNICODE) == S_OK;
  if (services != nullptr) services->Release();
  admin->Release();
  if (!made) return false;
  const std::u16string path =
      u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles\\" +
      std::u16string(profile);
  HKEY profileKey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &profileKey) != 0) return false;
  const BYTE privateStore[16] = {0x54, 0x94, 0xA1, 0xC0, 0x29, 0x7F, 0x10, 0x1B,
                                 0xA5, 0x87, 0x08, 0x00, 0x2B, 0x2A, 0x25, 0x17};
  const std::u16string user = u"/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=" + account;
  bool written = false;
  bool failed = false;
  for (DWORD index = 0;; ++index) {
    char16_t name[64];
    DWORD length = 64;
    if (RegEnumKeyExW(profileKey, index, name, &length, nullptr, nullptr, nullptr, nullptr) != 0) break;
    HKEY section = nullptr;
    if (RegOpenKeyExW(profileKey, name, 0, KEY_ALL_ACCESS, &section) != 0) {
      failed = true;
      continue;
    }
    BYTE provider[16] = {};
    DWORD size = sizeof provider;
    if (RegQueryValueExW(section, u"01023414", nullptr, nullptr, provider, &size) == 0 &&
        std::memcmp(provider, privateStore, 16) == 0) {
      RegSetValueExW(section, u"001e660b", 0, REG_SZ, reinterpret_cast<const BYTE*>(user.c_str()),
                     static_cast<DWORD>((user.size() + 1) * 2));
      RegSetValueExW(section, u"001e660c", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                     static_cast<DWORD>((server.size() + 1) * 2));
      written = true;
    }
    RegCloseKey(section);
  }
  RegCloseKey(profileKey);
  return written && !failed;
}

}  // namespace platform_test
