// Finding directory objects by search: the plain search action, the locates
// that find the one object a block names by name, account or legacy Exchange
// DN, and the actions that fill a container's lists of groups, contacts, users
// and sub-containers. A locate searches the whole subtree under its start; a
// container's lists hold its direct children only. Nothing found is 16000183
// with the not-found flag set, and more than one is 16000128, never the first
// of several.
#include "directory/actions/locate_actions.h"

#include "core/strings/literal.h"
#include "directory/actions/action_helpers_internal.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_root.h"
#include "directory/search/search_run.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "system/access/account_blocks.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// The named value of the block as text; a value that cannot be read counts
// as empty (the block's errors of that read are dropped).
CString LocActReadOrEmpty(CVOKInfoBlock& block, const char16_t* name) {
  CVOKString text;
  // ClearErrors empties the block's whole error list, so it may run only when the list was empty
  // before this read. With two errors recorded beforehand, those two stay, along with whatever the
  // failed read added.
  const INT errorsBefore = block.GetErrorCount();
  if (!block.ReadNamedValue(CString(name), &text)) {
    if (errorsBefore == 0) block.ClearErrors();
    return CString();
  }
  return text.GetCString();
}

// The first criterion with "AND" FALSE: the one the parameters hold, else a
// new one.
CZIBVOKADSearchParmProps* LocActOrCriterion(CZIBVOKADSearchParms& parms) {
  // A first sub-block that is missing or of another class gives null here, and a new criterion is
  // made. A reused one has its AND switched off, so that properties added to it later are
  // alternatives: one match is enough.
  auto* first = DYNAMIC_DOWNCAST(CZIBVOKADSearchParmProps, parms.GetCriteria().GetSubBlockAt(0));
  if (first == nullptr) return parms.NewCriterion(FALSE, FALSE);
  first->SetAND(FALSE);
  return first;
}

// The directory root above the action, else the application's.
CZIBVOKADRoot* LocActFindRoot(CVOKAction& action) {
  // The nearest root above the action wins; the lookup is tried only when no ancestor is a root.
  // Null means neither way gave one, and the callers treat that as a failure.
  if (auto* root = DYNAMIC_DOWNCAST(CZIBVOKADRoot, action.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADRoot)))) {
    return root;
  }
  return DYNAMIC_DOWNCAST(CZIBVOKADRoot, VOKFindByLookup(&action, CVOKLookup(CString(kADRootLookup)), FALSE));
}

}  // namespace

// --- The search action ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADSearch, CVOKAction)

CZAVOKADSearch::CZAVOKADSearch(DWORD classId) : CVOKAction(classId) {
  // The locate and list actions derived from this class run this constructor first and then
  // register their own input, since their Execute methods expect other blocks than this pair.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADSearchParms),
                                                  RUNTIME_CLASS(CZIBVOKADObjectsAssociated));
}

BOOL CZAVOKADSearch::Execute(CVOKObject* input) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  auto* parms = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADSearchParms, pair->GetSource()) : nullptr;
  auto* results = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADObjectsAssociated, pair->GetDestination()) : nullptr;
  if (parms == nullptr || results == nullptr) return ErrorFail();
  return ADSearchRun(this, parms, results);
}

// The starting point comes from the object's own lookup and is resolved from the object, so a
// failed lookup passes on the object's errors. What is found must itself be a directory object. On
// FALSE the error is already recorded on this action, which is why callers return FALSE without
// adding another.
BOOL CZAVOKADSearch::AddLocateRoot(CZIBVOKADObject& object, CZIBVOKADSearchParms& parms) {
  CVOKObject* under = VOKFindByLookup(&object, object.GetLookupLocateUnder(), FALSE);
  if (under == nullptr) return ErrorFailFrom(&object);
  CZIBVOKADObject* root = ADObjectFrom(under);
  if (root == nullptr) return ErrorFail();
  if (parms.AddRoot(root) == nullptr) return ErrorFailFrom(&parms);
  return TRUE;
}

// The flag is set only for an empty result list, so a caller can tell "no such object" from an
// ambiguous name or a failed search. It is not reset here; each locate clears its own flag when
// Execute starts.
BOOL CZAVOKADSearch::TakeSingleResult(CZIBVOKADObject& object, CZIBVOKADObjectsAssociated& results, mBOOL& notFound) {
  if (results.GetCount() == 0) {
    notFound.SetValue(TRUE);
    return ErrorFailContext(kErrorNotFound);
  }
  if (results.GetCount() > 1) return ErrorFailNullObject();
  CZIBVOKADObjectAssociated* entry = results.GetEntry(0);
  if (entry == nullptr || !entry->SetFromInfoBlockGuarded(&object)) return ErrorFail();
  return TRUE;
}

