/*
 * Resolves Windows accounts between names and SIDs and tests whether a name and password can log
 * on. The account block answers computed names itself; a name or SID it lacks is fetched by a
 * local look-up action that writes the result back into the block, so later reads find it there.
 * The two look-ups cannot call each other endlessly: the one for the SID stops when a SID is
 * present, and the name is looked up only when one is. The logon check resolves the SID first,
 * then reads domain, name and password from the block.
 */
#include "system/accounts.h"

#include <string>
#include <vector>

#include "infoblock/input.h"
#include "infoblock/names.h"
#include "platform/security/accounts.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "config/secret_items.h"

namespace {

BOOL EndsWithNoCase(const CString& name, const char16_t* suffix) {
  const std::u16string_view text = name.view();
  const std::u16string_view tail(suffix);
  // The length test comes first so that the subtraction cannot wrap. For "user.objectSID", 14
  // characters against 9, the tail from position 5 is compared.
  return text.size() >= tail.size() && VOKIsSameName(CString(text.substr(text.size() - tail.size())), suffix);
}

// The domain the machine's user logged on to.
bool CurrentNetworkDomain(std::u16string& domain) {
  LPBYTE buffer = nullptr;
  if (NetWkstaUserGetInfo(nullptr, 1, &buffer) != NERR_Success) return false;
  // The text is copied out before the buffer, which the API allocated, is freed.
  domain = reinterpret_cast<const WKSTA_USER_INFO_1*>(buffer)->wkui1_logon_domain;
  NetApiBufferFree(buffer);
  return true;
}

// A failed look-up: the not-found flag tells an unknown name or SID (1332),
// and the Windows error is recorded.
BOOL LookupFailed(CVOKAction& action, mBOOL& notFound, DWORD error) {
  // Any other error sets the flag to FALSE, so a network failure is not taken for an unknown
  // account.
  notFound.SetValue(error == ERROR_NONE_MAPPED);
  return action.ErrorAddSystem(error, 0);
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKAccount, CVOKInfoBlock)

CZIBVOKAccount::CZIBVOKAccount(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_name, CVOKString(u"AccountName"), 1);
  AddDataItem(&m_name, CVOKString(u"DisplayName"), 0);
  AddDataItem(&m_sid, CVOKString(u"objectSID"), 0);
}

BOOL CZIBVOKAccount::SplitName(BOOL domainPart, CVOKString& out) {
  const std::u16string_view name(m_name.GetString(), static_cast<size_t>(m_name.GetLength()));
  // A "/" wins over a "\" wherever it stands: "a/b\c" gives "a" and "b\c". With neither, as in
  // "user@domain", the domain part is empty and the name part is the whole text.
  size_t cut = name.find(u'/');
  if (cut == std::u16string_view::npos) cut = name.find(u'\\');
  if (cut == std::u16string_view::npos) {
    out = domainPart ? CVOKString() : CVOKString(m_name);
  } else {
    out = std::u16string(domainPart ? name.substr(0, cut) : name.substr(cut + 1)).c_str();
  }
  return TRUE;
}

BOOL CZIBVOKAccount::QualifiedName(CVOKString& out) {
  if (m_name.GetLength() == 0 && !m_sid.IsEmpty()) {
    CZAVOKAccountNameGetFromSID lookup;
    if (!lookup.Execute(this)) return ErrorFailFrom(&lookup);
  }
  CVOKString expanded(m_name);
  // Expansion works on a copy, so m_name keeps its template unless the branch for unqualified
  // names below stores the result.
  if (m_name.Find(CVOKString(u"<%"), FALSE, 0) >= 0 && !m_name.ExpandTemplate(this, expanded, this)) {
    return ErrorPropagate();
  }
  const std::u16string_view text(expanded.GetString(), static_cast<size_t>(expanded.GetLength()));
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
  if (EndsWithNoCase(name, u"sAMAccountName") || VOKIsSameName(name, u"AccountNameNoDomain")) {
    SplitName(FALSE, text);
    return AssignFromTextLines(&text, target);
  }
  if (VOKIsSameName(name, u"AccountNameDomain")) {
    SplitName(TRUE, text);
    return AssignFromTextLines(&text, target);
  }
  if (EndsWithNoCase(name, u"objectSID")) {
    if (m_sid.IsEmpty()) {
      CZAVOKAccountSIDGet lookup;
      if (!lookup.Execute(this)) return ErrorFailFrom(&lookup);
    }
    return target->SetFrom(&m_sid) ? TRUE : ErrorFail();
  }
  if (VOKIsSameName(name, u"AccountName")) {
    if (!QualifiedName(text)) return FALSE;
    return AssignFromTextLines(&text, target);
  }
  return CVOKInfoBlock::ReadNamedValue(name, target);
}

