// The directory root, the application-wide block of the domain the service
// works in: it learns the domain's DN and the configuration naming context from
// RootDSE, owns the schema container and holds the default search parameters of
// groups, users, containers and contacts. Also the schema's class and attribute
// blocks and their lists, and the two initialising actions. Names of the root's
// parts compare ignoring case.
#include "directory/objects/ad_root.h"

#include <string>

#include "core/seams.h"
#include "core/strings/literal.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"

namespace {

BOOL IsRootName(const CString& name, const char16_t* wanted) { return IsEqualTextNoCase(name, CString(wanted)); }

// A search with this criterion matches on the objectClass attribute, so "group" limits it to
// groups.
void AddDefaultCriterion(CZIBVOKADSearchParms& parms, const char16_t* objectClass) {
  const CVOKString value(objectClass);
  parms.AddCriterion(CString(u"objectClass"), &value);
}

// Makes the action of the class through the registry; null with 16000115 on
// the reporter when it cannot be made.
CVOKAction* MakeRegisteredAction(CVOKErrors& reporter, DWORD classId, CVOKPtrAutoDeleteObject& keeper) {
  // The class is looked up by number, so an ID that is not registered and a class that is not an
  // action end the same way: nothing is kept, the reporter gets the error, and the result is null.
  // Deleting a null object is harmless.
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  CObject* made = runtimeClass != nullptr ? runtimeClass->CreateObject() : nullptr;
  if (made == nullptr || !made->IsKindOf(RUNTIME_CLASS(CVOKAction))) {
    delete made;
    reporter.ErrorFail();
    return nullptr;
  }
  // The keeper owns the action from here on. The returned pointer is only borrowed and must not be
  // used after the keeper is cleared or destroyed.
  keeper.HoldObject(static_cast<CVOKAction*>(made), TRUE);
  return static_cast<CVOKAction*>(made);
}

}  // namespace

CString ADDomainDNSName(const CString& dn) {
  CVOKString text(dn);
  // The order matters. "DC=corp,DC=com" first becomes "DC=corp.com", then "corp.com"; with the
  // plain "DC=" removed first, ",DC=" would no longer be found and "corp,com" would stay.
  // Components of other kinds are kept: "OU=Sales,DC=corp,DC=com" gives "OU=Sales.corp.com".
  text.Replace(CVOKString(u",DC="), TRUE, CVOKString(u"."), FALSE);
  text.Replace(CVOKString(u"DC="), TRUE, CVOKString(), FALSE);
  return text.GetCString();
}

// --- The root --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKADRootSchema, CZIBVOKADContainer)

CZIBVOKADRootSchema::CZIBVOKADRootSchema(DWORD classId) : CZIBVOKADContainer(classId) {}

// The root gets its DN in one of two ways: CZAVOKADRootInit reads it from RootDSE, or
// LearnDomainFromApplication copies it from the application's root. Its display name is worked out
// from that DN, not read as an attribute.
IMPLEMENT_DYNCREATE(CZIBVOKADRoot, CZIBVOKADContainer)

CZIBVOKADRoot::CZIBVOKADRoot(DWORD classId) : CZIBVOKADContainer(classId) {
  SetImageIndex(kImageIndex, -1);
  AddDataItem(&m_configurationNamingContext, CVOKString(u"ConfigurationNamingContext"), kItemSaved);
  // Not saved, so a failure to reach the directory is not carried over through the stored
  // configuration.
  AddDataItem(&m_notAvailable, CVOKString(u"ActiveDirectoryNotAvailable"), kItemNotSaved);
  AddSubBlock(&m_schema, 1);
  SetMemberSubBlockClass(&m_schema, RUNTIME_CLASS(CZAVOKADRootInitSchema));
  // Only the group and contact parameters are the general search class, so they need their object
  // class set here; users and containers have parameter classes of their own.
  AddDefaultCriterion(m_searchGroups, u"group");
  AddSubBlock(&m_searchGroups, 1, CString(u"DefaultSearchParmsGroups"));
  AddSubBlock(&m_searchUsers, 1, CString(u"DefaultSearchParmsUsers"));
  AddSubBlock(&m_searchContainers, 1, CString(u"DefaultSearchParmsContainers"));
  AddDefaultCriterion(m_searchContacts, u"contact");
  AddSubBlock(&m_searchContacts, 1, CString(u"DefaultSearchParmsContacts"));
}

