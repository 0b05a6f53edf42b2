// The mail store side of the mailboxes the directory makes and takes away: a
// new mailbox gets its Maildir++ store on its server (mail/<server>/<account>
// under the machine root); a mailbox taken away has its store moved whole into
// mail/<server>/@disconnected/, so nothing of its mail is lost and a later
// mailbox of the same name starts empty; a store set aside gets a new name when
// one of its name is there already. Server and account names come from the
// directory and are checked as names of one folder each before they become part
// of a path; a failed move leaves the store where it was.
#include "mapiactions/kinds/mailbox_store_hooks.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/strings/no_case.h"
#include "directory/objects/ad_object.h"
#include "directory/seams.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/errors/error_list.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"

namespace mailbox_stores {
namespace {

namespace fs = std::filesystem;

// The folder under a server's mailboxes that keeps the stores of mailboxes
// taken away.
constexpr char16_t kDisconnectedFolder[] = u"@disconnected";

// A text value of the block, trimmed; FALSE with the block's errors on the
// caller.
BOOL ReadText(CVOKInfoBlock& caller, CVOKInfoBlock& block, const char16_t* name, CString& out) {
  CVOKString value;
  if (!block.ReadNamedValue(CString(name), &value)) return caller.ErrorFailFrom(&block);
  out = value.GetCString();
  out.Trim();
  return TRUE;
}

// The value of the first "name=" part of the distinguished name that follows
// the part "after=" (ignoring case); empty when there is none.
CString PartAfter(const CString& dn, const CString& after) {
  std::u16string text(dn.view());
  const std::u16string lower = VOKFoldedAscii(text);
  const std::u16string key = VOKFoldedAscii(after.view());
  const size_t at = lower.find(u"," + key + u",");
  if (at == std::u16string::npos) return CString();
  const size_t start = at + key.size() + 2;
  if (lower.compare(start, 3, u"cn=") != 0) return CString();
  const size_t end = text.find(u',', start + 3);
  return CString(text.substr(start + 3, end == std::u16string::npos ? std::u16string::npos : end - start - 3));
}

// The last "cn=" part of a legacy name ("/o=Org/.../cn=Servers/cn=MAIL01").
CString LastCommonName(const CString& legacy) {
  std::u16string text(legacy.view());
  const size_t slash = text.rfind(u'/');
  std::u16string last = slash == std::u16string::npos ? text : text.substr(slash + 1);
  if (last.size() < 3 || (last[0] != u'c' && last[0] != u'C') || (last[1] != u'n' && last[1] != u'N') ||
      last[2] != u'=') {
    return CString();
  }
  return CString(last.substr(3));
}

// The user's account; empty (with nothing recorded) when it has none.
BOOL AccountOf(CVOKInfoBlock& caller, CVOKInfoBlock& user, CString& account) {
  return ReadText(caller, user, u"LDAP=sAMAccountName", account);
}

// A failed file-system step, with the system's code.
BOOL FailWithError(CVOKInfoBlock& caller, const std::error_code& error) {
  return caller.ErrorAddSystem(Win32ErrorFromErrno(error ? error.value() : EIO), 0);
}

BOOL FailWithResult(CVOKInfoBlock& caller, HRESULT result) {
  return caller.ErrorFailCode(static_cast<DWORD>(result), VOKResultCodeType(result));
}

}  // namespace
}  // namespace mailbox_stores

BOOL VOKCreateMailboxStore(CVOKInfoBlock* caller, CVOKInfoBlock* user, CVOKInfoBlock* mailboxStore) {
  if (caller == nullptr) return FALSE;
  CZIBVOKADObject* store = ADObjectFrom(mailboxStore);
  if (user == nullptr || store == nullptr) return caller->ErrorFail();
  const CString server = mailbox_stores::PartAfter(store->GetDN().GetCString(), CString(u"CN=InformationStore"));
  CString account;
  if (!mailbox_stores::AccountOf(*caller, *user, account)) return FALSE;
  const std::string folder = platform::MailboxStoreFolder(server.view(), account.view());
  if (folder.empty()) return caller->ErrorFail();
  std::unique_ptr<platform::StoreBackend> backend;
  const HRESULT result = platform::OpenMaildirStore(folder, platform::StoreKind::kMailbox, true, &backend);
  if (FAILED(result)) return mailbox_stores::FailWithResult(*caller, result);
  return TRUE;
}

BOOL VOKReleaseMailboxStore(CVOKInfoBlock* caller, CVOKInfoBlock* user) {
  if (caller == nullptr) return FALSE;
  if (user == nullptr) return caller->ErrorFail();
  CString homeServer;
  if (!mailbox_stores::ReadText(*caller, *user, u"LDAP=msExchHomeServerName", homeServer)) return FALSE;
  CString account;
  if (!mailbox_stores::AccountOf(*caller, *user, account)) return FALSE;
  const CString server = mailbox_stores::LastCommonName(homeServer);
  // Without a home server or an account the mailbox has no store to let go.
  if (server.IsEmpty() || account.IsEmpty()) return TRUE;
  const std::string folder = platform::MailboxStoreFolder(server.view(), account.view());
  const std::string aside = platform::MailboxStoreFolder(server.view(), mailbox_stores::kDisconnectedFolder);
  if (folder.empty() || aside.empty()) return caller->ErrorFail();
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return error ? mailbox_stores::FailWithError(*caller, error) : TRUE;
  std::filesystem::create_directories(aside, error);
  if (error) return mailbox_stores::FailWithError(*caller, error);
  // The account and the moment it went: a name no other store took.
  const std::string base = std::filesystem::path(folder).filename().string() + "-" + std::to_string(GetTickCount64());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path target =
        std::filesystem::path(aside) / (attempt == 0 ? base : base + "-" + std::to_string(attempt));
    if (std::filesystem::exists(target, error)) continue;
    std::filesystem::rename(folder, target, error);
    if (!error) return TRUE;
    if (error != std::errc::file_exists && error != std::errc::directory_not_empty) break;
  }
  return mailbox_stores::FailWithError(*caller, error);
}

void InstallMailboxStoreHooks() {
  VOKMailboxStoreHooks& hooks = MailboxStoreHooks();
  hooks.createMailboxStore = &VOKCreateMailboxStore;
  hooks.releaseMailboxStore = &VOKReleaseMailboxStore;
}
