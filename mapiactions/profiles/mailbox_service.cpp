// The mail-server message service of a temporary profile: created for a
// directory user, with the user's mailbox and home server written straight into
// the profile's sections under the mail subsystem's profiles key (the
// registry's "Windows Messaging Subsystem\Profiles"), including the fixed
// global section and the store providers' fixed IDs the mail library looks for.
#include "mapiactions/profiles/mailbox_service.h"

#include "core/binary/binary.h"
#include "core/strings/no_case.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/profiles/profile_actions.h"
#include "config/access/registry_access.h"
#include "platform/win32/hex.h"

namespace {

// Adds a mail service to a profile and then fills that profile's registry sections for one
// directory user. Execute reads the user's legacy name, display name and home store, gets the
// server's path from the home store through MapiHomeServerDN, and reads the server's names from
// the directory. WriteProfileSettings takes these as plain texts and opens the sections under one
// profile key. The service must be created first, because the writer finds its later sections
// through values already in the profile.
constexpr char16_t kMailboxProfilesKey[] =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles\\";
constexpr char16_t kMailboxGlobalSection[] = u"13dbb0c8aa05101a9bb000aa002fc45a";
constexpr BYTE kMailboxPrivateProvider[16] = {0x54, 0x94, 0xA1, 0xC0, 0x29, 0x7F, 0x10, 0x1B,
                                              0xA5, 0x87, 0x08, 0x00, 0x2B, 0x2A, 0x25, 0x17};
constexpr BYTE kMailboxPublicProvider[16] = {0x78, 0xB2, 0xFA, 0x70, 0xAF, 0xF7, 0x11, 0xCD,
                                             0x9B, 0xC8, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A};

// The bytes as lower-case hexadecimal text.
CString MailboxLowerHex(const BYTE* bytes, INT_PTR count) {
  // Two digits come from one byte, so the bytes 0x13, 0xDB become "13db", the form in which the
  // profile's sections are named.
  std::u16string text;
  platform::AppendHex(text, bytes, static_cast<size_t>(count), platform::HexCase::kLower);
  return CString(text.c_str());
}

// Writes text values into the open key, in order; FALSE at the first
// refused write.
BOOL MailboxWriteTexts(CVOKRegistryKey& key, std::initializer_list<std::pair<const char16_t*, const CString*>> values) {
  // The pairs hold pointers to the caller's strings, which must live until the call returns. An
  // empty text is still written, and values written before a refused one stay.
  for (const auto& [name, text] : values) {
    const CVOKString value(*text);
    if (!key.SetValue(CString(name), &value)) return FALSE;
  }
  return TRUE;
}

// The ASCII-case-folded position of the needle in the text at or after
// `from`; -1 when absent.
int MailboxFindNoCase(const CString& text, const CString& needle, int from) {
  // A negative start would turn into a huge unsigned position, so callers pass 0 or one past an
  // earlier match.
  const size_t at = VOKFindNoCase(text.view(), needle.view(), static_cast<size_t>(from));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

// Walks the "CN=" parts from the left and keeps the last one not beyond the comma of
// ",CN=Servers". For "CN=DB,CN=IS,CN=EX1,CN=Servers,DC=x" that comma is at 18, the matches are at
// 0, 6 and 12, and the one at 19 ends the loop; the result is "CN=EX1,CN=Servers,DC=x". The output
// is emptied before the input is read, so the two must be different strings, and it stays empty on
// FALSE.
BOOL MapiHomeServerDN(const CString& homeStoreDn, CString& serverDn) {
  serverDn.Empty();
  const int servers = MailboxFindNoCase(homeStoreDn, CString(u",CN=Servers"), 0);
  if (servers < 0) return FALSE;
  int found = -1;
  for (int at = MailboxFindNoCase(homeStoreDn, CString(u"CN="), 0); at >= 0 && at <= servers;
       at = MailboxFindNoCase(homeStoreDn, CString(u"CN="), at + 1)) {
    found = at;
  }
  if (found < 0) return FALSE;
  serverDn = homeStoreDn.Mid(found);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKMapiProfileMsgServiceCreateMailbox, CVOKAction)

CZAVOKMapiProfileMsgServiceCreateMailbox::CZAVOKMapiProfileMsgServiceCreateMailbox(DWORD classId)
    : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser),
                                                  RUNTIME_CLASS(CZIBVOKMapiProfile));
}

