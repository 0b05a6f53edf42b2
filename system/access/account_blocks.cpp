// Accounts as info blocks: the account with the names and SID it computes, the
// look-ups between names and SIDs, and the logon check. An unknown name or SID
// sets the not-found flag (1332) besides recording the error, so callers can
// tell "no such account" from a failed look-up.
#include "system/access/account_blocks.h"

#include <string>
#include <vector>

#include "core/strings/no_case.h"
#include "infoblock/rules/input.h"
#include "infoblock/block/names.h"
#include "platform/security/accounts.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "config/secret_items.h"
#include "system/shares/share_blocks.h"
#include "infoblock/block/block_values.h"

namespace {

// The domain the machine's user logged on to.
bool CurrentNetworkDomain(std::u16string& domain) {
  // A null server name asks the local machine, and level 1 selects the structure that carries the
  // logon domain. The API allocates the buffer, so the text is taken out of it before
  // NetApiBufferFree gives it back.
  LPBYTE buffer = nullptr;
  if (NetWkstaUserGetInfo(nullptr, 1, &buffer) != NERR_Success) return false;
  domain = reinterpret_cast<const WKSTA_USER_INFO_1*>(buffer)->wkui1_logon_domain;
  NetApiBufferFree(buffer);
  return true;
}

// A failed look-up: the not-found flag tells an unknown name or SID (1332),
// and the Windows error is recorded.
BOOL LookupFailed(CVOKAction& action, mBOOL& notFound, DWORD error) {
  // The flag is written for each error that comes through here, so a failure other than 1332 also
  // clears a value left by an earlier run of the same action.
  notFound.SetValue(error == ERROR_NONE_MAPPED);
  return action.ErrorAddSystem(error, 0);
}

}  // namespace

// DYNCREATE needs a constructor that can be called without arguments; the default class ID in the
// header provides it. The runtime class made here is what RUNTIME_CLASS and DYNAMIC_DOWNCAST use
// below.
IMPLEMENT_DYNCREATE(CZIBVOKAccount, CVOKInfoBlock)

CZIBVOKAccount::CZIBVOKAccount(DWORD classId) : CVOKInfoBlock(classId) {
  // Both names are bound to the one member, and just the first is marked saved, so the name is not
  // saved twice. The SID is not saved either and is looked up from the name when it is needed.
  AddDataItem(&m_name, CVOKString(u"AccountName"), kItemSaved);
  AddDataItem(&m_name, CVOKString(u"DisplayName"), kItemNotSaved);
  AddDataItem(&m_sid, CVOKString(u"objectSID"), kItemNotSaved);
}

// Works on the stored name as it stands, without the expansion and qualification QualifiedName
// does. "CORP\anna" is cut at index 4 into "CORP" and "anna". With neither separator the domain is
// empty and the name is the whole text, so "anna@corp" stays in one piece.
BOOL CZIBVOKAccount::SplitName(BOOL domainPart, CVOKString& out) {
  const std::u16string_view name(m_name.GetString(), static_cast<size_t>(m_name.GetLength()));
  size_t cut = name.find(u'/');
  if (cut == std::u16string_view::npos) cut = name.find(u'\\');
  if (cut == std::u16string_view::npos) {
    out = domainPart ? CVOKString() : CVOKString(m_name);
  } else {
    out = std::u16string(domainPart ? name.substr(0, cut) : name.substr(cut + 1)).c_str();
  }
  return TRUE;
}

// Fills an empty name from the SID first, then expands it, then qualifies it. The order matters: a
// template may itself bring in the domain, so the test for a separator has to see the expanded
// text.
BOOL CZIBVOKAccount::QualifiedName(CVOKString& out) {
  if (m_name.GetLength() == 0 && !m_sid.IsEmpty()) {
    CZAVOKAccountNameGetFromSID lookup;
    if (!lookup.Execute(this)) return ErrorFailFrom(&lookup);
  }
  CVOKString expanded(m_name);
  if (m_name.Find(CVOKString(u"<%"), FALSE, 0) >= 0 && !m_name.ExpandTemplate(this, expanded, this)) {
    return ErrorPropagate();
  }
  const std::u16string_view text(expanded.GetString(), static_cast<size_t>(expanded.GetLength()));
  // With the logon domain CORP, a bare "anna" becomes "CORP\anna" and replaces the stored name, so
  // later reads skip the domain query and SplitName finds a domain. A text that already holds a
  // separator is returned expanded, but the stored text, template included, stays unchanged.
  if (text.find_first_of(u"\\/@") == std::u16string_view::npos) {
    std::u16string domain;
    if (!CurrentNetworkDomain(domain) || domain.empty()) return ErrorFailNullObject();
    expanded = (domain + u"\\" + std::u16string(text)).c_str();
    m_name = expanded;
  }
  out = expanded;
  return TRUE;
}

