// A mail profile as the mail-server service keeps its settings: the profile
// with that service, its private store's section naming the mailbox's user
// and its server. The mail library must be initialised in the process; the
// profile goes into the current machine root's registry.
#pragma once

#include <string>

#include "platform/mapi/profiles/profile_tool.h"
#include "platform/winreg/winreg.h"

namespace platform_test {

// Writes the profile for the account's mailbox on the server, as the test
// process's own; TRUE when every step succeeded.
inline bool WriteMailboxProfile(const char16_t* profile, const std::u16string& account, const std::u16string& server) {
  return platform::WriteExchangeMailboxProfile(profile, account, server, false);
}

// Where the registry keeps the mail profiles.
constexpr const char16_t* kMailProfilesKey =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";

// The number of mail profiles in the registry.
inline DWORD ProfileCount() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kMailProfilesKey, 0, KEY_READ, &key) != 0) return 0;
  DWORD count = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return count;
}

}  // namespace platform_test
