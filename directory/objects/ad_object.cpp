// The info blocks of directory objects and their kinds (users, contacts,
// groups, containers, servers). A block names its object by GUID, DN or SID,
// keeps the attributes it read in a property cache, binds its interfaces on
// demand, and answers plain names, "LDAP=<attribute>" (read once, then from the
// cache) and computed names. Text read from the directory is held literal and
// never expanded as placeholders.
#include "directory/objects/ad_object.h"

#include "core/seams.h"
#include "core/strings/distinguished_name.h"
#include "core/strings/literal.h"
#include "core/strings/no_case.h"
#include "core/strings/resource.h"
#include "directory/names/ad_names.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/names.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/block_rules.h"
#include "service/app.h"
#include "infoblock/block/block_values.h"

namespace {

// Five characters long: the code below cuts the prefix off with Mid(5), so "LDAP=objectSID" leaves
// "objectSID". A change here has to be made at those calls too.
constexpr char16_t kLDAPPrefix[] = u"LDAP=";

BOOL IsName(const CString& name, const char16_t* wanted) { return IsEqualTextNoCase(name, CString(wanted)); }

// Text read from the directory stays literal: a plain string becomes a
// literal one; every other value is copied as it is.
void HoldDirectoryValue(CVOKPtrAutoDeleteObject& holder, const CVOKObject* value) {
  // A null value leaves the holder empty and reports nothing; callers that count this as a failure
  // must test for it themselves.
  holder.Clear();
  if (value == nullptr) return;
  // The exact class is compared, not IsKindOf, so classes derived from CVOKString, the literal
  // among them, keep their own class and go through SetFrom.
  if (value->GetRuntimeClass() == RUNTIME_CLASS(CVOKString)) {
    holder.HoldObject(new CVOKStringLiteral(static_cast<const CVOKString*>(value)->GetCString()), TRUE);
    return;
  }
  holder.SetFrom(value);
}

void HoldText(CVOKPtrAutoDeleteObject& holder, const CString& text) {
  holder.Clear();
  holder.HoldObject(new CVOKStringLiteral(text), TRUE);
}

// The action of the class made by the registry; null (16000115 on the
// reporter) when the class is not there or is no action.
CVOKAction* MakeAction(CVOKErrors& reporter, DWORD classId, CVOKPtrAutoDeleteObject& keeper) {
  // The keeper owns the action from here on, so the returned pointer is good only as long as the
  // keeper holds it. An object of another class is deleted before the failure is reported.
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  CObject* made = runtimeClass != nullptr ? runtimeClass->CreateObject() : nullptr;
  auto* action =
      made != nullptr && made->IsKindOf(RUNTIME_CLASS(CVOKAction)) ? static_cast<CVOKAction*>(made) : nullptr;
  if (action == nullptr) {
    delete made;
    reporter.ErrorFail();
    return nullptr;
  }
  keeper.HoldObject(action, TRUE);
  return action;
}

const CRuntimeClass* ActionClass(const char16_t* nameOrId) { return ClassRegistryFindClass(CString(nameOrId)); }

// The Exchange classes whose objects count as Exchange objects.
constexpr DWORD kExchangeClassIDs[] = {13000047, 13000012, 13000023, 13000024, 13000010, 13000011, 13000014};

}  // namespace

// A checked cast: null for a null object or one of another class. The result is the same object,
// and ownership does not change.
CZIBVOKADObject* ADObjectFrom(CVOKObject* object) {
  return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CZIBVOKADObject)) ? static_cast<CZIBVOKADObject*>(object)
                                                                               : nullptr;
}

// --- The directory object ----------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKADObject, CVOKInfoBlock)

