// The directory root: the application-wide block of the domain the service
// works in ("Application.AppWideObjects.ADRoot"). It learns the domain's DN
// and the configuration naming context from RootDSE, owns the schema
// container and holds the default search parameters of groups, users,
// containers and contacts. Also the schema's class and attribute blocks and
// their lists, and the two initialising actions.
#pragma once

#include "core/strings/resource.h"
#include "directory/objects/ad_object.h"
#include "directory/search/search_parms.h"
#include "infoblock/rules/action.h"

class CZIBVOKADSchemaProps;

class CZIBVOKADRootSchema : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKADRootSchema)

 public:
  static constexpr DWORD kClassID = 13000399;
  explicit CZIBVOKADRootSchema(DWORD classId = kClassID);
};

class CZIBVOKADRoot : public CZIBVOKADContainer {
  DECLARE_DYNCREATE(CZIBVOKADRoot)

 public:
  static constexpr DWORD kClassID = 13000009;
  static constexpr int kImageIndex = 21;
  explicit CZIBVOKADRoot(DWORD classId = kClassID);

  CVOKString& GetConfigurationNamingContext() { return m_configurationNamingContext; }
  BOOL IsNotAvailable() const { return m_notAvailable.GetValue(); }
  void SetNotAvailable(BOOL notAvailable) { m_notAvailable.SetValue(notAvailable ? TRUE : FALSE); }
  CZIBVOKADRootSchema& GetSchema() { return m_schema; }
  CZIBVOKADSearchParms& GetDefaultSearchParmsGroups() { return m_searchGroups; }
  CZIBVOKADSearchParmsADUsers& GetDefaultSearchParmsUsers() { return m_searchUsers; }
  CZIBVOKADSearchParmsADContainers& GetDefaultSearchParmsContainers() { return m_searchContainers; }
  CZIBVOKADSearchParms& GetDefaultSearchParmsContacts() { return m_searchContacts; }

  // "DisplayName" and "LDAP=displayName": the domain's DNS name
  // (DC=corp,DC=com gives corp.com); other names as any directory object.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // The domain's DNS name, as "DisplayName" gives it.
  BOOL GetDisplayName(CVOKObject& out) override;

 protected:
  // A root without a DN (a root of a window or a copy) names the domain of
  // the application's root, so that it can be shown and listed.
  BOOL GetSIDForPath(CVOKSID& out) override;
  // Copies the application's root when this one has no DN yet and is not
  // being read from its configuration; FALSE with the errors when that
  // root cannot be had.
  BOOL LearnDomainFromApplication();

  CVOKString m_configurationNamingContext;
  mBOOL m_notAvailable{FALSE};
  CZIBVOKADRootSchema m_schema;
  CZIBVOKADSearchParms m_searchGroups;
  CZIBVOKADSearchParmsADUsers m_searchUsers;
  CZIBVOKADSearchParmsADContainers m_searchContainers;
  CZIBVOKADSearchParms m_searchContacts;
};

// The DNS name of a domain DN: every ",DC=" becomes "." and the remaining
// "DC=" goes (ignoring case).
CString ADDomainDNSName(const CString& dn);

class CZIBVOKADSchemaProp : public CZIBVOKADObject {
  DECLARE_DYNCREATE(CZIBVOKADSchemaProp)

 public:
  static constexpr DWORD kClassID = 13000381;
  static constexpr DWORD kTextDisplayName = 15001393;
  explicit CZIBVOKADSchemaProp(DWORD classId = kClassID);

  CVOKString& GetLDAPDisplayName() { return m_lDAPDisplayName; }

 protected:
  CVOKStringResource m_displayNameResource;
  CVOKString m_lDAPDisplayName;
};

class CZIBVOKADSchemaProps : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADSchemaProps)

 public:
  static constexpr DWORD kClassID = 13000383;
  explicit CZIBVOKADSchemaProps(DWORD classId = kClassID);
  // The attribute of that sub-block name; a new one named and with its
  // "lDAPDisplayName" set when there is none. Null when none can be made.
  CZIBVOKADSchemaProp* FindOrAddProp(const CString& name);
};

class CZIBVOKADSchemaClass : public CZIBVOKADObject {
  DECLARE_DYNCREATE(CZIBVOKADSchemaClass)

 public:
  static constexpr DWORD kClassID = 13000380;
  explicit CZIBVOKADSchemaClass(DWORD classId = kClassID);

  CVOKString& GetLDAPDisplayName() { return m_lDAPDisplayName; }
  CZIBVOKADSchemaProps& GetPropsAllowedAttributes() { return m_allowed; }
  CZIBVOKADSchemaProps& GetPropsAllowedAttributesEffective() { return m_allowedEffective; }

  // By "lDAPDisplayName" (ignoring case): group 24, contact 49, computer 50,
  // organizationalUnit 22, user 37, anything else 0.
  int GetImageIndex(BOOL selected) const override;

 protected:
  CVOKString m_lDAPDisplayName;
  CVOKString m_cn;
  mBOOL m_enabled{FALSE};
  CZIBVOKADSchemaProps m_allowed;
  CZIBVOKADSchemaProps m_allowedEffective;
};

class CZIBVOKADSchemaClasses : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADSchemaClasses)

 public:
  static constexpr DWORD kClassID = 13000382;
  explicit CZIBVOKADSchemaClasses(DWORD classId = kClassID);
};

// Initialises the root (input) from RootDSE: the domain's DN and the
// configuration naming context. A root that knows its DN succeeds at once; a
// root marked not available fails at once without a new error.
class CZAVOKADRootInit : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADRootInit)

 public:
  static constexpr DWORD kClassID = 11020000;
  // The directory's open action, run on the RootDSE block.
  static constexpr DWORD kActionOpen = 11000079;
  explicit CZAVOKADRootInit(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Gives the root's (input) schema container the schema naming context.
class CZAVOKADRootInitSchema : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADRootInitSchema)

 public:
  static constexpr DWORD kClassID = 11000288;
  explicit CZAVOKADRootInitSchema(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