BOOL CZIBVOKAccount::ReadPassword(CVOKString& password) {
  // Cleared first, so that a missing sub-block or a failed read leaves no earlier password with
  // the caller. The first sub-block of the password class decides; later ones are not looked at.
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
  if (!account->GetSID().IsEmpty()) return TRUE;
  CVOKString name;
  // Read as a computed name and not from the member, so the look-up gets the expanded and
  // qualified form.
  if (!account->ReadNamedValue(u"AccountName", &name)) return ErrorFailFrom(account);
  if (name.GetLength() == 0) return ErrorFail();
  DWORD sidSize = 0;
  DWORD domainSize = 0;
  SID_NAME_USE use;
  // The first call passes no buffers and only asks for the sizes, so success is not expected here
  // and counts as a failure.
  if (LookupAccountNameW(nullptr, name.GetString(), nullptr, &sidSize, nullptr, &domainSize, &use)) {
    return ErrorFailNullObject();
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || sidSize == 0)
    return LookupFailed(*this, m_notFound, GetLastError());
  std::vector<BYTE> sid(sidSize, 0);
  // The domain is not used afterwards, but the API wants a buffer for it.
  std::vector<char16_t> domain(domainSize + 1, u'\0');
  if (!LookupAccountNameW(nullptr, name.GetString(), sid.data(), &sidSize, domain.data(), &domainSize, &use)) {
    return LookupFailed(*this, m_notFound, GetLastError());
  }
  account->GetSID().SetData(sid.data(), static_cast<INT_PTR>(sidSize));
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKAccountNameGetFromSID, CVOKAction)

CZAVOKAccountNameGetFromSID::CZAVOKAccountNameGetFromSID(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_notFound, CVOKString(u"ResultNotFound"), 0);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKAccount));
}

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
  // A SID without a domain, such as the one of Everyone, is refused, as the result would begin
  // with a "\".
  if (nameSize == 0 || domainSize == 0) return ErrorFailNullObject();
  // After the second call the sizes are text lengths without the terminator, 6 and 4 for "DOMAIN"
  // and "user".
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
  // The result is TRUE from the start and stays so when the evaluation fails, so callers must test
  // the return value first.
  result = TRUE;
  auto* account = DYNAMIC_DOWNCAST(CZIBVOKAccount, object);
  if (account == nullptr) return ErrorFail();
  CZAVOKAccountSIDGet lookup;
  // With an empty SID this also reads "AccountName", which stores the qualified form of a bare
  // name, so the split below can find a domain. An account that cannot be resolved fails the
  // evaluation instead of giving the answer FALSE.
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
  // A null domain goes with a name such as "user@domain", which LogonUserW takes whole.
  const BOOL ok = LogonUserW(name.GetString(), domain.GetLength() > 0 ? domain.GetString() : nullptr,
                             password.GetString(), LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT, &token);
  password.Clear();
  if (ok) {
    CloseHandle(token);
    return TRUE;
  }
  const DWORD error = GetLastError();
  ErrorAdd(error, VOK_CODETYPE_WIN32);
  ErrorAdd(kErrorLogonFailed, VOK_CODETYPE_FRAMEWORK);
  // A missing privilege says nothing about the name or the password, so it fails the evaluation
  // and does not give the answer FALSE.
  if (error == ERROR_NO_SUCH_PRIVILEGE || error == ERROR_PRIVILEGE_NOT_HELD) return ErrorPropagate();
  result = FALSE;
  return TRUE;
}