BOOL CZIBVOKAccount::ReadNamedValue(const CString& name, CVOKObject* target) {
  if (target == nullptr) return ErrorFail();
  CVOKString text;
  // The suffix match also accepts names with a prefix in front, such as "LDAP=sAMAccountName". The
  // split reads the stored name, so this branch starts no look-up.
  if (VOKEndsWithNoCase(name.view(), u"sAMAccountName") || VOKIsSameName(name, u"AccountNameNoDomain")) {
    SplitName(FALSE, text);
    return VOKAssignFromTextLines(*this, &text, target);
  }
  if (VOKIsSameName(name, u"AccountNameDomain")) {
    SplitName(TRUE, text);
    return VOKAssignFromTextLines(*this, &text, target);
  }
  // Matching by suffix lets "objectSID" and "LDAP=objectSID" reach the same SID; the two server
  // actions below ask for it under these different names. The look-up stores the SID in the
  // account, so the next read finds it there.
  if (VOKEndsWithNoCase(name.view(), u"objectSID")) {
    if (m_sid.IsEmpty()) {
      CZAVOKAccountSIDGet lookup;
      if (!lookup.Execute(this)) return ErrorFailFrom(&lookup);
    }
    return target->SetFrom(&m_sid) ? TRUE : ErrorFail();
  }
  if (VOKIsSameName(name, u"AccountName")) {
    if (!QualifiedName(text)) return FALSE;
    return VOKAssignFromTextLines(*this, &text, target);
  }
  return CVOKInfoBlock::ReadNamedValue(name, target);
}

// The first sub-block of the password class decides, and later ones are not looked at. The output
// is cleared before the search, so an account without such a block fails with an empty text. A
// block that is found may still yield an empty password, which the logon check tests for itself.
BOOL CZIBVOKAccount::ReadPassword(CVOKString& password) {
  password.Clear();
  for (INT i = 0; i < GetSubBlockCount(); ++i) {
    CVOKInfoBlock* block = GetSubBlockAt(i);
    if (block == nullptr || block->GetClassID() != kPasswordClassID) continue;
    CVOKString stored;
    if (!block->ReadNamedValue(u"Password", &stored)) return ErrorFailFrom(block);
    return VOKRevealSecretText(this, stored, password);
  }
  return ErrorFailNullObject();
}

// --- Look-ups -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKAccountSIDGet, CVOKAction)

CZAVOKAccountSIDGet::CZAVOKAccountSIDGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKAccount));
}

BOOL CZAVOKAccountSIDGet::Execute(CVOKObject* object) {
  auto* account = DYNAMIC_DOWNCAST(CZIBVOKAccount, object);
  if (account == nullptr) return ErrorFail();
  // A SID already held is kept even if the name has changed since. To have it looked up again, the
  // caller must empty it first.
  if (!account->GetSID().IsEmpty()) return TRUE;
  CVOKString name;
  // Reading by name goes through QualifiedName, so LookupAccountNameW receives an expanded name
  // with its domain. As a side effect a bare name in the account is replaced by the qualified one.
  if (!account->ReadNamedValue(u"AccountName", &name)) return ErrorFailFrom(account);
  if (name.GetLength() == 0) return ErrorFail();
  DWORD sidSize = 0;
  DWORD domainSize = 0;
  SID_NAME_USE use;
  // The first call passes no buffers and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
  // leaving the needed sizes behind. Success here would mean there is nothing to fetch, so it
  // counts as an error.
  if (LookupAccountNameW(nullptr, name.GetString(), nullptr, &sidSize, nullptr, &domainSize, &use)) {
    return ErrorFailNullObject();
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || sidSize == 0)
    return LookupFailed(*this, m_notFound, GetLastError());
  std::vector<BYTE> sid(sidSize, 0);
  // The domain text is not used afterwards, but the call needs a buffer for it to succeed.
  std::vector<char16_t> domain(domainSize + 1, u'\0');
  if (!LookupAccountNameW(nullptr, name.GetString(), sid.data(), &sidSize, domain.data(), &domainSize, &use)) {
    return LookupFailed(*this, m_notFound, GetLastError());
  }
  account->GetSID().SetData(sid.data(), static_cast<INT_PTR>(sidSize));
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKAccountNameGetFromSID, CVOKAction)

