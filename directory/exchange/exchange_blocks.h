// The Exchange organisation as a tree of directory container blocks: the
// application-wide Exchange root ("Application.AppWideObjects.ExchangeRoot")
// with its organisations and routing groups, each organisation with its
// administrative groups, each group with its servers, each server with its
// storage groups, each storage group with its mailbox stores, and each store
// with the records of the mailboxes homed on it.
//
// Every node owns one child list, attached without a name (a lookup reaches
// it by the list's class name, "ExchangeServer.ExchangeStorageGroups") and
// recorded with the action that fills it on first use; a list that holds
// items of its declared class counts as complete and is not filled again.
// Also the mailbox (a directory user with its home store) and the mailbox
// records and their list.
#pragma once

#include "core/strings/resource.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_object.h"
#include "directory/search/search_parms.h"

// The lookup of the Exchange root, under which Exchange objects are located.
constexpr char16_t kExchangeRootLookup[] = u"Application.AppWideObjects.ExchangeRoot";

// --- Child lists ---------------------------------------------------------------------------

class CZIBVOKExchangeOrganizations : public CZIBVOKADObjects {
  DECLARE_DYNCREATE(CZIBVOKExchangeOrganizations)

 public:
  static constexpr DWORD kClassID = 13000149;
  explicit CZIBVOKExchangeOrganizations(DWORD classId = kClassID);
};

class CZIBVOKExchangeAdminGroups : public CZIBVOKADObjects {
  DECLARE_DYNCREATE(CZIBVOKExchangeAdminGroups)

 public:
  static constexpr DWORD kClassID = 13000148;
  explicit CZIBVOKExchangeAdminGroups(DWORD classId = kClassID);
};

class CZIBVOKExchangeServers : public CZIBVOKADObjects {
  DECLARE_DYNCREATE(CZIBVOKExchangeServers)

 public:
  static constexpr DWORD kClassID = 13000147;
  explicit CZIBVOKExchangeServers(DWORD classId = kClassID);
};

class CZIBVOKExchangeStorageGroups : public CZIBVOKADObjects {
  DECLARE_DYNCREATE(CZIBVOKExchangeStorageGroups)

 public:
  static constexpr DWORD kClassID = 13000123;
  explicit CZIBVOKExchangeStorageGroups(DWORD classId = kClassID);
};

class CZIBVOKExchangeMailboxStores : public CZIBVOKADObjects {
  DECLARE_DYNCREATE(CZIBVOKExchangeMailboxStores)

 public:
  static constexpr DWORD kClassID = 13000122;
  explicit CZIBVOKExchangeMailboxStores(DWORD classId = kClassID);
};

// The routing groups declare their item class with the flag clear.
class CZIBVOKExchangeRoutingGroups : public CZIBVOKADObjects {
  DECLARE_DYNCREATE(CZIBVOKExchangeRoutingGroups)

 public:
  static constexpr DWORD kClassID = 13000325;
  explicit CZIBVOKExchangeRoutingGroups(DWORD classId = kClassID);
};

// --- Mailboxes and their records -------------------------------------------------------------

// A directory user with a mailbox: "homeMDB" (the DN of its home store) and
// "homeMDBLegacy" (the legacy Exchange DN of that store, when the mailbox
// came from a store's record list), both also answered as "LDAP=" values.
class CZIBVOKExchangeMailbox : public CZIBVOKADUser {
  DECLARE_DYNCREATE(CZIBVOKExchangeMailbox)

 public:
  static constexpr DWORD kClassID = 13000047;
  static constexpr int kImageIndex = 3;
  explicit CZIBVOKExchangeMailbox(DWORD classId = kClassID);

  CVOKString& GetHomeMDB() { return m_homeMDB; }
  CVOKString& GetHomeMDBLegacy() { return m_homeMDBLegacy; }

 protected:
  CVOKString m_homeMDBLegacy;
  CVOKString m_homeMDB;
};

// A plain list of mailboxes (its declared sub-block class).
class CZIBVOKExchangeMailboxes : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 13000411;
  explicit CZIBVOKExchangeMailboxes(DWORD classId = kClassID);
};

// The mailbox of the account the service runs as: an empty objectSID or
// sAMAccountName is filled from that account when asked for.
class CZIBVOKExchangeMailboxUserCurrent : public CZIBVOKExchangeMailbox {
  DECLARE_DYNCREATE(CZIBVOKExchangeMailboxUserCurrent)

 public:
  static constexpr DWORD kClassID = 13000285;
  // The current account's block, asked for the values.
  static constexpr DWORD kAccountCurrentClassID = 13000312;
  explicit CZIBVOKExchangeMailboxUserCurrent(DWORD classId = kClassID);
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
};

// One mailbox record: the directory record plus the home store's legacy
// Exchange DN ("homeMDBLegacy").
class CZIBVOKExchangeMailboxAssociated : public CZIBVOKADObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKExchangeMailboxAssociated)

 public:
  static constexpr DWORD kClassID = 13000349;
  CZIBVOKExchangeMailboxAssociated() = default;

  // "homeMDBLegacy" first, then the directory record's names.
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL Clear() override;
  int GetImageIndex(BOOL) const override { return CZIBVOKExchangeMailbox::kImageIndex; }
  // Into an Exchange mailbox only: its "homeMDBLegacy", then the directory
  // record's part. FALSE for any other block.
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;
  // The directory record's values, then "homeMDBLegacy" from a mailbox or
  // another mailbox record. FALSE for anything else.
  BOOL SetFrom(const CVOKObject* source) override;

  CVOKString m_homeMDBLegacy;
};