CZIBVOKADObject::CZIBVOKADObject(DWORD classId) : CVOKInfoBlock(classId) {
  // The interface items are marked not saved because they are bound to the running process; the
  // names and identifiers further down are saved, so a stored block can find its object again.
  AddDataItem(&m_interface, CVOKString(u"Interface"), kItemNotSaved);
  AddDataItem(&m_interfaceSecurity, CVOKString(u"InterfaceSecurity"), kItemNotSaved);
  SetDataItemClass(&m_interfaceSecurity, ActionClass(u"ActionADObjectOpenSecurity"));
  AddDataItem(&m_interfaceAccessControlList, CVOKString(u"InterfaceAccessControlList"), kItemNotSaved);
  SetDataItemClass(&m_interfaceAccessControlList, ActionClass(u"ActionADObjectOpenAccessControlList"));
  AddDataItem(&m_emailAddresses, CVOKString(u"EmailAddresses"), kItemNotSaved);
  SetDataItemClass(&m_emailAddresses, ActionClass(u"ActionADObjectEmailAddressesGet"));
  AddDataItem(&m_displayName, CVOKString(u"displayName"), kItemSaved);
  AddDataItem(&m_objectClass, CVOKString(u"objectClass"), kItemSaved);
  AddDataItem(&m_objectGUID, CVOKString(u"objectGUID"), kItemSaved);
  SetUniqueKeyDataItem(&m_objectGUID, kItemNotSaved);
  AddDataItem(&m_distinguishedName, CVOKString(u"distinguishedName"), kItemSaved);
  SetDataItemClass(&m_distinguishedName, ActionClass(u"ActionADObjectLocate"));
  AddDataItem(&m_objectSID, CVOKString(u"objectSID"), kItemSaved);
  AddDataItem(&m_sAMAccountName, CVOKString(u"sAMAccountName"), kItemSaved);
  // The default place to search under, held as a lookup and not as a resolved object; it is a
  // saved item like the names above.
  m_lookupLocateUnder = CVOKLookup(CString(u"Application.AppWideObjects.ADRoot"));
  AddDataItem(&m_lookupLocateUnder, CVOKString(u"LookupLocateUnder"), kItemSaved);
  AddSubBlock(&m_props, 0);
  // Asked for by these plain names, the block goes through ReadLDAPValue and may read the
  // directory, as if "LDAP=" stood in front. A kind adds its own names with AddLDAPRoutedName.
  for (const char16_t* name :
       {u"displayName", u"objectGUID", u"distinguishedName", u"objectClass", u"objectSID", u"sAMAccountName"}) {
    m_ldapRoutedNames.Add(CVOKString(name));
  }
}

// Zero or a negative level gives the object's own DN; otherwise the ancestor that many levels up
// is worked out from the text of the DN held now, without locating the object.
CString CZIBVOKADObject::GetParentDN(int levels) const {
  const CString dn = m_distinguishedName.GetCString();
  return levels <= 0 ? dn : ADDNAncestor(dn, levels);
}

CZIBVOKADObject::~CZIBVOKADObject() {
  m_interfaceAccessControlList.Clear();
  m_interfaceSecurity.Clear();
  // A kind's own holder has ended before this destructor runs; it released
  // its interface itself.
  m_interface.Clear();
}

CVOKPtrIUnknown* CZIBVOKADObject::GetADInterface() const { return m_interfaceItem; }

// Puts a kind's own typed holder in place of the general one under the same item name, so
// "Interface" and GetADInterface both reach it. The holder is kept by address and is not owned
// here: it must be a member of the derived object. Null changes nothing.
void CZIBVOKADObject::ReplaceInterfaceItem(CVOKPtrIUnknown* holder) {
  if (holder == nullptr) return;
  ReplaceDataItem(holder, CVOKString(u"Interface"), kItemNotSaved);
  m_interfaceItem = holder;
}

// Names are compared without regard to case, so adding one that differs only in case has no
// effect.
void CZIBVOKADObject::AddLDAPRoutedName(const CString& name) {
  if (!IsLDAPRoutedName(name)) m_ldapRoutedNames.Add(CVOKString(name));
}

BOOL CZIBVOKADObject::IsLDAPRoutedName(const CString& name) const {
  for (INT i = 0; i < m_ldapRoutedNames.GetCount(); ++i) {
    if (IsEqualTextNoCase(m_ldapRoutedNames.GetAt(i).GetCString(), name)) return TRUE;
  }
  return FALSE;
}