CZAVOKAccountNameGetFromSID::CZAVOKAccountNameGetFromSID(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_notFound, CVOKString(u"ResultNotFound"), kItemNotSaved);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKAccount));
}

// The reverse of the SID look-up, with the same two calls. It reads the SID member directly, not
// by name, so it cannot call back into the look-up that needs a name.
BOOL CZAVOKAccountNameGetFromSID::Execute(CVOKObject* object) {
  auto* account = DYNAMIC_DOWNCAST(CZIBVOKAccount, object);
  if (account == nullptr || account->GetSID().IsEmpty()) return ErrorFail();
  std::vector<BYTE> sid(account->GetSID().GetData(), account->GetSID().GetData() + account->GetSID().GetSize());
  DWORD nameSize = 0;
  DWORD domainSize = 0;
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sid.data(), nullptr, &nameSize, nullptr, &domainSize, &use)) {
    return ErrorFailNullObject();
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return LookupFailed(*this, m_notFound, GetLastError());
  std::vector<char16_t> name(nameSize + 1, u'\0');
  std::vector<char16_t> domain(domainSize + 1, u'\0');
  if (!LookupAccountSidW(nullptr, sid.data(), name.data(), &nameSize, domain.data(), &domainSize, &use)) {
    return LookupFailed(*this, m_notFound, GetLastError());
  }
  // After the second call the sizes serve as text lengths without the terminator: "CORP" and
  // "anna" give 4 and 4, and the stored name is "CORP\anna". An account without a domain is
  // refused, because the result must have both parts.
  if (nameSize == 0 || domainSize == 0) return ErrorFailNullObject();
  account->GetAccountName() =
      (std::u16string(domain.data(), domainSize) + u"\\" + std::u16string(name.data(), nameSize)).c_str();
  return TRUE;
}

// --- Logon check ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKAccountLogonValid, CVOKCondition)

CZCVOKAccountLogonValid::CZCVOKAccountLogonValid(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(CZIBVOKAccount::kClassID));
}

BOOL CZCVOKAccountLogonValid::Evaluate(CVOKObject* object, BOOL& result) {
  // The result has a meaning just when the call returns TRUE; the failures below leave it at this
  // starting value.
  result = TRUE;
  auto* account = DYNAMIC_DOWNCAST(CZIBVOKAccount, object);
  if (account == nullptr) return ErrorFail();
  // Besides proving that the account exists, this look-up, when the SID is still empty, qualifies
  // and stores a bare name, so the split below has a domain to return.
  CZAVOKAccountSIDGet lookup;
  if (!lookup.Execute(account)) return ErrorFailFrom(&lookup);
  CVOKString domain;
  CVOKString name;
  CVOKString password;
  if (!account->ReadNamedValue(u"AccountNameDomain", &domain) ||
      !account->ReadNamedValue(u"AccountNameNoDomain", &name) || !account->ReadPassword(password)) {
    return ErrorFailFrom(account);
  }
  if (name.GetLength() == 0) return ErrorFailContext(kErrorNameEmpty);
  if (password.GetLength() == 0) return ErrorFailContext(kErrorPasswordEmpty);
  HANDLE token = nullptr;
  // An empty domain is passed as null, the form LogonUserW expects for a name like "anna@corp"
  // that carries its domain itself.
  const BOOL ok = LogonUserW(name.GetString(), domain.GetLength() > 0 ? domain.GetString() : nullptr,
                             password.GetString(), LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT, &token);
  // The password is cleared before the outcome is examined, so the success path and the failure
  // paths all leave without it.
  password.Clear();
  if (ok) {
    CloseHandle(token);
    return TRUE;
  }
  const DWORD error = GetLastError();
  ErrorAdd(error, VOK_CODETYPE_WIN32);
  ErrorAdd(kErrorLogonFailed, VOK_CODETYPE_FRAMEWORK);
  // These two errors mean the check could not be carried out and say nothing about the password,
  // so they end as a failure. Other logon errors become the answer FALSE, with both records kept.
  if (error == ERROR_NO_SUCH_PRIVILEGE || error == ERROR_PRIVILEGE_NOT_HELD) return ErrorPropagate();
  result = FALSE;
  return TRUE;
}

// --- The service's own account -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKAccountCurrent, CZIBVOKAccount)

CZIBVOKAccountCurrent::CZIBVOKAccountCurrent(DWORD classId) : CZIBVOKAccount(classId) {}