BOOL CZIBVOKADRoot::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  const BOOL displayName = IsRootName(name, u"DisplayName") || IsRootName(name, u"LDAP=displayName");
  if (displayName) {
    if (!LearnDomainFromApplication()) return FALSE;
    // Learning can succeed and still leave the DN empty, for example while the block is being read
    // from its configuration, so the DN is checked again. The holder is cleared only after this
    // check and keeps its old content on failure.
    if (m_distinguishedName.IsEmpty()) return ErrorFail();
    holder.Clear();
    holder.HoldObject(new CVOKStringLiteral(ADDomainDNSName(m_distinguishedName.GetCString())), TRUE);
    return TRUE;
  }
  return CZIBVOKADContainer::GetComputedValue(name, holder);
}

BOOL CZIBVOKADRoot::LearnDomainFromApplication() {
  if (!m_distinguishedName.IsEmpty() || IsBeingReadFromConfig()) return TRUE;
  // A root of a window or a copy learns the domain from the application's.
  CVOKObject* found = VOKFindByLookup(this, CVOKLookup(CString(u"Application.ADRoot")), FALSE);
  auto* appRoot = DYNAMIC_DOWNCAST(CZIBVOKADRoot, found);
  // Nothing found means the lookup failed, and its errors are passed on; an object of another
  // class is a new error of this block.
  if (appRoot == nullptr) return found == nullptr ? ErrorPropagate() : ErrorFail();
  // When the lookup gives this very root there is nothing to copy, and the call succeeds even if
  // the DN is still empty.
  if (appRoot != this && !CopyFrom(appRoot, FALSE, FALSE)) return ErrorPropagate();
  return TRUE;
}

BOOL CZIBVOKADRoot::GetDisplayName(CVOKObject& out) {
  // Cleared first, so a caller that ignores the result sees an empty name and not an old one.
  out.Clear();
  CVOKPtrAutoDeleteObject name;
  if (!GetComputedValue(CString(u"DisplayName"), name) || name.GetPtr() == nullptr) return FALSE;
  return out.SetFrom(name.GetPtr()) ? TRUE : ErrorFail();
}

BOOL CZIBVOKADRoot::GetSIDForPath(CVOKSID& out) {
  // Noted before learning, because afterwards a root that has just received its DN looks the same
  // as one that had it all along. Only the first gets the empty SID with success; the other goes
  // on to the base class.
  const BOOL unnamed = m_distinguishedName.IsEmpty();
  if (!LearnDomainFromApplication()) return FALSE;
  // Named now: the path comes from the DN, not from a SID.
  if (unnamed && !m_distinguishedName.IsEmpty()) {
    out.Clear();
    return TRUE;
  }
  return CZIBVOKADContainer::GetSIDForPath(out);
}

// --- Schema ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKADSchemaProp, CZIBVOKADObject)

CZIBVOKADSchemaProp::CZIBVOKADSchemaProp(DWORD classId) : CZIBVOKADObject(classId) {
  // The inherited m_displayName is registered again as "adminDisplayName", so GetDisplayNameItem
  // gives the administrative name here. "DisplayName" itself becomes a resource text.
  RemoveDataItem(CString(u"displayName"));
  m_displayNameResource.SetResourceID(kTextDisplayName);
  AddDataItem(&m_displayNameResource, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_displayName, CVOKString(u"adminDisplayName"), kItemSaved);
  AddDataItem(&m_lDAPDisplayName, CVOKString(u"lDAPDisplayName"), kItemSaved);
  SetUniqueKeyDataItem(&m_lDAPDisplayName, kItemNotSaved);
  // Without this, "displayName" would still be answered as "LDAP=displayName".
  m_ldapRoutedNames.Remove(CVOKString(u"displayName"));
  AddLDAPRoutedName(CString(u"adminDisplayName"));
  AddLDAPRoutedName(CString(u"lDAPDisplayName"));
  m_lookupLocateUnder = CVOKLookup(CString(u"Application.AppWideObjects.ADRoot.ADRootSchema"));
}