// Either sign is enough: a DN that contains the Exchange container's name, or a block of one of
// the listed classes. Classes that are not registered are passed over. An object with an empty DN
// can therefore still be recognised by its class.
BOOL CZIBVOKADObject::IsExchangeObject() const {
  if (m_distinguishedName.Contains(CVOKString(u"CN=Microsoft Exchange"), TRUE)) return TRUE;
  for (DWORD classId : kExchangeClassIDs) {
    const CRuntimeClass* exchangeClass = ClassRegistryGetClass(classId);
    if (exchangeClass != nullptr && IsKindOf(exchangeClass)) return TRUE;
  }
  return FALSE;
}

BOOL CZIBVOKADObject::IsBeingReadFromConfig() const {
  return (GetReadingNow() != 0 || GetReadSuppressed() != 0) ? TRUE : FALSE;
}

// Three separate reasons block a read, and ReadLDAPValue does not answer them alike: for a missing
// attribute, disabled reads and copies give an empty text, while a block being read from the
// configuration reports a failure.
BOOL CZIBVOKADObject::IsDirectoryReadBlocked() const {
  return (m_readsDisabled.GetValue() || m_isCopy || IsBeingReadFromConfig()) ? TRUE : FALSE;
}

// The mark on the copy keeps ReadLDAPValue from going to the directory for it: the copy answers
// from the values it holds, and an attribute it lacks comes back as empty text.
BOOL CZIBVOKADObject::CreateCopy(CVOKPtrAutoDeleteObjectInfoBlock& holder, const CVOKInfoBlock* settings) {
  if (!CVOKInfoBlock::CreateCopy(holder, settings)) return FALSE;
  if (CZIBVOKADObject* copy = ADObjectFrom(holder.GetPtr())) copy->m_isCopy = true;
  return TRUE;
}

// An image set on the block wins. Without one, a DN that starts with "OU" gets image 22 and
// everything else image 0, so the result is not negative.
int CZIBVOKADObject::GetImageIndex(BOOL selected) const {
  const int image = CVOKInfoBlock::GetImageIndex(selected);
  if (image >= 0) return image;
  return m_distinguishedName.StartsWith(CVOKString(u"OU"), TRUE) ? 22 : 0;
}

// The order of the tests matters. "DisplayName" is compared without case and is also a routed
// name, so it has to be caught before the routed names to get the fallbacks of GetDisplayName;
// "LDAP=displayName" goes past that test and reads the attribute itself. Names not known here go
// to the base class.
BOOL CZIBVOKADObject::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (IsName(name, u"AccountName")) return VOKGetDataItemValueExpanded(*this, CString(u"sAMAccountName"), holder);
  if (IsName(name, u"Path")) {
    auto* names = new CVOKArrayString();
    holder.HoldObject(names, TRUE);
    return GetPathNames(*names);
  }
  // With a DN at hand, "cn" and "LDAP=cn" are taken from its first component and cost no directory
  // read. With an empty DN, "LDAP=cn" falls through to the attribute read below, and plain "cn" to
  // the base class unless it is routed.
  if ((IsName(name, u"cn") || VOKEndsWithNoCase(name.view(), u"=cn")) && !m_distinguishedName.IsEmpty()) {
    HoldText(holder, ADDNFirstValue(m_distinguishedName.GetCString()));
    return TRUE;
  }
  if (IsName(name, u"DisplayName")) {
    CVOKString text;
    if (!GetDisplayName(text)) return FALSE;
    HoldText(holder, text.GetCString());
    return TRUE;
  }
  if (IsLDAPRoutedName(name)) return ReadLDAPValue(name, holder);
  if (VOKStartsWithNoCase(name.view(), kLDAPPrefix)) return ReadLDAPValue(name.Mid(5), holder);
  if (IsName(name, u"ADsOpenObjectString")) {
    CVOKString path;
    if (!GetADsPath(path)) return FALSE;
    // The path is finished: a directory name in it is read as written, never
    // expanded again (a DN may hold "<%").
    HoldText(holder, path.GetCString());
    return TRUE;
  }
  if (IsName(name, u"DisplayNameDefault")) {
    CVOKString text;
    if (!GetDisplayNameDefault(text)) return FALSE;
    HoldText(holder, text.GetCString());
    return TRUE;
  }
  return CVOKInfoBlock::GetComputedValue(name, holder);
}

