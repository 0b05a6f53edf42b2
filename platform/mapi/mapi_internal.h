// What the library's own sources share: text parameters of either width,
// the profiles kept in the registry, and the stores a profile names.
#pragma once

#include <string>
#include <vector>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"

namespace platform {

// A text parameter: wide when flags hold MAPI_UNICODE, else 8-bit text read
// as ISO 8859-1. Null gives empty text.
std::u16string MapiTextArg(const void* text, ULONG flags);

// The registry key (under HKEY_CURRENT_USER) of the profiles.
constexpr const char16_t* kProfilesKey =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";

// The services a profile's stores come from.
constexpr const char* kExchangeService = "MSEMS";
constexpr const char* kArchiveService = "MSPST MS";

// A store a profile names.
struct ProfileStore {
  enum class Kind { kMailbox, kPublicFolders, kArchive } kind = Kind::kMailbox;
  std::u16string display_name;
  std::u16string server;        // mailbox: the home server's name
  std::u16string mailbox;       // mailbox: the mailbox's name (its alias)
  std::u16string organisation;  // mailbox and public folders
  std::u16string path;          // archive: the file's Windows path
  std::u16string password_reference;
  bool is_default = false;
  MAPIUID service{};
};

// The stores of the profile, default store first. MAPI_E_NOT_FOUND when
// there is no such profile, MAPI_E_UNCONFIGURED when a service lacks what it
// needs.
HRESULT ReadProfileStores(const std::u16string& profile, std::vector<ProfileStore>* stores);

// Removes the profiles that a process that is gone made and left.
void RemoveProfilesOfEndedProcesses();

// The session of a logon over the profile's stores.
HRESULT CreateMapiSession(const std::vector<ProfileStore>& stores, LPMAPISESSION* session);

}  // namespace platform