// --- Locating by name -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectLocate, CZAVOKADSearch)

CZAVOKADObjectLocate::CZAVOKADObjectLocate(DWORD) : CZAVOKADSearch(kClassID) {
  AddDataItem(&m_resultNotFound, CVOKString(u"ResultNotFound"), 0);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

// The names are tried in a fixed order: cn, sAMAccountName, lDAPDisplayName, display name. The
// first one that is not empty decides the search, and the later ones are not a fallback for a
// search without hits: an object with a cn that matches nothing is reported as not found even if
// its account name would have matched.
BOOL CZAVOKADObjectLocate::Execute(CVOKObject* input) {
  m_resultNotFound.SetValue(FALSE);
  CZIBVOKADObject* object = ADObjectFrom(input);
  if (object == nullptr) return ErrorFail();
  // Either identity is enough to count as located. The object is then left untouched, no search
  // runs and the not-found flag stays FALSE.
  if (object->GetDN().GetLength() != 0 || !object->GetObjectGUID().IsEmpty()) return TRUE;
  // While it is located the object answers from its cache only.
  CVOKReadSuppressScope cacheOnly(object);
  CZIBVOKADObjectsAssociated results;
  CZIBVOKADSearchParms parms;
  if (!AddLocateRoot(*object, parms)) return FALSE;

  // Becomes TRUE once a criterion has been added, which shuts out the remaining names. If it is
  // still FALSE at the end, no search is run at all.
  BOOL searched = FALSE;
  CString value = LocActReadOrEmpty(*object, u"LDAP=cn");
  if (!value.IsEmpty()) {
    // An object of that common name and an organisational unit of that name
    // both match.
    const CVOKStringLiteral text(value);
    // Both properties go into one criterion with AND off. With AND on, an object would need the
    // same text in cn and ou to match.
    CZIBVOKADSearchParmProps* criterion = LocActOrCriterion(parms);
    if (criterion == nullptr || criterion->AddProp(u"cn", &text) == nullptr ||
        criterion->AddProp(u"ou", &text) == nullptr) {
      return ErrorFail();
    }
    searched = TRUE;
  }
  if (!searched) {
    value = LocActReadOrEmpty(*object, u"LDAP=sAMAccountName");
    if (!value.IsEmpty()) {
      // Only the part after the first backslash is searched: in "DOMAIN\mia" it stands at index 6,
      // so Mid(7) gives "mia". Without a backslash Find gives -1 and the name is used whole.
      const int slash = value.Find(u'\\');
      if (slash >= 0) value = value.Mid(slash + 1);
      const CVOKStringLiteral text(value);
      if (parms.AddCriterion(u"sAMAccountName", &text) == nullptr) return ErrorFail();
      searched = TRUE;
    }
  }
  // These are names of values on the block. A cn or account name found above ends the loop in its
  // first pass, before anything is read.
  for (const char16_t* name : {u"lDAPDisplayName", u"DisplayName"}) {
    if (searched) break;
    value = LocActReadOrEmpty(*object, name);
    if (value.IsEmpty()) continue;
    const CVOKStringLiteral text(value);
    // The name read from the block and the attribute searched differ in case for the display name:
    // "DisplayName" is read, "displayName" is searched. The first letter is enough to tell the two
    // loop entries apart.
    const char16_t* attribute = name[0] == u'l' ? u"lDAPDisplayName" : u"displayName";
    if (parms.AddCriterion(attribute, &text) == nullptr) return ErrorFail();
    searched = TRUE;
  }
  // A block without a usable name skips the search rather than running one without a criterion;
  // its empty result list then ends as not found below.
  if (searched) {
    // Objects inside containers and organisational units are found too.
    parms.SetIncludeSubcontainers(TRUE);
    if (!ADSearchRun(this, &parms, &results)) return ErrorPropagate();
  }
  // An object that was not found still gets a default display name, so that it can be shown. A
  // display name it already has is kept, and if no default can be made the item stays empty.
  if (results.GetCount() == 0 && object->GetDisplayNameItem().GetLength() == 0) {
    CVOKString name;
    if (object->GetDisplayNameDefault(name)) object->GetDisplayNameItem() = name.GetCString();
  }
  return TakeSingleResult(*object, results, m_resultNotFound);
}

// --- Locating by account and by legacy Exchange DN ------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectLocateFromAccount, CZAVOKADSearch)

CZAVOKADObjectLocateFromAccount::CZAVOKADObjectLocateFromAccount(DWORD classId) : CZAVOKADSearch(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKAccount),
                                                  RUNTIME_CLASS(CZIBVOKADObject));
}