// Answers from three places in turn: the data item of that name, the property cache, then the
// directory through the read action. What is found is written back to the data item, so the next
// call ends at the first place. An attribute that has no value is a success with empty text, not a
// failure.
BOOL CZIBVOKADObject::ReadLDAPValue(const CString& attribute, CVOKPtrAutoDeleteObject& holder) {
  holder.Clear();
  if (attribute.IsEmpty()) return ErrorFail();
  // A data item of the name answers while it holds a value.
  CZZVOKInfoBlockDataItemInfo* item = FindDataItem(attribute, 0);
  CVOKObject* itemValue = item != nullptr ? item->GetValueObject() : nullptr;
  if (itemValue != nullptr && !IsNullOrEmpty(itemValue)) {
    HoldDirectoryValue(holder, itemValue);
    return TRUE;
  }
  CZIBVOKADProp* prop = m_props.FindProp(attribute, TRUE);
  if (prop == nullptr) return ErrorFail();
  const BOOL displayName = IsName(attribute, u"displayName");
  // Reached when something asks for the display name while its own read is still running. The
  // default name is made from values already held, which ends what would otherwise be an endless
  // recursion.
  if (displayName && m_displayName.IsEmpty() && m_displayNameReading.GetValue()) {
    CVOKString text;
    if (!GetDisplayNameDefault(text)) return FALSE;
    HoldText(holder, text.GetCString());
    return TRUE;
  }
  // Kept apart from the configuration test on the next line: if that test stops the read,
  // readNeeded is still TRUE and the missing value is reported as a failure further down.
  const BOOL readNeeded = !prop->HasValue() && !m_readsDisabled.GetValue() && !m_isCopy;
  if (readNeeded && !IsBeingReadFromConfig()) {
    // The earlier state is remembered and put back after the read, on failure as well, so a nested
    // call does not clear the mark of the call around it.
    const BOOL wasReading = m_displayNameReading.GetValue();
    if (displayName) m_displayNameReading.SetValue(TRUE);
    CVOKPtrAutoDeleteObject keeper;
    CVOKAction* action = MakeAction(*this, kActionPropRead, keeper);
    BOOL read = action != nullptr ? TRUE : FALSE;
    if (read) {
      action->SetParentLink(this);
      // The block is the source and the cache entry the destination, so the action leaves its
      // result directly in prop.
      read = action->RunWithSourceAndDestination(this, prop);
      // A read that failed without saying why still fails here visibly.
      if (!read) action->GetErrorCount() > 0 ? ErrorFailFrom(action) : ErrorFail();
    }
    if (read && !prop->HasValue()) {
      // An attribute without value in the directory is not asked for again.
      const auto* missing = DYNAMIC_DOWNCAST(mBOOL, action->GetDataItem(u"ResultPropertyDoesNotExist"));
      // The read succeeded but brought no value. Only the action's explicit word that the
      // attribute does not exist makes this an answer; otherwise it is a failure, and nothing is
      // remembered.
      if (missing == nullptr || !missing->GetValue()) {
        read = ErrorFail();
      } else {
        // The mNULL marks the attribute as asked for and absent. HasValue is meant to see it as a
        // value, and the code below turns it into empty text.
        prop->GetValueHolder().HoldObject(new mNULL(), TRUE);
      }
    }
    if (displayName) m_displayNameReading.SetValue(wasReading);
    if (!read) return FALSE;
    // Text from the directory is kept literal in the cache.
    CVOKObject* value = prop->GetValue();
    if (value != nullptr && value->GetRuntimeClass() == RUNTIME_CLASS(CVOKString)) {
      // The literal is built from value before the holder is given it, since value belongs to that
      // same holder.
      prop->GetValueHolder().HoldObject(new CVOKStringLiteral(static_cast<CVOKString*>(value)->GetCString()), TRUE);
    }
  }
  CVOKObject* value = prop->GetValue();
  if (value == nullptr && readNeeded) return ErrorFail();
  if (value == nullptr || value->IsKindOf(RUNTIME_CLASS(mNULL))) {
    // No value: the answer is an empty text.
    if (itemValue != nullptr) itemValue->Clear();
    HoldText(holder, CString());
    return TRUE;
  }
  HoldDirectoryValue(holder, value);
  // Fills the data item too. GetDisplayName depends on this: it drops the returned value and looks
  // at m_displayName.
  if (itemValue != nullptr) itemValue->SetFrom(value);
  return TRUE;
}