IMPLEMENT_DYNCREATE(CZIBVOKADSchemaProps, CVOKInfoBlock)

CZIBVOKADSchemaProps::CZIBVOKADSchemaProps(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKADSchemaProp), 0);
}

CZIBVOKADSchemaProp* CZIBVOKADSchemaProps::FindOrAddProp(const CString& name) {
  for (INT i = 0; i < GetSubBlockCount(); ++i) {
    auto* prop = GetSubBlockOfClassAt<CZIBVOKADSchemaProp>(i);
    // An existing attribute keeps the spelling it was first added with: asking for "MAIL" returns
    // the one added as "mail".
    if (prop != nullptr && IsEqualTextNoCase(prop->GetName().GetCString(), name)) return prop;
  }
  auto* prop = DYNAMIC_DOWNCAST(CZIBVOKADSchemaProp, CreateSubBlock(RUNTIME_CLASS(CZIBVOKADSchemaProp), 1, name, -1));
  if (prop == nullptr) {
    ErrorFail();
    return nullptr;
  }
  prop->GetLDAPDisplayName() = name;
  return prop;
}

IMPLEMENT_DYNCREATE(CZIBVOKADSchemaClass, CZIBVOKADObject)

CZIBVOKADSchemaClass::CZIBVOKADSchemaClass(DWORD classId) : CZIBVOKADObject(classId) {
  RemoveDataItem(CString(u"displayName"));
  AddDataItem(&m_displayName, CVOKString(u"adminDisplayName"), kItemSaved);
  AddDataItem(&m_lDAPDisplayName, CVOKString(u"lDAPDisplayName"), kItemSaved);
  SetUniqueKeyDataItem(&m_lDAPDisplayName, kItemNotSaved);
  AddDataItem(&m_cn, CVOKString(u"cn"), kItemSaved);
  SetEnabledDataItem(&m_enabled, kItemSaved);
  AddSubBlock(&m_allowed, 1, CString(u"PropsAllowedAttributes"));
  AddSubBlock(&m_allowedEffective, 1, CString(u"PropsAllowedAttributesEffective"));
  // The routed names follow the data items changed above: "displayName" goes, and the three names
  // registered here are answered as "LDAP=" names.
  m_ldapRoutedNames.Remove(CVOKString(u"displayName"));
  AddLDAPRoutedName(CString(u"adminDisplayName"));
  AddLDAPRoutedName(CString(u"lDAPDisplayName"));
  AddLDAPRoutedName(CString(u"cn"));
  m_lookupLocateUnder = CVOKLookup(CString(u"Application.AppWideObjects.ADRoot.ADRootSchema"));
}

int CZIBVOKADSchemaClass::GetImageIndex(BOOL) const {
  // The class name alone decides. The base class is not asked, so neither the DN nor an index set
  // with SetImageIndex has a say, and an empty name gives 0.
  const CString& name = m_lDAPDisplayName.GetCString();
  if (IsRootName(name, u"group")) return 24;
  if (IsRootName(name, u"contact")) return 49;
  if (IsRootName(name, u"computer")) return 50;
  if (IsRootName(name, u"organizationalUnit")) return 22;
  if (IsRootName(name, u"user")) return 37;
  return 0;
}

IMPLEMENT_DYNCREATE(CZIBVOKADSchemaClasses, CVOKInfoBlock)

CZIBVOKADSchemaClasses::CZIBVOKADSchemaClasses(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKADSchemaClass), 0);
}