BOOL CZAVOKADObjectLocateFromAccount::Execute(CVOKObject* input) {
  m_notFound.SetValue(FALSE);
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  // The pair is first taken as plain blocks and the two classes are checked afterwards, so a pair
  // of the wrong classes ends in the plain input failure below.
  if (!VOKGetSourceAndDestination(*this, input, source, destination)) return ErrorPropagate();
  auto* account = DYNAMIC_DOWNCAST(CZIBVOKAccount, source);
  CZIBVOKADObject* object = ADObjectFrom(destination);
  if (account == nullptr || object == nullptr) return ErrorFail();
  // This test comes before the SID is fetched, so a destination that is already located costs
  // neither an account lookup nor a search.
  if (object->GetDN().GetLength() != 0 || !object->GetObjectGUID().IsEmpty()) return TRUE;
  CZAVOKAccountSIDGet sidGet;
  // This must come before the criterion is built, because the criterion takes the SID from the
  // account block. An account that cannot be resolved sets the not-found flag too, but with the
  // errors of the SID action instead of the one for an empty search.
  if (!sidGet.Run(account, FALSE)) {
    m_notFound.SetValue(sidGet.IsNotFound());
    return ErrorFailFrom(&sidGet);
  }
  CZIBVOKADSearchParms parms;
  CZIBVOKADObjectsAssociated results;
  if (parms.AddCriterion(u"objectSID", &account->GetSID()) == nullptr) return ErrorFail();
  if (!AddLocateRoot(*object, parms)) return FALSE;
  parms.SetIncludeSubcontainers(TRUE);
  if (!ADSearchRun(this, &parms, &results)) return ErrorPropagate();
  return TakeSingleResult(*object, results, m_notFound);
}

IMPLEMENT_DYNCREATE(CZAVOKADObjectLocateFromLegacyExchangeDN, CZAVOKADSearch)

CZAVOKADObjectLocateFromLegacyExchangeDN::CZAVOKADObjectLocateFromLegacyExchangeDN(DWORD classId)
    : CZAVOKADSearch(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

// Unlike the other two locates, this one does not stop at an object that already has a DN or GUID;
// it searches whenever the cached value is there.
BOOL CZAVOKADObjectLocateFromLegacyExchangeDN::Execute(CVOKObject* input) {
  m_notFound.SetValue(FALSE);
  CZIBVOKADObject* object = ADObjectFrom(input);
  if (object == nullptr) return ErrorFail();
  CZIBVOKADProp* prop = object->GetPropCache().FindProp(u"legacyExchangeDN", FALSE);
  const CVOKObject* value = prop != nullptr ? prop->GetValue() : nullptr;
  // A missing, empty or non-text value is a wrong input and not a failed search, so the not-found
  // flag stays FALSE.
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(CVOKString)) || value->IsEmpty()) return ErrorFail();
  CZIBVOKADSearchParms parms;
  CZIBVOKADObjectsAssociated results;
  const CVOKStringLiteral text(static_cast<const CVOKString*>(value)->GetCString());
  CZIBVOKADSearchParmProps* criterion = LocActOrCriterion(parms);
  if (criterion == nullptr || criterion->AddProp(u"legacyExchangeDN", &text) == nullptr) return ErrorFail();
  if (!AddLocateRoot(*object, parms)) return FALSE;
  parms.SetIncludeSubcontainers(TRUE);
  if (!ADSearchRun(this, &parms, &results)) return ErrorPropagate();
  return TakeSingleResult(*object, results, m_notFound);
}

// --- A container's lists ----------------------------------------------------------------------