// Gathers all names before the first registry write, so a user or server with a missing name fails
// before the settings are touched. The service itself has been added by then and is not removed on
// a later failure.
BOOL CZAVOKMapiProfileMsgServiceCreateMailbox::Execute(CVOKObject* object) {
  CZIBVOKADUser* user = nullptr;
  CZIBVOKMapiProfile* profile = nullptr;
  if (!MapiTakePair(*this, object, user, profile)) return FALSE;

  CZIBVOKMapiProfileMsgService service;
  service.GetName() = CString(u"MSEMS");
  service.GetDisplayName() = CString(u"Microsoft Exchange Server");
  CZAVOKMapiProfileMsgServiceCreate create;
  if (!create.RunWithSourceAndDestination(&service, profile)) return ErrorFailFrom(&create);

  CVOKString userDn;
  CVOKString displayName;
  CVOKString homeStore;
  if (!user->ReadNamedValue(CString(u"LDAP=legacyExchangeDN"), &userDn) ||
      !user->ReadNamedValue(CString(u"DisplayName"), &displayName) ||
      !user->ReadNamedValue(CString(u"LDAP=homeMDB"), &homeStore)) {
    return ErrorFailFrom(user);
  }
  // The display name may be empty; the legacy name and the home store may not, as the server is
  // found from the latter.
  if (userDn.IsEmpty() || homeStore.IsEmpty()) return ErrorFailNullObject();
  CString serverPath;
  if (!MapiHomeServerDN(homeStore.GetCString(), serverPath)) return ErrorFailNullObject();

  CZIBVOKExchangeServer server;
  server.SetDN(serverPath);
  server.SetParentLink(this);
  CVOKString serverDn;
  CVOKString serverName;
  // The outcome is kept rather than returned at once, so that the parent link to this action is
  // cleared on success and failure alike.
  const BOOL read = server.ReadNamedValue(CString(u"LDAP=legacyExchangeDN"), &serverDn) &&
                    server.ReadNamedValue(CString(u"LDAP=cn"), &serverName);
  server.SetParentLink(nullptr);
  if (!read) return ErrorFailFrom(&server);
  if (serverDn.IsEmpty() || serverName.IsEmpty()) return ErrorFailNullObject();
  return WriteProfileSettings(profile, userDn.GetCString(), displayName.GetCString(), serverDn.GetCString(),
                              serverName.GetCString());
}

BOOL CZAVOKMapiProfileMsgServiceCreateMailbox::WriteProfileSettings(CZIBVOKMapiProfile* profile, const CString& userDn,
                                                                    const CString& displayName, const CString& serverDn,
                                                                    const CString& serverName) {
  // Stands before the argument checks so that their errors carry the context code too.
  CVOKErrorScope scope(this, CVOKArrayDWORD(kContextWriteProfileSettings));
  if (profile == nullptr) return ErrorFail();
  if (userDn.IsEmpty() || serverDn.IsEmpty() || serverName.IsEmpty()) return ErrorFail();

  const CString profilePath = CString(kMailboxProfilesKey) + profile->GetDisplayName().GetCString();
  CVOKRegistryKey profileKey;
  BOOL exists = FALSE;
  // Asking first lets a profile without a key end as a null-object error instead of a failed open.
  if (!profileKey.KeyExists(HKEY_CURRENT_USER, profilePath, exists)) return ErrorFailFrom(&profileKey);
  if (!exists) return ErrorFailNullObject();
  if (!profileKey.OpenKey(HKEY_CURRENT_USER, profilePath, FALSE, nullptr)) return ErrorFailFrom(&profileKey);

  // The global section.
  CString firstSection;
  {
    CVOKRegistryKey global;
    // Sections are opened relative to the profile key, which must therefore stay open until the
    // last one is written.
    if (!global.OpenKey(profileKey.GetKey(), CString(kMailboxGlobalSection), FALSE, nullptr))
      return ErrorFailFrom(&global);
    const mDWORD zero(0);
    if (!global.SetValue(CString(u"00036606"), &zero) || !MailboxWriteTexts(global, {{u"001e6602", &serverName},
                                                                                     {u"001e6603", &userDn},
                                                                                     {u"001e6612", &serverDn},
                                                                                     {u"001e3001", &displayName}})) {
      return ErrorFailFrom(&global);
    }
    CVOKBinary providers;
    BOOL found = FALSE;
    if (!global.ReadValue(CString(u"01023d02"), &providers, FALSE, nullptr, &found)) return ErrorFailFrom(&global);
    if (providers.GetSize() == 0) return ErrorFailNullObject();
    const CString hex = MailboxLowerHex(providers.GetData(), providers.GetSize());
    // The first half of the digits names the next section: a 32-byte value gives 64 digits, and
    // the left 32 stand for its first 16 bytes.
    firstSection = hex.Left(hex.GetLength() / 2);
  }
  {
    CVOKRegistryKey section;
    if (!section.OpenKey(profileKey.GetKey(), firstSection, FALSE, nullptr) ||
        !MailboxWriteTexts(section, {{u"001e660b", &userDn}, {u"001e660c", &serverName}})) {
      return ErrorFailFrom(&section);
    }
  }
  // The private and the public store's sections.
  for (const BYTE* provider : {kMailboxPrivateProvider, kMailboxPublicProvider}) {
    CVOKBinary wanted;
    wanted.SetData(provider, 16);
    CVOKString name;
    // Store sections have no fixed name, so each is looked up by the provider ID held in its
    // "01023414" value. An empty name means that no section matched, which is an error.
    if (!FindRegistrySubKeyByValue(this, profileKey.GetKey(), CString(u"01023414"), &wanted, name)) return FALSE;
    if (name.IsEmpty()) return ErrorFailNullObject();
    CString lowered = name.GetCString();
    lowered.MakeLower();
    CVOKRegistryKey section;
    if (!section.OpenKey(profileKey.GetKey(), lowered, FALSE, nullptr)) return ErrorFailFrom(&section);
    // Compares addresses, not bytes; this works because the loop runs over these very arrays. The
    // private section takes the user's names as well, the public one only the server's two.
    const BOOL written = provider == kMailboxPrivateProvider
                             ? MailboxWriteTexts(section, {{u"001e3001", &displayName},
                                                           {u"001e660b", &userDn},
                                                           {u"001e660c", &serverName},
                                                           {u"001e6614", &serverDn}})
                             : MailboxWriteTexts(section, {{u"001e660c", &serverName}, {u"001e6614", &serverDn}});
    if (!written) return ErrorFailFrom(&section);
  }
  return TRUE;
}
