// Exchange on behalf of the system: creating and deleting the mailbox of a
// directory user through the user's mailbox interface (offered while the
// Exchange management objects are installed), and granting an account the
// rights to view the organisation or to log on to the mailboxes of a
// server by one new access-control entry.
//
// The directory side of a mailbox is written here; its mail store is the
// mail layers' (MailboxStoreHooks, directory/seams.h).
#pragma once

#include "core/values.h"
#include "directory/actions/security_actions.h"
#include "directory/exchange/exchange_holders.h"
#include "directory/objects/ad_object.h"
#include "infoblock/rules/action.h"
#include "platform/adsi/adsi.h"

// Gives the source user a mailbox on the destination mailbox store, commits
// the user and opens the mailbox's store. 16000284 (before the directory is
// touched) while the Exchange System Manager is not installed; 16000115 for
// wrong input or a store without a distinguished name; the library's code
// when the mailbox interface refuses. A failure after the mailbox was made
// (the commit, the store side) leaves it made and reports that failure.
class CZAVOKExchangeMailboxCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeMailboxCreate)

 public:
  static constexpr DWORD kClassID = 11000071;
  static constexpr DWORD kErrorManagementNotInstalled = 16000284;
  explicit CZAVOKExchangeMailboxCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Takes the mailbox of the input directory object away and commits it; the
// mailbox's store is let go first (a failure there leaves the directory as
// it was). Needs no check for the Exchange System Manager.
class CZAVOKExchangeMailboxDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeMailboxDelete)

 public:
  static constexpr DWORD kClassID = 11000072;
  explicit CZAVOKExchangeMailboxDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// The user's mailbox interface: the user opened when it is not, then its
// directory interface asked for the mailbox interface. 16000128 on the user
// when the interface is not offered, 16000115 when the user has no
// directory interface or the answer is empty; the reporter takes over the
// user's errors (or the open's).
BOOL ExchangeMailboxInterfaceGet(CVOKInfoBlock& reporter, CZIBVOKADObject& user, CVOKExchangePtrMailboxStore& mailbox);

// The two grants: the source's "LDAP=objectSID" becomes the trustee of one
// granted, inherited entry added to the destination's security descriptor
// by the owned security action (an unnamed sub-block). A source without a
// SID, or a destination of another class, fails with 16000115 and adds
// nothing.

// Read access to the organisation (the generic read right).
class CZAVOKExchangePermissionsOrganizationViewSet : public CZAVOKADObjectSecurityAdd {
  DECLARE_DYNCREATE(CZAVOKExchangePermissionsOrganizationViewSet)

 public:
  static constexpr DWORD kClassID = 11000239;
  static constexpr LONG kRights = ADS_RIGHT_GENERIC_READ;
  explicit CZAVOKExchangePermissionsOrganizationViewSet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 private:
  CZAVOKADObjectSecurityAdd* m_add = nullptr;
};

// Logging on to every mailbox of the server: read access and the extended
// rights (among them receiving and sending as the mailbox), inherited by
// the stores below the server; no right to change, delete or take over the
// server's objects or their permissions.
class CZAVOKExchangePermissionsServerLogonMailboxesSet : public CZAVOKADObjectSecurityAdd {
  DECLARE_DYNCREATE(CZAVOKExchangePermissionsServerLogonMailboxesSet)

 public:
  static constexpr DWORD kClassID = 11000238;
  static constexpr LONG kRights = ADS_RIGHT_GENERIC_READ | ADS_RIGHT_DS_CONTROL_ACCESS;
  explicit CZAVOKExchangePermissionsServerLogonMailboxesSet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 private:
  CZAVOKADObjectSecurityAdd* m_add = nullptr;
};