// A name with "LDAP=" addresses the property cache and fails when no property can be had. A plain
// name goes to the cache only when a property of that name is found; otherwise the base class sets
// the data item. Only the block changes here; nothing is written to the directory.
BOOL CZIBVOKADObject::SetDataItemValue(const CString& name, const CVOKObject* value) {
  if (value == nullptr || name.IsEmpty()) return ErrorFail();
  CZIBVOKADProp* prop = nullptr;
  if (VOKStartsWithNoCase(name.view(), kLDAPPrefix)) {
    prop = m_props.FindProp(name.Mid(5), TRUE);
    if (prop == nullptr) return ErrorFail();
  } else {
    prop = m_props.FindProp(name, FALSE);
    if (prop == nullptr) return CVOKInfoBlock::SetDataItemValue(name, value);
  }
  if (!prop->SetValue(value)) return ErrorFailFrom(prop);
  const CVOKObject* held = prop->GetValue();
  // Looks at what the property holds after the set, so a value that ends up empty is reported as a
  // failure.
  if (held == nullptr || held->IsEmpty()) return ErrorFail();
  return TRUE;
}

// Tries displayName, then adminDisplayName, and keeps what it finds in m_displayName so that later
// calls need no read. If both are empty, the default name is given out but not stored, which
// leaves room for a real name later.
BOOL CZIBVOKADObject::GetDisplayName(CVOKObject& out) {
  out.Clear();
  if (m_displayName.IsEmpty()) {
    CVOKPtrAutoDeleteObject value;
    if (ReadLDAPValue(CString(u"displayName"), value) && m_displayName.IsEmpty()) {
      CVOKPtrAutoDeleteObject admin;
      if (ReadLDAPValue(CString(u"adminDisplayName"), admin) && admin.GetPtr() != nullptr) {
        CVOKString text;
        if (admin.GetPtr()->GetDisplayText(text)) m_displayName = text.GetCString();
      }
    }
  }
  if (m_displayName.IsEmpty()) {
    CVOKString text;
    if (!GetDisplayNameDefault(text)) return FALSE;
    return out.SetFrom(&text) ? TRUE : ErrorFail();
  }
  const CVOKStringLiteral text(m_displayName.GetCString());
  return out.SetFrom(&text) ? TRUE : ErrorFail();
}

// Uses only what the block already holds and starts no read of its own, which is why ReadLDAPValue
// can call it in the middle of one. The order is the held name, the first value of the DN, cached
// attributes, the GUID, and last a resource text for unnamed objects.
BOOL CZIBVOKADObject::GetDisplayNameDefault(CVOKString& out) {
  out.Clear();
  if (!m_displayName.IsEmpty()) {
    out = m_displayName.GetCString();
    return TRUE;
  }
  if (!m_distinguishedName.IsEmpty()) {
    out = ADDNFirstValueUnescaped(m_distinguishedName.GetCString());
    if (!out.IsEmpty()) return TRUE;
  }
  for (const char16_t* name : {u"cn", u"sAMAccountName", u"lDAPDisplayName"}) {
    const CVOKObject* cached = m_props.GetPropValue(CString(name));
    // An mNULL is the mark for an attribute the directory does not have, so it is no name and the
    // next one is tried.
    if (cached == nullptr || cached->IsKindOf(RUNTIME_CLASS(mNULL))) continue;
    CVOKString text;
    if (cached->GetDisplayText(text) && !text.IsEmpty()) {
      out = text;
      return TRUE;
    }
  }
  if (!m_objectGUID.IsEmpty()) {
    m_objectGUID.GetDisplayText(out);
    if (!out.IsEmpty()) return TRUE;
  }
  CVOKStringResource text;
  if (!text.LoadResourceText(kTextUnnamedObject, this, FALSE)) return FALSE;
  out = text.GetCString();
  return TRUE;
}

// The general kind gives the SID it holds, and an empty one is no error: GetADsPath then goes on
// to locate the object. CZIBVOKADUserCurrent overrides this to fetch the SID first.
BOOL CZIBVOKADObject::GetSIDForPath(CVOKSID& out) {
  out.Copy(m_objectSID);
  return TRUE;
}