namespace {

// Fills the container's list of the class from the root's default parameters
// (taken by the getter), with the container's direct children.
template <class List, class Parms, class Defaults>
BOOL LocActFillContainerList(CZAVOKADSearch& action, CVOKObject* input, const CRuntimeClass* listClass,
                             Defaults defaults) {
  // Groups, contacts and users share this path and differ in the list class, the parameter class
  // and the root's getter. Results go straight into the container's own list, without a temporary
  // one.
  auto* container = DYNAMIC_DOWNCAST(CZIBVOKADContainer, input);
  if (container == nullptr) return action.ErrorFail();
  CVOKInfoBlock* found = container->GetOrCreateSubBlockOfClass(listClass, FALSE);
  // The block comes back as a base pointer, so its runtime class is checked before the static cast
  // to the list type.
  auto* list = found != nullptr && found->IsKindOf(listClass) ? static_cast<List*>(found) : nullptr;
  if (list == nullptr) return action.ErrorFail();
  // A list with entries counts as filled and is not refreshed. A container without matching
  // children keeps an empty list and is therefore searched again on the next run.
  if (list->GetCount() > 0) return TRUE;
  Parms parms;
  CZIBVOKADRoot* root = LocActFindRoot(action);
  if (root == nullptr) return action.ErrorPropagate();
  // The defaults are copied into a local block, so the changes below do not touch the root's own
  // parameters, which serve other containers as well.
  if (!parms.CopyFrom(&(root->*defaults)(), TRUE, TRUE)) return action.ErrorFailFrom(&parms);
  // This has to follow the copy, which could otherwise bring back the default's own setting. With
  // sub-containers included, the list would also take in objects from deeper levels.
  parms.SetIncludeSubcontainers(FALSE);
  if (parms.AddRoot(container) == nullptr) return action.ErrorFailFrom(&parms);
  if (!ADSearchRun(&action, &parms, list)) return action.ErrorPropagate();
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKADContainerGroupsGet, CZAVOKADSearch)

CZAVOKADContainerGroupsGet::CZAVOKADContainerGroupsGet(DWORD classId) : CZAVOKADSearch(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADContainer));
}

BOOL CZAVOKADContainerGroupsGet::Execute(CVOKObject* input) {
  return LocActFillContainerList<CZIBVOKADGroupsAssociated, CZIBVOKADSearchParms>(
      *this, input, RUNTIME_CLASS(CZIBVOKADGroupsAssociated), &CZIBVOKADRoot::GetDefaultSearchParmsGroups);
}

IMPLEMENT_DYNCREATE(CZAVOKADContainerContactsGet, CZAVOKADSearch)

CZAVOKADContainerContactsGet::CZAVOKADContainerContactsGet(DWORD classId) : CZAVOKADSearch(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADContainer));
}

BOOL CZAVOKADContainerContactsGet::Execute(CVOKObject* input) {
  return LocActFillContainerList<CZIBVOKADContactsAssociated, CZIBVOKADSearchParms>(
      *this, input, RUNTIME_CLASS(CZIBVOKADContactsAssociated), &CZIBVOKADRoot::GetDefaultSearchParmsContacts);
}

IMPLEMENT_DYNCREATE(CZAVOKADContainerUsersGet, CZAVOKADSearch)

CZAVOKADContainerUsersGet::CZAVOKADContainerUsersGet(DWORD classId) : CZAVOKADSearch(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADContainer));
}

BOOL CZAVOKADContainerUsersGet::Execute(CVOKObject* input) {
  // Users are searched with a parameter class of their own, where groups and contacts use the
  // general one; it is the type the root's default user parameters are copied into.
  return LocActFillContainerList<CZIBVOKADUsersAssociated, CZIBVOKADSearchParmsADUsers>(
      *this, input, RUNTIME_CLASS(CZIBVOKADUsersAssociated), &CZIBVOKADRoot::GetDefaultSearchParmsUsers);
}

IMPLEMENT_DYNCREATE(CZAVOKADContainerSubcontainersGet, CZAVOKADSearch)

CZAVOKADContainerSubcontainersGet::CZAVOKADContainerSubcontainersGet(DWORD classId) : CZAVOKADSearch(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADContainer));
}

// This follows the same steps as the shared list filler but cannot use it: the target holds
// container blocks as sub-blocks, so the hits are collected in a separate result list and then
// turned into sub-blocks.
BOOL CZAVOKADContainerSubcontainersGet::Execute(CVOKObject* input) {
  auto* container = DYNAMIC_DOWNCAST(CZIBVOKADContainer, input);
  if (container == nullptr) return ErrorFail();
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKADContainers,
                                container->GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADContainers), FALSE));
  if (list == nullptr) return ErrorFail();
  if (list->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  CZIBVOKADSearchParmsADContainers parms;
  // The parameters are hung under the action, so a search upwards from them passes through the
  // action to its ancestors.
  parms.SetParentLink(this);
  CZIBVOKADRoot* root = LocActFindRoot(*this);
  if (root == nullptr) return ErrorPropagate();
  if (!parms.CopyFrom(&root->GetDefaultSearchParmsContainers(), TRUE, TRUE)) return ErrorFailFrom(&parms);
  parms.SetIncludeSubcontainers(FALSE);
  if (parms.AddRoot(container) == nullptr) return ErrorFailFrom(&parms);
  // Hits are gathered here first, so a search that fails leaves the container's list without new
  // entries, and a later run will try again.
  CZIBVOKADObjectsAssociated results;
  if (!ADSearchRun(this, &parms, &results)) return ErrorFail();
  if (!results.CopyToSubBlocks(list)) return ErrorFailFrom(&results);
  return TRUE;
}
