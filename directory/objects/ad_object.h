// The info blocks of directory objects: CZIBVOKADObject and its kinds (users,
// contacts, groups, containers, servers). A block names its object by GUID,
// distinguished name or SID, keeps the attributes it has read in a property
// cache, binds its interfaces on demand through read actions, and answers
// named values: plain names, "LDAP=" and an attribute name (read once from
// the directory, then from the cache), and computed names ("Path",
// "ADsOpenObjectString", "DisplayNameDefault", ...).
//
// Text read from the directory is outside text: it is held as literal text
// (CVOKStringLiteral) and never expanded as placeholders.
#pragma once

#include <vector>

#include "core/binary/guid.h"
#include "core/binary/binary.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "directory/adsi/adsi_library.h"
#include "directory/objects/ad_props.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"

class CZIBVOKADObject : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADObject)

 public:
  static constexpr DWORD kClassID = 13000008;
  // The text a block shows when nothing names it.
  static constexpr DWORD kTextUnnamedObject = 15001773;
  // The class IDs of the directory actions the block runs by class.
  static constexpr DWORD kActionPropRead = 11000085;
  static constexpr DWORD kActionLocate = 11000090;

  explicit CZIBVOKADObject(DWORD classId = kClassID);
  ~CZIBVOKADObject() override;

  // --- Identity ---------------------------------------------------------------------
  CVOKGUID& GetObjectGUID() { return m_objectGUID; }
  const CVOKGUID& GetObjectGUID() const { return m_objectGUID; }
  CVOKStringADDN& GetDN() { return m_distinguishedName; }
  const CVOKStringADDN& GetDN() const { return m_distinguishedName; }
  void SetDN(const CString& dn) { m_distinguishedName = dn; }
  // The object's DN with its first component removed `levels` times (0 or
  // less: the DN itself); empty when too few components are left.
  CString GetParentDN(int levels) const;
  CVOKSID& GetObjectSID() { return m_objectSID; }
  CVOKString& GetDisplayNameItem() { return m_displayName; }
  CVOKString& GetObjectClassItem() { return m_objectClass; }
  CVOKString& GetSAMAccountName() { return m_sAMAccountName; }
  CVOKLookup& GetLookupLocateUnder() { return m_lookupLocateUnder; }
  // The holder registered as "Interface" (kinds register their own kind).
  CVOKPtrIUnknown* GetADInterface() const;
  // The property cache.
  CZIBVOKADProps& GetPropCache() { return m_props; }

  // When set, named values never read the directory.
  void SetReadsDisabled(BOOL disabled) { m_readsDisabled.SetValue(disabled ? TRUE : FALSE); }
  BOOL GetReadsDisabled() const { return m_readsDisabled.GetValue(); }
  // Adds a name that is answered as "LDAP=" + name.
  void AddLDAPRoutedName(const CString& name);
  BOOL IsLDAPRoutedName(const CString& name) const;

  // TRUE for an object of the Exchange organisation: its DN holds
  // "CN=Microsoft Exchange" (ignoring case), or it is of an Exchange class.
  BOOL IsExchangeObject() const;

  // --- Named values -------------------------------------------------------------------
  // 22 when the DN starts with "OU" (ignoring case), else 0, unless a kind
  // set an image index.
  int GetImageIndex(BOOL selected) const override;
  BOOL GetDisplayName(CVOKObject& out) override;
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  BOOL SetDataItemValue(const CString& name, const CVOKObject* value) override;
  // The copy never reads the directory.
  BOOL CreateCopy(CVOKPtrAutoDeleteObjectInfoBlock& holder, const CVOKInfoBlock* settings) override;
  BOOL IsCopyOfBlock() const { return m_isCopy ? TRUE : FALSE; }

  // The attribute (the text after "LDAP=") from a data item of that name,
  // the cache or the directory.
  BOOL ReadLDAPValue(const CString& attribute, CVOKPtrAutoDeleteObject& holder);
  // "DisplayNameDefault": the first non-empty of the "displayName" item, the
  // DN's first value unescaped, the cached "cn", "sAMAccountName",
  // "lDAPDisplayName", the GUID's text, text 15001773.
  BOOL GetDisplayNameDefault(CVOKString& out);
  // "ADsOpenObjectString": LDAP://<GUID=...>, else LDAP:// and the
  // normalised DN, else LDAP://<SID=...>, else the object located first.
  BOOL GetADsPath(CVOKString& out);
  // "Path": the container names above and including the object, top down.
  BOOL GetPathNames(CVOKArrayString& out);

 protected:
  // The SID used for "<SID=...>" paths; kinds may compute it.
  virtual BOOL GetSIDForPath(CVOKSID& out);
  // TRUE while the block must not go to the directory: reads disabled, a
  // copy, or being read from its configuration.
  BOOL IsDirectoryReadBlocked() const;
  BOOL IsBeingReadFromConfig() const;
  // Registers the holder as "Interface" in place of the base's.
  void ReplaceInterfaceItem(CVOKPtrIUnknown* holder);

  CVOKADPtrIADs m_interface;
  CVOKADPtrIADsSecurityDescriptor m_interfaceSecurity;
  CVOKADPtrIADsAccessControlList m_interfaceAccessControlList;
  CVOKArrayString m_emailAddresses;
  CVOKString m_displayName;
  CVOKString m_objectClass;
  CVOKGUID m_objectGUID;
  CVOKStringADDN m_distinguishedName;
  CVOKSID m_objectSID;
  CVOKString m_sAMAccountName;
  CVOKLookup m_lookupLocateUnder;
  CZIBVOKADProps m_props;
  CVOKArrayString m_ldapRoutedNames;
  mBOOL m_displayNameReading{FALSE};
  mBOOL m_readsDisabled{FALSE};
  bool m_isCopy = false;

 private:
  CVOKPtrIUnknown* m_interfaceItem = &m_interface;
};