// Prefers the GUID, which stays the same when the object is renamed or moved, then the DN, then
// the SID. With none of them the object is located and the second pass builds the path from what
// was learned. For example, an object holding only the DN "CN=A,DC=x" is opened by that DN without
// being located.
BOOL CZIBVOKADObject::GetADsPath(CVOKString& out) {
  out.Clear();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!m_objectGUID.IsEmpty()) {
      out = ADPathFromGUID(m_objectGUID);
      return TRUE;
    }
    if (!m_distinguishedName.IsEmpty()) {
      CString dn = m_distinguishedName.GetCString();
      // Only a configured DN can hold an unescaped "<%"; it is expanded into a local copy, so the
      // template itself stays in the item.
      if (ADDNHasPlaceholder(dn)) {
        CString expanded;
        if (!ADExpandDNTemplate(*this, dn, expanded)) return FALSE;
        dn = expanded;
      }
      out = ADPathFromDN(dn);
      return TRUE;
    }
    CVOKSID sid;
    if (!GetSIDForPath(sid)) return FALSE;
    // A kind that learned its DN on the way is opened by it.
    if (sid.IsEmpty() && !m_distinguishedName.IsEmpty()) continue;
    if (!sid.IsEmpty()) {
      out = ADPathFromSID(sid);
      if (out.IsEmpty()) return ErrorFail();
      return TRUE;
    }
    // A block being read from the configuration is not located; the call then succeeds with an
    // empty path, so callers must be ready for one.
    if (IsBeingReadFromConfig() || attempt > 0) break;
    // Nothing names the object yet: locate it in the directory, then again.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(kActionLocate), this, nullptr, nullptr)) return ErrorPropagate();
    // The second pass needs a GUID or a DN, so a locate that succeeds without giving either is a
    // failure.
    if (m_objectGUID.IsEmpty() && m_distinguishedName.IsEmpty()) return ErrorFail();
  }
  return TRUE;
}

BOOL CZIBVOKADObject::GetPathNames(CVOKArrayString& out) {
  out.Clear();
  CVOKString dn;
  if (!ReadNamedValue(CString(u"distinguishedName"), &dn)) return FALSE;
  for (const CString& name : ADDNContainerNames(dn.GetCString())) out.Add(CVOKString(name));
  return TRUE;
}

// --- Kinds -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKADUser, CZIBVOKADObject)

CZIBVOKADUser::CZIBVOKADUser(DWORD classId) : CZIBVOKADObject(classId) {
  // From here "Interface" means the user's own typed holder, a member of this class.
  ReplaceInterfaceItem(&m_interfaceUser);
  m_objectClass = u"user";
  SetImageIndex(37, -1);
}

// Works out the names only a user has and leaves the rest to the directory object. The home server
// and the alias are not read as such: they are cut out of homeMDB and legacyExchangeDN.
BOOL CZIBVOKADUser::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (IsName(name, u"HomeExchangeServer")) {
    CVOKString store;
    if (!ReadNamedValue(CString(u"LDAP=homeMDB"), &store)) return FALSE;
    CString server;
    if (!ADStoreDNServerName(store.GetCString(), server)) return ErrorFailNullObject();
    HoldText(holder, server);
    return TRUE;
  }
  if (IsName(name, u"ExchangeAlias")) {
    CVOKString legacy;
    if (!ReadNamedValue(CString(u"LDAP=legacyExchangeDN"), &legacy)) return FALSE;
    HoldText(holder, ADLegacyDNAlias(legacy.GetCString()));
    return TRUE;
  }
  if (IsName(name, u"LDAP=homeDirectory")) {
    if (!CZIBVOKADObject::GetComputedValue(name, holder)) return FALSE;
    CVOKObject* value = holder.GetPtr();
    if (value == nullptr || value->IsKindOf(RUNTIME_CLASS(mNULL))) return TRUE;
    auto* text = DYNAMIC_DOWNCAST(CVOKString, value);
    if (text == nullptr) return ErrorFailNullObject();
    // An empty path stays empty, since a lone backslash would look like a real folder.
    // "\\SRV\home\ann" becomes "\\SRV\home\ann\".
    if (!text->IsEmpty()) text->AddTrailingBackslash();
    return TRUE;
  }
  return CZIBVOKADObject::GetComputedValue(name, holder);
}