// The records of mailboxes (a store's mailboxes, a selection of mailboxes).
class CZIBVOKExchangeMailboxesAssociated : public CZIBVOKADUsersAssociated {
  DECLARE_DYNCREATE(CZIBVOKExchangeMailboxesAssociated)

 public:
  static constexpr DWORD kClassID = 13000121;
  explicit CZIBVOKExchangeMailboxesAssociated(DWORD classId = kClassID);
  // The record at the index when it is a mailbox record, else null.
  CZIBVOKExchangeMailboxAssociated* GetMailboxEntry(INT index) const;
};

// --- The tree's containers ----------------------------------------------------------------------

// The root of the organisation: "CN=Microsoft Exchange,CN=Services," and the
// forest's configuration naming context (which begins with
// "CN=Configuration"), kept as a placeholder and expanded when used.
class CZIBVOKExchangeRoot : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKExchangeRoot)

 public:
  static constexpr DWORD kClassID = 13000014;
  static constexpr char16_t kDistinguishedName[] =
      u"CN=Microsoft Exchange,CN=Services,<%Application.AppWideObjects.ADRoot.ConfigurationNamingContext%>";
  explicit CZIBVOKExchangeRoot(DWORD classId = kClassID);

  // The distinguished name with its placeholders replaced by the values they
  // name (the configuration naming context is a DN and goes in as it is).
  // FALSE with the lookup's errors on the block.
  BOOL GetDNExpanded(CString& out);
  // "ADsOpenObjectString" from the expanded DN; other names as any container.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  CZIBVOKExchangeOrganizations* GetOrganizations() const { return m_organizations; }
  CZIBVOKExchangeRoutingGroups* GetRoutingGroups() const { return m_routingGroups; }

 protected:
  CZIBVOKExchangeOrganizations* m_organizations = nullptr;
  CZIBVOKExchangeRoutingGroups* m_routingGroups = nullptr;
};

class CZIBVOKExchangeOrganization : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKExchangeOrganization)

 public:
  static constexpr DWORD kClassID = 13000010;
  explicit CZIBVOKExchangeOrganization(DWORD classId = kClassID);
  CZIBVOKExchangeAdminGroups* GetAdminGroups() const { return m_adminGroups; }

 protected:
  CZIBVOKExchangeAdminGroups* m_adminGroups = nullptr;
};

class CZIBVOKExchangeAdminGroup : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKExchangeAdminGroup)

 public:
  static constexpr DWORD kClassID = 13000011;
  explicit CZIBVOKExchangeAdminGroup(DWORD classId = kClassID);
  CZIBVOKExchangeServers* GetServers() const { return m_servers; }

 protected:
  CZIBVOKExchangeServers* m_servers = nullptr;
};

// A server answers "ExchangeAdminGroupDN", "ExchangeOrganizationDN" and
// "ExchangeOrganizationCN" from its distinguished name.
class CZIBVOKExchangeServer : public CZIBVOKADServer {
  DECLARE_DYNCREATE(CZIBVOKExchangeServer)

 public:
  static constexpr DWORD kClassID = 13000012;
  explicit CZIBVOKExchangeServer(DWORD classId = kClassID);
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  CZIBVOKExchangeStorageGroups* GetStorageGroups() const { return m_storageGroups; }

 protected:
  CZIBVOKExchangeStorageGroups* m_storageGroups = nullptr;
};

class CZIBVOKExchangeStorageGroup : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKExchangeStorageGroup)

 public:
  static constexpr DWORD kClassID = 13000024;
  explicit CZIBVOKExchangeStorageGroup(DWORD classId = kClassID);
  CZIBVOKExchangeMailboxStores* GetMailboxStores() const { return m_mailboxStores; }

 protected:
  CZIBVOKExchangeMailboxStores* m_mailboxStores = nullptr;
};

// A mailbox store with the records of its mailboxes and the resource text
// "StorageGroupAndMailboxStore".
class CZIBVOKExchangeMailboxStore : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKExchangeMailboxStore)

 public:
  static constexpr DWORD kClassID = 13000023;
  static constexpr DWORD kTextStorageGroupAndMailboxStore = 15000461;
  explicit CZIBVOKExchangeMailboxStore(DWORD classId = kClassID);
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  CZIBVOKExchangeMailboxesAssociated* GetMailboxes() const { return m_mailboxes; }

 protected:
  CVOKStringResource m_storageGroupAndMailboxStore;
  CZIBVOKExchangeMailboxesAssociated* m_mailboxes = nullptr;
};

class CZIBVOKExchangeRoutingGroup : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKExchangeRoutingGroup)

 public:
  static constexpr DWORD kClassID = 13000324;
  explicit CZIBVOKExchangeRoutingGroup(DWORD classId = kClassID);
};

class CZIBVOKExchangeContainerSystemObjects : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKExchangeContainerSystemObjects)

 public:
  static constexpr DWORD kClassID = 13000393;
  explicit CZIBVOKExchangeContainerSystemObjects(DWORD classId = kClassID);
};
