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

// S_OK when the archive store opens with the password its profile keeps in
// the secret store (the archive is made when missing); MAPI_E_LOGON_FAILED
// for a wrong or missing password.
HRESULT CheckProfileArchivePassword(const ProfileStore& store);

// The session of a logon over the profile's stores.
HRESULT CreateMapiSession(const std::vector<ProfileStore>& stores, LPMAPISESSION* session);

}  // namespace platform

namespace platform {

// The last "cn=" value of a mail server's distinguished name
// ("/o=Org/ou=Group/cn=Recipients/cn=jsmith" gives "jsmith").
std::u16string LastCommonName(const std::u16string& dn);
// The organisation of such a name ("/o=Org/..." gives "Org").
std::u16string OrganisationOf(const std::u16string& dn);

// The provider IDs of the stores (PR_MDB_PROVIDER).
const BYTE* PrivateStoreProvider();
const BYTE* PublicStoreProvider();
const BYTE* ArchiveStoreProvider();

}  // namespace platform