IMPLEMENT_DYNCREATE(CZIBVOKADUserCurrent, CZIBVOKADUser)

CZIBVOKADUserCurrent::CZIBVOKADUserCurrent(DWORD classId) : CZIBVOKADUser(classId) {}

namespace {

// The item, when empty, read from the current account's block as the named
// value; FALSE with the failure on the block.
BOOL FillFromCurrentAccount(CZIBVOKADObject& block, DWORD accountClassId, const CString& name, CVOKObject& item) {
  // A value already held wins, so the account block is made only for the first successful call.
  if (!item.IsEmpty()) return TRUE;
  CVOKPtrAutoDeleteObjectInfoBlock account{accountClassId};
  CVOKInfoBlock* accountBlock = account.GetPtr();
  if (accountBlock == nullptr) return block.ErrorFail();
  accountBlock->SetParentLink(&block);
  // The account answers its name and SID as named values (the process's
  // user when it names none); they are no computed values of its own.
  if (!accountBlock->ReadNamedValue(name, &item)) return block.ErrorFailFrom(accountBlock);
  // An account that answers with an empty value counts as a failure, so success means the item is
  // filled.
  if (item.IsEmpty()) return block.ErrorFail();
  return TRUE;
}

}  // namespace

// The result means something only when handled comes back TRUE; with handled FALSE the caller must
// ask its own base class. Names are matched by their ending, so "objectSID" and "LDAP=objectSID"
// are treated alike, and neither needs the directory.
BOOL VOKCurrentUserComputedValue(CZIBVOKADObject& block, DWORD accountClassId, const CString& name,
                                 CVOKPtrAutoDeleteObject& holder, BOOL& handled) {
  handled = FALSE;
  if (VOKEndsWithNoCase(name.view(), u"objectSID")) {
    handled = TRUE;
    if (!FillFromCurrentAccount(block, accountClassId, CString(u"objectSID"), block.GetObjectSID())) return FALSE;
    holder.Clear();
    holder.SetFrom(&block.GetObjectSID());
    return TRUE;
  }
  if (VOKEndsWithNoCase(name.view(), u"sAMAccountName") || VOKEndsWithNoCase(name.view(), u"AccountName")) {
    handled = TRUE;
    if (!FillFromCurrentAccount(block, accountClassId, CString(u"sAMAccountName"), block.GetSAMAccountName())) {
      return FALSE;
    }
    HoldText(holder, block.GetSAMAccountName().GetCString());
    return TRUE;
  }
  return FALSE;
}

BOOL CZIBVOKADUserCurrent::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  BOOL handled = FALSE;
  const BOOL answered = VOKCurrentUserComputedValue(*this, kAccountCurrentClassID, name, holder, handled);
  return handled ? answered : CZIBVOKADUser::GetComputedValue(name, holder);
}

// The value returned by GetComputedValue is dropped; the call is made because it fills
// m_objectSID. Unlike the general kind, an empty SID is a failure here, so GetADsPath does not go
// on to locate the object.
BOOL CZIBVOKADUserCurrent::GetSIDForPath(CVOKSID& out) {
  if (m_objectSID.IsEmpty()) {
    CVOKPtrAutoDeleteObject value;
    if (!GetComputedValue(CString(u"objectSID"), value)) return FALSE;
  }
  out.Copy(m_objectSID);
  if (out.IsEmpty()) return ErrorFail();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKADContact, CZIBVOKADObject)

CZIBVOKADContact::CZIBVOKADContact(DWORD classId) : CZIBVOKADObject(classId) {
  m_objectClass = u"contact";
  SetImageIndex(49, -1);
}

