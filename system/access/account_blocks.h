// Windows accounts as info blocks: the account with the names and SID it
// computes, the look-ups between names and SIDs, and the logon check.
#pragma once

#include "core/binary/binary.h"
#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/block/infoblock.h"
#include "platform/security/accounts.h"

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

// The account the service process runs under: its name, when none is set,
// is the process's user (qualified with the network domain as any bare name
// is); the SID follows from the name.
class CZIBVOKAccountCurrent : public CZIBVOKAccount {
  DECLARE_DYNCREATE(CZIBVOKAccountCurrent)

 public:
  static constexpr DWORD kClassID = 13000312;
  explicit CZIBVOKAccountCurrent(DWORD classId = kClassID);
  BOOL ReadNamedValue(const CString& name, CVOKObject* target) override;
};

// An LSA policy handle with an owns flag (TRUE at construction). An owned
// handle is closed with LsaClose when another handle is set and when the
// holder ends. Not copyable.
class CVOKNetworkLSAAutoCloseHandle : public CVOKObject {
 public:
  CVOKNetworkLSAAutoCloseHandle() = default;
  ~CVOKNetworkLSAAutoCloseHandle() override;
  CVOKNetworkLSAAutoCloseHandle(const CVOKNetworkLSAAutoCloseHandle&) = delete;
  CVOKNetworkLSAAutoCloseHandle& operator=(const CVOKNetworkLSAAutoCloseHandle&) = delete;

  // Closes the handle held when it is owned and not null, then holds the
  // new one (setting the handle held changes nothing).
  void SetHandle(LSA_HANDLE handle);
  // The held handle closed as SetHandle closes it; then empty, for a call
  // that fills the handle.
  LSA_HANDLE* GetAddress();
  LSA_HANDLE Get() const { return m_handle; }
  BOOL GetOwns() const { return m_owns.GetValue(); }
  void SetOwns(BOOL owns) { m_owns.SetValue(owns ? TRUE : FALSE); }

 private:
  void CloseOwned();

  LSA_HANDLE m_handle = nullptr;
  mBOOL m_owns{TRUE};
};

// Records the Windows error of an LSA status (LsaNtStatusToWinError) on the
// block; always FALSE.
BOOL VOKErrorFailLsa(CVOKErrors& block, NTSTATUS status);

// Grants the source's SID ("LDAP=objectSID") the local right named by
// "PrivilegeName" on the destination server (its "DisplayName").
class CZAVOKADServerPermissionsLocalRightAdd : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADServerPermissionsLocalRightAdd)

 public:
  static constexpr DWORD kClassID = 11000092;
  explicit CZAVOKADServerPermissionsLocalRightAdd(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CVOKString& GetPrivilegeName() { return m_privilegeName; }

 private:
  CVOKString m_privilegeName;
};

// Adds the source's SID ("objectSID") to the local group "LocalGroupName" on
// the destination server; a member already is success.
class CZAVOKADServerPermissionsGroupLocalMemberAdd : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADServerPermissionsGroupLocalMemberAdd)

 public:
  static constexpr DWORD kClassID = 11000096;
  explicit CZAVOKADServerPermissionsGroupLocalMemberAdd(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CVOKString& GetLocalGroupName() { return m_localGroupName; }

 private:
  CVOKString m_localGroupName;
};

// A network domain by its "DisplayName".
class CZIBVOKNetworkDomain : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKNetworkDomain)

 public:
  static constexpr DWORD kClassID = 13000310;
  explicit CZIBVOKNetworkDomain(DWORD classId = kClassID);

  CVOKStringResource& GetDisplayNameValue() { return m_displayName; }

 protected:
  CVOKStringResource m_displayName;
};

// The domain the process's user logged on to: its "DisplayName" is read by
// CZAVOKNetworkDomainCurrentNameRead when it is read.
class CZIBVOKNetworkDomainCurrent : public CZIBVOKNetworkDomain {
  DECLARE_DYNCREATE(CZIBVOKNetworkDomainCurrent)

 public:
  static constexpr DWORD kClassID = 13000311;
  explicit CZIBVOKNetworkDomainCurrent(DWORD classId = kClassID);
};

// Stores the logon domain of the process's user as the domain's
// "DisplayName" when that is empty.
class CZAVOKNetworkDomainCurrentNameRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKNetworkDomainCurrentNameRead)

 public:
  static constexpr DWORD kClassID = 11000243;
  explicit CZAVOKNetworkDomainCurrentNameRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