class CZIBVOKADUser : public CZIBVOKADObject {
  DECLARE_DYNCREATE(CZIBVOKADUser)

 public:
  static constexpr DWORD kClassID = 13000019;
  explicit CZIBVOKADUser(DWORD classId = kClassID);
  // "HomeExchangeServer", "ExchangeAlias", "LDAP=homeDirectory" (with a
  // trailing backslash).
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

 protected:
  CVOKADPtrIADsUser m_interfaceUser;
};

class CZIBVOKADUserCurrent : public CZIBVOKADUser {
  DECLARE_DYNCREATE(CZIBVOKADUserCurrent)

 public:
  static constexpr DWORD kClassID = 13000201;
  // The current account's block, asked for the SID and account name.
  static constexpr DWORD kAccountCurrentClassID = 13000312;
  explicit CZIBVOKADUserCurrent(DWORD classId = kClassID);
  // Names ending with "objectSID", "sAMAccountName" or "AccountName" are
  // filled from the account the service runs as when empty.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

 protected:
  BOOL GetSIDForPath(CVOKSID& out) override;
};

// What the blocks of the current user (the directory user and the mailbox of
// the account the process runs as) share: a name ending with "objectSID",
// "sAMAccountName" or "AccountName" is answered from the block's own value,
// filled first from the current account's block (class `accountClassId`)
// when empty. FALSE leaves `handled` FALSE for any other name; FALSE with the
// failure on the block when the account cannot answer.
BOOL VOKCurrentUserComputedValue(CZIBVOKADObject& block, DWORD accountClassId, const CString& name,
                                 CVOKPtrAutoDeleteObject& holder, BOOL& handled);

class CZIBVOKADContact : public CZIBVOKADObject {
  DECLARE_DYNCREATE(CZIBVOKADContact)

 public:
  static constexpr DWORD kClassID = 13000217;
  explicit CZIBVOKADContact(DWORD classId = kClassID);
};

class CZIBVOKADGroup : public CZIBVOKADObject {
  DECLARE_DYNCREATE(CZIBVOKADGroup)

 public:
  static constexpr DWORD kClassID = 13000158;
  // The sub-groups list and the action that fills it.
  static constexpr DWORD kGroupsClassID = 13000159;
  static constexpr DWORD kSubGroupsGetClassID = 11000152;
  explicit CZIBVOKADGroup(DWORD classId = kClassID);

 protected:
  CVOKADPtrIADsGroup m_interfaceGroup;
};

class CZIBVOKADContainer : public CZIBVOKADObject {
  DECLARE_DYNCREATE(CZIBVOKADContainer)

 public:
  static constexpr DWORD kClassID = 13000160;
  // The lists of a container and the actions that fill them, in order:
  // groups, contacts, sub-containers, users.
  static constexpr DWORD kGroupsClassID = 13000159;
  static constexpr DWORD kGroupsGetClassID = 11000347;
  static constexpr DWORD kContactsClassID = 13000416;
  static constexpr DWORD kContactsGetClassID = 11000348;
  static constexpr DWORD kContainersClassID = 13000171;
  static constexpr DWORD kContainersGetClassID = 11000349;
  static constexpr DWORD kUsersClassID = 13000020;
  static constexpr DWORD kUsersGetClassID = 11000350;
  explicit CZIBVOKADContainer(DWORD classId = kClassID);

 protected:
  CVOKADPtrIADsContainer m_interfaceContainer;
};

class CZIBVOKADServer : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKADServer)

 public:
  static constexpr DWORD kClassID = 13000051;
  explicit CZIBVOKADServer(DWORD classId = kClassID);
  // "cn" and "LDAP=cn" as "DisplayName"; "FolderPath..." names as the
  // server's share path joined with the folder's name.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // Adds the classes of the objects configured on the server, in the order
  // their reports are made; a plain server has none.
  virtual void AddServerClasses(std::vector<const CRuntimeClass*>& classes) const;
};

class CZIBVOKADServerCurrent : public CZIBVOKADServer {
  DECLARE_DYNCREATE(CZIBVOKADServerCurrent)

 public:
  static constexpr DWORD kClassID = 13000259;
  static constexpr DWORD kNameGetClassID = 11000199;
  explicit CZIBVOKADServerCurrent(DWORD classId = kClassID);
  // Runs the current-server name action before "LDAP=displayName", "LDAP=cn"
  // and "DisplayName" are answered.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
};

class CZIBVOKADServerDomainController : public CZIBVOKADServer {
  DECLARE_DYNCREATE(CZIBVOKADServerDomainController)

 public:
  static constexpr DWORD kClassID = 13000072;
  explicit CZIBVOKADServerDomainController(DWORD classId = kClassID);
};

// A block of a directory class (or one derived from it) for the object; null
// for anything else.
CZIBVOKADObject* ADObjectFrom(CVOKObject* object);