namespace {

// A list of the registered class, filled by the action of the class, as a
// stored sub-block of the block; nothing when the classes are not there.
void AddListSubBlock(CVOKInfoBlock& block, DWORD listClassId, DWORD actionClassId) {
  // Without the list class no sub-block is made. With the list class but no action class, the list
  // is there but has no action to fill it.
  const CRuntimeClass* listClass = ClassRegistryGetClass(listClassId);
  const CRuntimeClass* actionClass = ClassRegistryGetClass(actionClassId);
  if (listClass == nullptr) return;
  CVOKInfoBlock* list = block.CreateSubBlock(listClass, 1, CString(), -1);
  if (list != nullptr && actionClass != nullptr) block.SetMemberSubBlockClass(list, actionClass);
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKADGroup, CZIBVOKADObject)

CZIBVOKADGroup::CZIBVOKADGroup(DWORD classId) : CZIBVOKADObject(classId) {
  ReplaceInterfaceItem(&m_interfaceGroup);
  m_objectClass = u"group";
  SetImageIndex(24, -1);
  // For a group this list is tied to the sub-groups action; a container ties the same list class
  // to another action.
  AddListSubBlock(*this, kGroupsClassID, kSubGroupsGetClassID);
}

IMPLEMENT_DYNCREATE(CZIBVOKADContainer, CZIBVOKADObject)

CZIBVOKADContainer::CZIBVOKADContainer(DWORD classId) : CZIBVOKADObject(classId) {
  ReplaceInterfaceItem(&m_interfaceContainer);
  AddListSubBlock(*this, kGroupsClassID, kGroupsGetClassID);
  AddListSubBlock(*this, kContactsClassID, kContactsGetClassID);
  AddListSubBlock(*this, kContainersClassID, kContainersGetClassID);
  AddListSubBlock(*this, kUsersClassID, kUsersGetClassID);
}

IMPLEMENT_DYNCREATE(CZIBVOKADServer, CZIBVOKADContainer)

CZIBVOKADServer::CZIBVOKADServer(DWORD classId) : CZIBVOKADContainer(classId) {
  SetImageIndex(2, -1);
  SetSubBlockIDMapping(23000044, 13000146);
}

// The cn of a server is its display name, with all the fallbacks of that name, and not the first
// value of the DN.
BOOL CZIBVOKADServer::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (IsName(name, u"cn") || IsName(name, u"LDAP=cn")) {
    return CZIBVOKADContainer::GetComputedValue(CString(u"DisplayName"), holder);
  }
  // Builds share, folder and closing backslash: "\\SRV\Data" and "Logs" give "\\SRV\Data\Logs\".
  // An empty share or folder is a failure, because the path would otherwise point to a different
  // place.
  if (VOKStartsWithNoCase(name.view(), u"FolderPath")) {
    CString folder;
    if (!GetAppFolderName(name, folder)) return ErrorFail();
    CVOKString share;
    // Expanded with this block as context, so the share is looked up from this server.
    if (!CVOKString(u"<%Share.FullPath%>").ExpandTemplate(this, share, this)) return ErrorPropagate();
    if (share.IsEmpty() || folder.IsEmpty()) return ErrorFail();
    share.AddTrailingBackslash();
    CVOKString path(share.GetCString() + folder);
    path.AddTrailingBackslash();
    holder.Clear();
    holder.HoldObject(new CVOKString(path), TRUE);
    return TRUE;
  }
  return CZIBVOKADContainer::GetComputedValue(name, holder);
}

// Leaves the caller's list as it is.
void CZIBVOKADServer::AddServerClasses(std::vector<const CRuntimeClass*>&) const {}

IMPLEMENT_DYNCREATE(CZIBVOKADServerCurrent, CZIBVOKADServer)

CZIBVOKADServerCurrent::CZIBVOKADServerCurrent(DWORD classId) : CZIBVOKADServer(classId) {}

BOOL CZIBVOKADServerCurrent::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (IsName(name, u"LDAP=displayName") || IsName(name, u"LDAP=cn") || IsName(name, u"DisplayName")) {
    // The name action runs before the answer is worked out, on every request for one of these
    // names, and its failure ends the request. The server class then answers from what the block
    // holds.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(kNameGetClassID), this, nullptr, nullptr)) return ErrorPropagate();
  }
  return CZIBVOKADServer::GetComputedValue(name, holder);
}

IMPLEMENT_DYNCREATE(CZIBVOKADServerDomainController, CZIBVOKADServer)

CZIBVOKADServerDomainController::CZIBVOKADServerDomainController(DWORD classId) : CZIBVOKADServer(classId) {}
