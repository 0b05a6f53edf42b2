// The actions that read the Exchange organisation from the directory into
// the organisation tree's lists, and the two that tell a server's
// administrative and routing groups.
//
// Shared rules: a list that already holds items of its declared class is
// complete and is not read again; filling appends one block per directory
// record in the order of the search; on failure the errors of the failing
// step are passed up. A fill that is stopped (the thread's stop request) or
// fails part-way leaves the list empty, never partly filled, so that it is
// not taken for complete afterwards. A list is filled under its own object
// lock (core/containers/object_lock.h), so two threads that ask for a list
// of a shared (application-wide) parent at once see one fill and the whole
// list, and fills of different lists do not wait for one another.
#pragma once

#include "core/strings/string.h"
#include "directory/actions/locate_actions.h"
#include "directory/exchange/exchange_blocks.h"
#include "infoblock/rules/action.h"

// Error of a server that no routing group lists as a member.
constexpr DWORD VOK_ERROR_EXCHANGE_NO_ROUTING_GROUP = 16000300;

// Subtree search under the source (a directory object) for the objects of
// the class the action holds, appended to the destination (a directory
// objects list) as blocks of the list's declared item class.
class CZAVOKExchangeSearchByClass : public CZAVOKADSearch {
  DECLARE_DYNCREATE(CZAVOKExchangeSearchByClass)

 public:
  static constexpr DWORD kClassID = 11000343;
  explicit CZAVOKExchangeSearchByClass(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  const CVOKString& GetObjectClassSearched() const { return m_objectClass; }
  void SetObjectClassSearched(const CString& objectClass) { m_objectClass = objectClass; }

 protected:
  CVOKString m_objectClass;
};

class CZAVOKExchangeOrganizationsGet : public CZAVOKExchangeSearchByClass {
  DECLARE_DYNCREATE(CZAVOKExchangeOrganizationsGet)

 public:
  static constexpr DWORD kClassID = 11000356;
  explicit CZAVOKExchangeOrganizationsGet(DWORD classId = kClassID);
};

class CZAVOKExchangeAdminGroupsGet : public CZAVOKExchangeSearchByClass {
  DECLARE_DYNCREATE(CZAVOKExchangeAdminGroupsGet)

 public:
  static constexpr DWORD kClassID = 11000342;
  explicit CZAVOKExchangeAdminGroupsGet(DWORD classId = kClassID);
};

// Searches "msExchServer" (the servers' structural class).
class CZAVOKExchangeServersGet : public CZAVOKExchangeSearchByClass {
  DECLARE_DYNCREATE(CZAVOKExchangeServersGet)

 public:
  static constexpr DWORD kClassID = 11000345;
  explicit CZAVOKExchangeServersGet(DWORD classId = kClassID);
};

class CZAVOKExchangeStorageGroupsGet : public CZAVOKExchangeSearchByClass {
  DECLARE_DYNCREATE(CZAVOKExchangeStorageGroupsGet)

 public:
  static constexpr DWORD kClassID = 11000344;
  explicit CZAVOKExchangeStorageGroupsGet(DWORD classId = kClassID);
};

class CZAVOKExchangeMailboxStoresGet : public CZAVOKExchangeSearchByClass {
  DECLARE_DYNCREATE(CZAVOKExchangeMailboxStoresGet)

 public:
  static constexpr DWORD kClassID = 11000330;
  explicit CZAVOKExchangeMailboxStoresGet(DWORD classId = kClassID);
};

// --- The getters of the tree's lists (input: the parent) ---------------------------------------

class CZAVOKExchangeRootOrganizationsGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeRootOrganizationsGet)

 public:
  static constexpr DWORD kClassID = 11000355;
  explicit CZAVOKExchangeRootOrganizationsGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKExchangeRootRoutingGroupsGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeRootRoutingGroupsGet)

 public:
  static constexpr DWORD kClassID = 11000357;
  explicit CZAVOKExchangeRootRoutingGroupsGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKExchangeOrganizationAdminGroupsGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeOrganizationAdminGroupsGet)

 public:
  static constexpr DWORD kClassID = 11000354;
  explicit CZAVOKExchangeOrganizationAdminGroupsGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKExchangeAdminGroupServersGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeAdminGroupServersGet)

 public:
  static constexpr DWORD kClassID = 11000353;
  explicit CZAVOKExchangeAdminGroupServersGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKExchangeServerStorageGroupsGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeServerStorageGroupsGet)

 public:
  static constexpr DWORD kClassID = 11000352;
  explicit CZAVOKExchangeServerStorageGroupsGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKExchangeStorageGroupMailboxStoresGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeStorageGroupMailboxStoresGet)

 public:
  static constexpr DWORD kClassID = 11000351;
  explicit CZAVOKExchangeStorageGroupMailboxStoresGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// --- The whole organisation's lists (input: the list) ---------------------------------------------

class CZAVOKExchangeAdminGroupsGetAll : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeAdminGroupsGetAll)

 public:
  static constexpr DWORD kClassID = 11000321;
  explicit CZAVOKExchangeAdminGroupsGetAll(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKExchangeMailboxStoresGetAll : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeMailboxStoresGetAll)

 public:
  static constexpr DWORD kClassID = 11000346;
  explicit CZAVOKExchangeMailboxStoresGetAll(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKExchangeRoutingGroupsGetAll : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeRoutingGroupsGetAll)

 public:
  static constexpr DWORD kClassID = 11000322;
  explicit CZAVOKExchangeRoutingGroupsGetAll(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// --- A server's groups (source: the server, destination: the group) -------------------------------

class CZAVOKExchangeServerAdminGroupGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeServerAdminGroupGet)

 public:
  static constexpr DWORD kClassID = 11000334;
  explicit CZAVOKExchangeServerAdminGroupGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKExchangeServerRoutingGroupGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeServerRoutingGroupGet)

 public:
  static constexpr DWORD kClassID = 11000323;
  explicit CZAVOKExchangeServerRoutingGroupGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// --- A store's mailboxes ------------------------------------------------------------------------------

// Fills the store's (input) mailbox records: with the directory settings'
// "MailboxEnumType" 1 by a search for the users homed on the store under the
// directory root, otherwise through the store's back-links ("homeMDBBL").
class CZAVOKExchangeMailboxStoreMailboxesGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeMailboxStoreMailboxesGet)

 public:
  static constexpr DWORD kClassID = 11000256;
  explicit CZAVOKExchangeMailboxStoreMailboxesGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 protected:
  BOOL EnumerateBySearch(CZIBVOKExchangeMailboxStore& store);
  BOOL EnumerateByBackLinks(CZIBVOKExchangeMailboxStore& store);
};
