// Windows accounts as info blocks: the account with the names and SID it
// computes, the look-ups between names and SIDs, and the logon check.
#pragma once

#include "core/binary/binary.h"
#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/action.h"
#include "infoblock/action_condition.h"
#include "infoblock/infoblock.h"

// "AccountName" (also "DisplayName") and "objectSID". The password lives in
// the sub-block of class 13000195 (its "Password" item, which holds a
// reference into the machine's protected store or, in older files, the
// text); it is read only for the logon call.
//
// Computed names, answered before the items: a name ending in
// "sAMAccountName" gives "AccountNameNoDomain"; one ending in "objectSID"
// gives the SID (looked up by name when empty); "AccountNameDomain" and
// "AccountNameNoDomain" split the stored name at its first "/", else its
// first "\"; "AccountName" gives the name (looked up by SID when empty),
// expanded, and qualified with the current network domain when it holds
// none of "\", "/" and "@" (the qualified name is stored).
class CZIBVOKAccount : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAccount)

 public:
  static constexpr DWORD kClassID = 13000182;
  static constexpr DWORD kPasswordClassID = 13000195;

  explicit CZIBVOKAccount(DWORD classId = kClassID);

  BOOL ReadNamedValue(const CString& name, CVOKObject* target) override;

  CVOKStringResource& GetAccountName() { return m_name; }
  CVOKSID& GetSID() { return m_sid; }
  // The password of the password sub-block (a stored reference is opened).
  BOOL ReadPassword(CVOKString& password);

 private:
  BOOL SplitName(BOOL domainPart, CVOKString& out);
  BOOL QualifiedName(CVOKString& out);

  CVOKStringResource m_name;
  CVOKSID m_sid;
};

// Fills the account's SID from its name (two-call LookupAccountNameW); an
// unknown name sets the not-found flag and records 1332.
class CZAVOKAccountSIDGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKAccountSIDGet)

 public:
  static constexpr DWORD kClassID = 11000241;
  explicit CZAVOKAccountSIDGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  BOOL IsNotFound() const { return m_notFound.GetValue(); }

 private:
  mBOOL m_notFound;
};

// Sets the account's name to DOMAIN\name from its SID; "ResultNotFound".
class CZAVOKAccountNameGetFromSID : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKAccountNameGetFromSID)

 public:
  static constexpr DWORD kClassID = 11000247;
  explicit CZAVOKAccountNameGetFromSID(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  BOOL IsNotFound() const { return m_notFound.GetValue(); }

 private:
  mBOOL m_notFound;
};

// TRUE when the account's name and password log on (a network logon). A
// failed logon is the answer FALSE with the Windows error and 16000255 kept
// as information; only a missing privilege makes the evaluation fail.
class CZCVOKAccountLogonValid : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKAccountLogonValid)

 public:
  static constexpr DWORD kClassID = 14000068;
  static constexpr DWORD kErrorLogonFailed = 16000255;
  static constexpr DWORD kErrorPasswordEmpty = 16000158;
  static constexpr DWORD kErrorNameEmpty = 16000159;
  explicit CZCVOKAccountLogonValid(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
