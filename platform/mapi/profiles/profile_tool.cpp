// Mail profiles as the mail client's profile tool writes them: a profile for an
// account's mailbox on a server, in the current user's registry of the machine
// root, so that a logon through the mail library finds the mailbox.
#include "platform/mapi/profiles/profile_tool.h"

#include <cstring>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/winreg/winreg.h"

namespace platform {

// Creates the profile and its service through the mail library, then writes the mailbox into the
// registry keys the library made for it. Creation has to come first, since the registry part only
// opens keys and never makes one.
bool WriteExchangeMailboxProfile(const char16_t* profile, const std::u16string& account, const std::u16string& server,
                                 bool kept) {
  IProfAdmin* admin = nullptr;
  if (MAPIAdminProfiles(0, &admin) != S_OK) return false;
  IMsgServiceAdmin* services = nullptr;
  // Each step needs the one before it, so the chain stops at the first failure. `services` is
  // still null if AdminServices was not reached, hence the test before its Release.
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
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &profileKey) != ERROR_SUCCESS) return false;
  // A failed delete, also one because the value is not there, makes the result false but does not
  // stop the loop below.
  bool failed = kept && RegDeleteValueW(profileKey, u"CreatorProcess") != ERROR_SUCCESS;
  // The private store's provider.
  const BYTE privateStore[16] = {0x54, 0x94, 0xA1, 0xC0, 0x29, 0x7F, 0x10, 0x1B,
                                 0xA5, 0x87, 0x08, 0x00, 0x2B, 0x2A, 0x25, 0x17};
  const std::u16string user = u"/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=" + account;
  bool written = false;
  for (DWORD index = 0;; ++index) {
    char16_t name[64];
    DWORD length = 64;
    if (RegEnumKeyExW(profileKey, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY section = nullptr;
    if (RegOpenKeyExW(profileKey, name, 0, KEY_ALL_ACCESS, &section) != ERROR_SUCCESS) {
      failed = true;
      continue;
    }
    // Zeroed for each section, so a value shorter than 16 bytes is not completed by the section
    // before; a longer one fails the query with its size.
    BYTE provider[16] = {};
    DWORD size = sizeof provider;
    if (RegQueryValueExW(section, u"01023414", nullptr, nullptr, provider, &size) == ERROR_SUCCESS &&
        std::memcmp(provider, privateStore, 16) == 0) {
      // After one failure the later writes are skipped. Sizes are in bytes and count the
      // terminator: a server "MAIL1" takes (5 + 1) * 2 = 12.
      failed = failed ||
               RegSetValueExW(section, u"001e660b", 0, REG_SZ, reinterpret_cast<const BYTE*>(user.c_str()),
                              static_cast<DWORD>((user.size() + 1) * sizeof(char16_t))) != ERROR_SUCCESS ||
               RegSetValueExW(section, u"001e660c", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                              static_cast<DWORD>((server.size() + 1) * sizeof(char16_t))) != ERROR_SUCCESS;
      written = true;
    }
    RegCloseKey(section);
  }
  RegCloseKey(profileKey);
  // `written` stays false when no section has the private store's provider, so a profile without
  // one counts as a failure.
  return written && !failed;
}

}  // namespace platform