BOOL CZIBVOKAccountCurrent::ReadNamedValue(const CString& name, CVOKObject* target) {
  // The process's user is filled in before any value is read, but not when a SID is set: then the
  // base class derives the name from that SID.
  if (GetAccountName().GetLength() == 0 && GetSID().IsEmpty()) {
    DWORD size = 0;
    // The first call just reports the size, terminator included: for "svc" it gives 4. A size
    // still at 0 means the query itself failed.
    GetUserNameW(nullptr, &size);
    std::vector<char16_t> user(size + 1, u'\0');
    if (size == 0 || !GetUserNameW(user.data(), &size)) return ErrorAddLastError(0);
    GetAccountName() = CString(user.data());
  }
  return CZIBVOKAccount::ReadNamedValue(name, target);
}

// --- Rights and groups on a server -----------------------------------------------------------

namespace {

// The destination server's name, checked as a computer name.
BOOL ReadServerName(CVOKAction& action, CZIBVOKSourceAndDestination& pair, CString& out) {
  CVOKInfoBlock* server = pair.GetDestination();
  if (!VOKIsServerBlock(server)) return action.ErrorFail();
  CVOKString name;
  if (!server->ReadNamedValue(CString(u"DisplayName"), &name)) return action.ErrorFailFrom(server);
  if (name.GetLength() == 0 || !platform::IsValidAccountName(name.GetCString().view())) return action.ErrorFail();
  out = name.GetCString();
  return TRUE;
}

// The source's SID under the name; empty fails with 16000115.
BOOL ReadSourceSid(CVOKAction& action, CZIBVOKSourceAndDestination& pair, LPCWSTR name, CVOKSID& sid) {
  // The caller chooses the name because the source may be any info block, not just an account. A
  // read can succeed and still give no SID, hence the separate test.
  if (!pair.GetSource()->ReadNamedValue(CString(name), &sid)) return action.ErrorFailFrom(pair.GetSource());
  if (sid.IsEmpty()) return action.ErrorFail();
  return TRUE;
}

// The result borrows the string's buffer, so the string must outlive it and stay unchanged.
// Lengths are in bytes: "SeServiceLogonRight" has 19 characters and gives 38. The field is a
// USHORT, so the text may have at most 32767 characters.
LSA_UNICODE_STRING LsaText(std::u16string& text) {
  LSA_UNICODE_STRING out{};
  out.Buffer = text.data();
  out.Length = static_cast<USHORT>(text.size() * sizeof(char16_t));
  out.MaximumLength = out.Length;
  return out;
}

}  // namespace

CVOKNetworkLSAAutoCloseHandle::~CVOKNetworkLSAAutoCloseHandle() { CloseOwned(); }

// Setting the handle to null prevents a second close. A handle that is not owned is let go without
// closing, and whoever owns it must still close it.
void CVOKNetworkLSAAutoCloseHandle::CloseOwned() {
  if (m_owns.GetValue() != FALSE && m_handle != nullptr) LsaClose(m_handle);
  m_handle = nullptr;
}

void CVOKNetworkLSAAutoCloseHandle::SetHandle(LSA_HANDLE handle) {
  // Without this test, setting the same handle again would close it and then keep the closed
  // value.
  if (handle == m_handle) return;
  CloseOwned();
  m_handle = handle;
}

LSA_HANDLE* CVOKNetworkLSAAutoCloseHandle::GetAddress() {
  CloseOwned();
  return &m_handle;
}

// LSA calls return an NTSTATUS and do not set the last error, so the status is converted here. The
// constant FALSE lets callers return this call directly.
BOOL VOKErrorFailLsa(CVOKErrors& block, NTSTATUS status) {
  block.ErrorAddSystem(LsaNtStatusToWinError(status), 0);
  return FALSE;
}

IMPLEMENT_DYNCREATE(CZAVOKADServerPermissionsLocalRightAdd, CVOKAction)

CZAVOKADServerPermissionsLocalRightAdd::CZAVOKADServerPermissionsLocalRightAdd(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_privilegeName, CVOKString(u"PrivilegeName"), kItemNotSaved);
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CVOKInfoBlock));
}