// --- Initialising actions ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADRootInit, CVOKAction)

CZAVOKADRootInit::CZAVOKADRootInit(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKADRootInit::Execute(CVOKObject* object) {
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKADRoot, object);
  if (root == nullptr) return ErrorFail();
  // Tested before the not-available mark, so a root that has a DN succeeds even when it is marked.
  if (!root->GetDN().IsEmpty()) return TRUE;
  if (root->IsNotAvailable()) return FALSE;
  // Only the presence of the library block is tested. A failure here does not mark the root as not
  // available, so a later run tries again.
  if (VOKFindByLookup(this, CVOKLookup(CString(u"Application.AppWideObjects.FileDllStubActiveDS")), FALSE) == nullptr) {
    return ErrorPropagate();
  }
  CZIBVOKADObject rootDSE;
  rootDSE.SetDN(CString(u"RootDSE"));
  rootDSE.SetParentLink(this);
  CZIBVOKADProp prop;
  CVOKPtrAutoDeleteObject openKeeper;
  CVOKPtrAutoDeleteObject readKeeper;
  CVOKAction* open = MakeRegisteredAction(*this, kActionOpen, openKeeper);
  CVOKAction* read = MakeRegisteredAction(*this, CZIBVOKADObject::kActionPropRead, readKeeper);
  // MakeRegisteredAction has already put the error on this action.
  if (open == nullptr || read == nullptr) return FALSE;
  open->SetParentLink(this);
  read->SetParentLink(this);
  if (!open->Run(&rootDSE, FALSE)) {
    // Only a failed open sets the mark. From then on runs stop at the check above, without another
    // attempt to connect, until the mark is cleared.
    root->SetNotAvailable(TRUE);
    return ErrorFailFrom(open);
  }
  const auto readInto = [&](const char16_t* attribute, CVOKObject& target) -> BOOL {
    // One prop serves both reads, so the old value must go first; otherwise the domain's DN could
    // be taken for the configuration naming context.
    prop.ClearValue();
    prop.SetLDAPName(CString(attribute));
    if (!read->RunWithSourceAndDestination(&rootDSE, &prop)) return ErrorFailFrom(read);
    const CVOKObject* value = prop.GetValue();
    // A null marker is an object too, so testing the pointer is not enough. All three forms of "no
    // value" fail before the target is touched.
    if (value == nullptr || value->IsKindOf(RUNTIME_CLASS(mNULL)) || value->IsEmpty()) return ErrorFailNullObject();
    if (!target.SetFrom(value)) return ErrorFail();
    return TRUE;
  };
  if (!readInto(u"defaultNamingContext", root->GetDN())) return FALSE;
  return readInto(u"configurationNamingContext", root->GetConfigurationNamingContext());
}

IMPLEMENT_DYNCREATE(CZAVOKADRootInitSchema, CVOKAction)

CZAVOKADRootInitSchema::CZAVOKADRootInitSchema(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKADRootInitSchema::Execute(CVOKObject* object) {
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKADRoot, object);
  if (root == nullptr) return ErrorFail();
  CZIBVOKADRootSchema& schema = root->GetSchema();
  // The input is the root, but the DN tested and filled is that of its schema container. Neither
  // the root's own DN nor its not-available mark is looked at.
  if (!schema.GetDN().IsEmpty()) return TRUE;
  CZIBVOKADObject rootDSE;
  rootDSE.SetDN(CString(u"RootDSE"));
  rootDSE.SetParentLink(this);
  CVOKString dn;
  // No open action is run here: the RootDSE block reads the attribute itself as a named value. The
  // text goes into a local first, so after a failed or empty read the schema's DN stays empty and
  // the next run reads again.
  if (!rootDSE.ReadNamedValue(CString(u"LDAP=schemaNamingContext"), &dn)) return ErrorFailFrom(&rootDSE);
  if (dn.IsEmpty()) return ErrorFailNullObject();
  schema.SetDN(dn.GetCString());
  return TRUE;
}