BOOL CZAVOKADServerPermissionsLocalRightAdd::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr || pair->GetSource() == nullptr || pair->GetDestination() == nullptr) return ErrorFail();
  CVOKSID sid;
  CString server;
  CVOKString privilege;
  // Both helpers have already recorded their error, so a plain FALSE is enough.
  if (!ReadSourceSid(*this, *pair, u"LDAP=objectSID", sid) || !ReadServerName(*this, *pair, server)) return FALSE;
  if (!ReadNamedValue(CString(u"PrivilegeName"), &privilege)) return ErrorPropagate();
  if (privilege.GetLength() == 0) return ErrorFail();
  // The copy is a named local because systemName points into it until LsaOpenPolicy returns; the
  // right's text below is held the same way.
  std::u16string serverText(server.view());
  LSA_UNICODE_STRING systemName = LsaText(serverText);
  LSA_OBJECT_ATTRIBUTES attributes{};
  CVOKNetworkLSAAutoCloseHandle policy;
  const NTSTATUS opened =
      LsaOpenPolicy(&systemName, &attributes, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES, policy.GetAddress());
  if (opened != STATUS_SUCCESS) return VOKErrorFailLsa(*this, opened);
  if (policy.Get() == nullptr) return ErrorFailNullObject();
  std::u16string right(privilege.GetCString().view());
  LSA_UNICODE_STRING rights = LsaText(right);
  const NTSTATUS added = LsaAddAccountRights(policy.Get(), sid.GetData(), &rights, 1);
  if (added != STATUS_SUCCESS) return VOKErrorFailLsa(*this, added);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADServerPermissionsGroupLocalMemberAdd, CVOKAction)

CZAVOKADServerPermissionsGroupLocalMemberAdd::CZAVOKADServerPermissionsGroupLocalMemberAdd(DWORD classId)
    : CVOKAction(classId) {
  AddDataItem(&m_localGroupName, CVOKString(u"LocalGroupName"), kItemNotSaved);
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CVOKInfoBlock));
}

BOOL CZAVOKADServerPermissionsGroupLocalMemberAdd::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr || pair->GetSource() == nullptr || pair->GetDestination() == nullptr) return ErrorFail();
  CVOKSID sid;
  CString server;
  CVOKString group;
  if (!ReadSourceSid(*this, *pair, u"objectSID", sid)) return FALSE;
  if (!ReadNamedValue(CString(u"LocalGroupName"), &group)) return ErrorPropagate();
  // A group name from configuration is checked before it reaches the query.
  if (group.GetLength() == 0 || !platform::IsValidAccountName(group.GetCString().view())) return ErrorFail();
  if (!ReadServerName(*this, *pair, server)) return FALSE;
  const NET_API_STATUS status = NetLocalGroupAddMember(server.GetString(), group.GetString(), sid.GetData());
  // Net calls return their error directly, not through GetLastError. Accepting
  // ERROR_MEMBER_IN_ALIAS allows the action to be repeated with the same outcome.
  if (status != NERR_Success && status != ERROR_MEMBER_IN_ALIAS) return ErrorAddSystem(status, 0);
  return TRUE;
}

// --- Network domains ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKNetworkDomain, CVOKInfoBlock)

CZIBVOKNetworkDomain::CZIBVOKNetworkDomain(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKNetworkDomainCurrent, CZIBVOKNetworkDomain)

CZIBVOKNetworkDomainCurrent::CZIBVOKNetworkDomainCurrent(DWORD classId) : CZIBVOKNetworkDomain(classId) {
  // The base constructor has already added the item named here. GetDisplayNameValue returns the
  // member directly and starts no look-up, so it can be empty until "DisplayName" has been read by
  // name.
  SetDataItemClassByName(u"DisplayName", RUNTIME_CLASS(CZAVOKNetworkDomainCurrentNameRead));
}

IMPLEMENT_DYNCREATE(CZAVOKNetworkDomainCurrentNameRead, CVOKAction)

CZAVOKNetworkDomainCurrentNameRead::CZAVOKNetworkDomainCurrentNameRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKNetworkDomainCurrent));
}

BOOL CZAVOKNetworkDomainCurrentNameRead::Execute(CVOKObject* object) {
  auto* domain = DYNAMIC_DOWNCAST(CZIBVOKNetworkDomainCurrent, object);
  if (domain == nullptr) return ErrorFail();
  // The member is tested directly, since a read by name would lead back into this action. A name
  // already present is kept, so a later change of logon domain is not picked up.
  if (domain->GetDisplayNameValue().GetLength() > 0) return TRUE;
  LPBYTE buffer = nullptr;
  const NET_API_STATUS status = NetWkstaUserGetInfo(nullptr, 1, &buffer);
  if (status != NERR_Success) return ErrorAddSystem(status, 0);
  if (buffer == nullptr) return ErrorFailNullObject();
  // The domain pointer leads into the buffer, so the text is stored before the buffer is freed.
  domain->GetDisplayNameValue() = CString(reinterpret_cast<const WKSTA_USER_INFO_1*>(buffer)->wkui1_logon_domain);
  NetApiBufferFree(buffer);
  return TRUE;
}
