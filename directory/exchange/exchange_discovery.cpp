// The actions that read the Exchange organisation from the directory into the
// tree's lists, and the two that tell a server's administrative and routing
// groups. A list filled already is not read again; filling appends one block
// per record in the search's order; a fill that is stopped or fails part-way
// leaves the list empty, never partly filled. Each list is filled under its own
// object lock, so two threads asking at once see one fill and the whole list.
#include "directory/exchange/exchange_discovery.h"

#include <memory>
#include <vector>

#include "core/containers/object_lock.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/distinguished_name.h"
#include "core/strings/literal.h"
#include "directory/accounts/ad_settings.h"
#include "directory/actions/action_helpers_internal.h"
#include "directory/objects/ad_root.h"
#include "directory/search/search_run.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"

namespace {

// The texts of a value read from the directory: a text array, or one text.
std::vector<CString> ExDiscTexts(const CVOKObject* value) {
  // The texts keep the order of the value. A null value gives an empty vector, so callers test for
  // empty and not for null. Array elements are copied as they are, empty ones included, whereas a
  // single text is left out when it is empty.
  std::vector<CString> texts;
  if (value == nullptr) return texts;
  if (const auto* array = DYNAMIC_DOWNCAST(CVOKArrayString, const_cast<CVOKObject*>(value))) {
    for (INT i = 0; i < array->GetCount(); ++i) texts.push_back(array->GetAt(i).GetCString());
    return texts;
  }
  CVOKString text;
  if (value->GetDisplayText(text) && !text.IsEmpty()) texts.push_back(text.GetCString());
  return texts;
}

// The child list of the class that the parent holds, null when none.
CZIBVOKADObjects* ExDiscChildList(CVOKInfoBlock& parent, const CRuntimeClass* listClass) {
  // The unchecked cast holds because the getters pass the class of a list derived from
  // CZIBVOKADObjects. A null result is passed on, and ExDiscFillChild turns it into a failure.
  return static_cast<CZIBVOKADObjects*>(parent.FindSubBlockOfClass(listClass, TRUE, TRUE));
}

// Runs the search action of the class on the parent (source) and its child
// list (destination), as a temporary action of the getter.
BOOL ExDiscFillChild(CVOKAction& getter, CVOKInfoBlock& parent, CZIBVOKADObjects* list,
                     const CRuntimeClass* searchClass) {
  if (list == nullptr) return getter.ErrorFail();
  // The lock is held from the check to the end of the search. A second thread asking for the same
  // list waits here and then finds it filled. The search action locks the list again while it
  // runs, so the two locks nest.
  const CVOKObjectLock fill(list);
  if (!fill.IsLocked()) return getter.ErrorFail();
  // An empty list does not count as complete. A parent that has no children in the directory is
  // therefore searched again on the next call.
  if (list->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  if (!VOKRunTempAction(getter, CVOKPtrRuntimeClass(searchClass), &parent, list, nullptr))
    return getter.ErrorPropagate();
  return TRUE;
}

// The application-wide Exchange root; null with the lookup's errors on the
// action (16000115 when it found something else).
CZIBVOKExchangeRoot* ExDiscExchangeRoot(CVOKAction& action) {
  CVOKObject* found = VOKFindByLookup(&action, CVOKLookup(CString(kExchangeRootLookup)), FALSE);
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoot, found);
  // A null root always leaves an error on the action. A found object of another class adds one,
  // and so does a lookup that found nothing and reported nothing. When the lookup left errors of
  // its own, they stay as the reason and no general one is put on top.
  if (root == nullptr) {
    if (found != nullptr || action.GetErrorCount() == 0) action.ErrorFail();
  }
  return root;
}

}  // namespace

// --- Search by class ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKExchangeSearchByClass, CZAVOKADSearch)

CZAVOKExchangeSearchByClass::CZAVOKExchangeSearchByClass(DWORD classId) : CZAVOKADSearch(classId) {
  // This is the widest declaration: any directory object as source, any object list as
  // destination. The derived getters declare again in their own constructors, which run after this
  // one, and narrow the destination to their list class.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKADObjects));
}

BOOL CZAVOKExchangeSearchByClass::Execute(CVOKObject* input) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  // The base class has no object class of its own. It must be given one, by a derived constructor
  // or by SetObjectClassSearched, before it runs; without it the action fails here and sends no
  // query.
  if (m_objectClass.IsEmpty() || pair == nullptr) return ErrorFail();
  CZIBVOKADObject* source = ADObjectFrom(pair->GetSource());
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKADObjects, pair->GetDestination());
  if (source == nullptr || list == nullptr) return ErrorFail();
  // The tree's getters hold this lock already when they come here. It is taken again because the
  // action can also be run directly on a source and destination, and the check and the fill must
  // still be one step.
  const CVOKObjectLock fill(list);
  if (!fill.IsLocked()) return ErrorFail();
  if (list->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  // The list decides what kind of block is made, so one Execute serves each of the lists:
  // organisations, servers, stores and the rest. The kind is checked before the search, so a list
  // of unsuitable items fails without a directory query.
  const CRuntimeClass* itemClass = list->GetSubBlockClass();
  if (itemClass == nullptr || !itemClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKADObject))) return ErrorFail();

  CZIBVOKADSearchParms parms;
  parms.SetParentLink(this);
  CZIBVOKADObject* searchRoot = parms.AddRoot(source);
  if (searchRoot == nullptr) return ErrorFailFrom(&parms);
  if (auto* exchangeRoot = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoot, source)) {
    // The root's configured DN names the configuration naming context by a
    // placeholder; the search starts from what it names.
    CString dn;
    if (!exchangeRoot->GetDNExpanded(dn)) return ErrorFailFrom(exchangeRoot);
    // The expanded name goes on the root that AddRoot returned for the search parameters.
    searchRoot->SetDN(dn);
  }
  // The objects wanted can lie several levels below the source. The lists of the whole
  // organisation start at the Exchange root and reach administrative groups or stores through the
  // containers between, which a search of the direct children would not do.
  parms.SetIncludeSubcontainers(TRUE);
  const CVOKStringLiteral objectClass(m_objectClass.GetCString());
  if (parms.AddCriterion(u"objectClass", &objectClass) == nullptr) return ErrorFailFrom(&parms);
  CZIBVOKADObjectsAssociated records;
  records.SetParentLink(this);
  // The search fills a local record list and not the destination. If it is stopped or fails, the
  // tree's list has not been touched yet and stays empty.
  if (!ADSearchRun(this, &parms, &records)) return ErrorPropagate();

  // Every record or none: a copy that fails part-way takes its blocks out
  // again, so the list is never taken for complete with a part of them.
  std::vector<CVOKInfoBlock*> added;
  BOOL copied = TRUE;
  for (INT i = 0; i < records.GetCount() && copied; ++i) {
    CZIBVOKADObjectAssociated* record = records.GetEntry(i);
    CVOKInfoBlock* block = list->CreateSubBlock(itemClass, 1, CString(), -1);
    // The block is noted before it is checked, so one that was created but turns out unusable is
    // taken out with the others.
    if (block != nullptr) added.push_back(block);
    CZIBVOKADObject* object = ADObjectFrom(block);
    if (record == nullptr || object == nullptr) {
      copied = FALSE;
      break;
    }
    // The block keeps the object class its kind records.
    const CString ownClass = object->GetObjectClassItem().GetCString();
    // The record writes its values into the block and may replace the object class there. The
    // class was saved as a text of its own beforehand, and is put back after the copy unless it
    // was empty.
    copied = record->SetFromInfoBlockGuarded(object);
    if (!ownClass.IsEmpty()) object->GetObjectClassItem() = ownClass;
  }
  if (!copied) {
    // Takes out just the blocks this call created. If the third of five records fails, three
    // blocks were added, all three are removed, and the last two records are not tried.
    for (CVOKInfoBlock* block : added) list->RemoveSubBlock(block);
    return ErrorFail();
  }
  return TRUE;
}

// This getter and the four after it differ only in the object class searched and the list class
// accepted; the work is done by Execute of the base class. A new kind of child list needs the same
// two settings.
IMPLEMENT_DYNCREATE(CZAVOKExchangeOrganizationsGet, CZAVOKExchangeSearchByClass)
CZAVOKExchangeOrganizationsGet::CZAVOKExchangeOrganizationsGet(DWORD classId) : CZAVOKExchangeSearchByClass(classId) {
  m_objectClass = u"msExchOrganizationContainer";
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKExchangeOrganizations));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeAdminGroupsGet, CZAVOKExchangeSearchByClass)
CZAVOKExchangeAdminGroupsGet::CZAVOKExchangeAdminGroupsGet(DWORD classId) : CZAVOKExchangeSearchByClass(classId) {
  m_objectClass = u"msExchAdminGroup";
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKExchangeAdminGroups));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeServersGet, CZAVOKExchangeSearchByClass)
CZAVOKExchangeServersGet::CZAVOKExchangeServersGet(DWORD classId) : CZAVOKExchangeSearchByClass(classId) {
  m_objectClass = u"msExchServer";
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKExchangeServers));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeStorageGroupsGet, CZAVOKExchangeSearchByClass)
CZAVOKExchangeStorageGroupsGet::CZAVOKExchangeStorageGroupsGet(DWORD classId) : CZAVOKExchangeSearchByClass(classId) {
  m_objectClass = u"msExchStorageGroup";
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKExchangeStorageGroups));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeMailboxStoresGet, CZAVOKExchangeSearchByClass)
CZAVOKExchangeMailboxStoresGet::CZAVOKExchangeMailboxStoresGet(DWORD classId) : CZAVOKExchangeSearchByClass(classId) {
  // Private stores hold the mailboxes. Public folder stores have another object class in the
  // Exchange schema, so this search does not return them.
  m_objectClass = u"msExchPrivateMDB";
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKExchangeMailboxStores));
}

// --- The tree's getters ---------------------------------------------------------------------------

namespace {

// The input declared by the parent class's persisted name (the class
// itself while the registry does not know the name).
void ExDiscDeclareParentInput(CVOKAction& action, const char16_t* persistedName, const CRuntimeClass* parentClass) {
  // The name is looked up each time an action is constructed. Either way Execute checks the input
  // against the concrete class, so the declaration does not replace that check.
  const CRuntimeClass* declared = ClassRegistryFindClass(CString(persistedName));
  CVOKInputInfo::SetInputInfoClass(action.GetInputInfo(), declared != nullptr ? declared : parentClass);
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKExchangeRootOrganizationsGet, CVOKAction)
CZAVOKExchangeRootOrganizationsGet::CZAVOKExchangeRootOrganizationsGet(DWORD classId) : CVOKAction(classId) {
  ExDiscDeclareParentInput(*this, u"ExchangeRoot", RUNTIME_CLASS(CZIBVOKExchangeRoot));
}

BOOL CZAVOKExchangeRootOrganizationsGet::Execute(CVOKObject* input) {
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoot, input);
  if (root == nullptr) return ErrorFail();
  // The root serves as the source of the search and as the holder of the list to fill. A missing
  // list needs no check here, since ExDiscFillChild fails on null.
  return ExDiscFillChild(*this, *root, ExDiscChildList(*root, RUNTIME_CLASS(CZIBVOKExchangeOrganizations)),
                         RUNTIME_CLASS(CZAVOKExchangeOrganizationsGet));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeRootRoutingGroupsGet, CVOKAction)
CZAVOKExchangeRootRoutingGroupsGet::CZAVOKExchangeRootRoutingGroupsGet(DWORD classId) : CVOKAction(classId) {
  ExDiscDeclareParentInput(*this, u"ExchangeRoot", RUNTIME_CLASS(CZIBVOKExchangeRoot));
}

BOOL CZAVOKExchangeRootRoutingGroupsGet::Execute(CVOKObject* input) {
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoot, input);
  if (root == nullptr) return ErrorFail();
  // Unlike its siblings, this getter hands the list itself to an action as the input. That action
  // looks up the application-wide root and searches from there, so this block supplies just the
  // list.
  CZIBVOKADObjects* list = root->GetRoutingGroups();
  if (list == nullptr) return ErrorFail();
  const CVOKObjectLock fill(list);
  if (!fill.IsLocked()) return ErrorFail();
  if (list->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKExchangeRoutingGroupsGetAll)), list, nullptr,
                        nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeOrganizationAdminGroupsGet, CVOKAction)
CZAVOKExchangeOrganizationAdminGroupsGet::CZAVOKExchangeOrganizationAdminGroupsGet(DWORD classId)
    : CVOKAction(classId) {
  ExDiscDeclareParentInput(*this, u"ExchangeOrganization", RUNTIME_CLASS(CZIBVOKExchangeOrganization));
}

BOOL CZAVOKExchangeOrganizationAdminGroupsGet::Execute(CVOKObject* input) {
  auto* parent = DYNAMIC_DOWNCAST(CZIBVOKExchangeOrganization, input);
  if (parent == nullptr) return ErrorFail();
  // The organisation is where the search starts, so the list gets the administrative groups below
  // this organisation and not those of another one. CZAVOKExchangeAdminGroupsGetAll runs the same
  // search from the Exchange root for the complete set.
  return ExDiscFillChild(*this, *parent, ExDiscChildList(*parent, RUNTIME_CLASS(CZIBVOKExchangeAdminGroups)),
                         RUNTIME_CLASS(CZAVOKExchangeAdminGroupsGet));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeAdminGroupServersGet, CVOKAction)
CZAVOKExchangeAdminGroupServersGet::CZAVOKExchangeAdminGroupServersGet(DWORD classId) : CVOKAction(classId) {
  ExDiscDeclareParentInput(*this, u"ExchangeAdminGroup", RUNTIME_CLASS(CZIBVOKExchangeAdminGroup));
}

BOOL CZAVOKExchangeAdminGroupServersGet::Execute(CVOKObject* input) {
  auto* parent = DYNAMIC_DOWNCAST(CZIBVOKExchangeAdminGroup, input);
  if (parent == nullptr) return ErrorFail();
  // Starting from the administrative group limits the result to the servers below it. The levels
  // further down work the same way: each parent is the search root for its own child list.
  return ExDiscFillChild(*this, *parent, ExDiscChildList(*parent, RUNTIME_CLASS(CZIBVOKExchangeServers)),
                         RUNTIME_CLASS(CZAVOKExchangeServersGet));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeServerStorageGroupsGet, CVOKAction)
CZAVOKExchangeServerStorageGroupsGet::CZAVOKExchangeServerStorageGroupsGet(DWORD classId) : CVOKAction(classId) {
  ExDiscDeclareParentInput(*this, u"ExchangeServer", RUNTIME_CLASS(CZIBVOKExchangeServer));
}

BOOL CZAVOKExchangeServerStorageGroupsGet::Execute(CVOKObject* input) {
  auto* parent = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, input);
  if (parent == nullptr) return ErrorFail();
  // Storage groups are filled for one server at a time, when its list is asked for. The stores
  // inside them are not read here; each storage group has its own getter for that.
  return ExDiscFillChild(*this, *parent, ExDiscChildList(*parent, RUNTIME_CLASS(CZIBVOKExchangeStorageGroups)),
                         RUNTIME_CLASS(CZAVOKExchangeStorageGroupsGet));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeStorageGroupMailboxStoresGet, CVOKAction)
CZAVOKExchangeStorageGroupMailboxStoresGet::CZAVOKExchangeStorageGroupMailboxStoresGet(DWORD classId)
    : CVOKAction(classId) {
  ExDiscDeclareParentInput(*this, u"ExchangeStorageGroup", RUNTIME_CLASS(CZIBVOKExchangeStorageGroup));
}

BOOL CZAVOKExchangeStorageGroupMailboxStoresGet::Execute(CVOKObject* input) {
  auto* parent = DYNAMIC_DOWNCAST(CZIBVOKExchangeStorageGroup, input);
  if (parent == nullptr) return ErrorFail();
  // This fills the stores of one storage group. The mailboxes of a store are not part of this
  // search and come from CZAVOKExchangeMailboxStoreMailboxesGet.
  return ExDiscFillChild(*this, *parent, ExDiscChildList(*parent, RUNTIME_CLASS(CZIBVOKExchangeMailboxStores)),
                         RUNTIME_CLASS(CZAVOKExchangeMailboxStoresGet));
}

// --- The whole organisation's lists --------------------------------------------------------------------

namespace {

// Fills the list (input, of the class) with every object of its kind under
// the Exchange root through the search action of the class.
BOOL ExDiscGetAll(CVOKAction& action, CVOKObject* input, const CRuntimeClass* listClass,
                  const CRuntimeClass* searchClass) {
  // The class check must come before the unchecked cast below. It also rejects a list of another
  // kind, which would otherwise be filled with items of the wrong object class.
  if (input == nullptr || !input->IsKindOf(listClass)) return action.ErrorFail();
  auto* list = static_cast<CVOKInfoBlock*>(input);
  const CVOKObjectLock fill(list);
  if (!fill.IsLocked()) return action.ErrorFail();
  if (list->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  // The root is looked up only after the list proved to be empty, so a filled list is answered
  // without a lookup. On null the helper has already put the error on the action, hence the plain
  // FALSE.
  CZIBVOKExchangeRoot* root = ExDiscExchangeRoot(action);
  if (root == nullptr) return FALSE;
  // A search class means a getter with a fixed object class, run as a temporary action. Null
  // stands for the routing groups, which have no such getter and use the general search with the
  // class set by hand.
  if (searchClass != nullptr) {
    if (!VOKRunTempAction(action, CVOKPtrRuntimeClass(searchClass), root, list, nullptr))
      return action.ErrorPropagate();
    return TRUE;
  }
  CZAVOKExchangeSearchByClass search;
  search.SetParentLink(&action);
  search.SetObjectClassSearched(CString(u"msExchRoutingGroup"));
  const BOOL ran = search.RunWithSourceAndDestination(root, list);
  // The link is taken off on success and on failure alike, before the local search goes out of
  // scope. The errors lie on the search and not on the action, so they are carried over from it
  // afterwards.
  search.SetParentLink(nullptr);
  if (!ran) return action.ErrorFailFrom(&search);
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKExchangeAdminGroupsGetAll, CVOKAction)
CZAVOKExchangeAdminGroupsGetAll::CZAVOKExchangeAdminGroupsGetAll(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeAdminGroups));
}

BOOL CZAVOKExchangeAdminGroupsGetAll::Execute(CVOKObject* input) {
  // A list filled here may stand outside the tree. It holds the administrative groups of all
  // organisations below the Exchange root, with no division by organisation.
  return ExDiscGetAll(*this, input, RUNTIME_CLASS(CZIBVOKExchangeAdminGroups),
                      RUNTIME_CLASS(CZAVOKExchangeAdminGroupsGet));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeMailboxStoresGetAll, CVOKAction)
CZAVOKExchangeMailboxStoresGetAll::CZAVOKExchangeMailboxStoresGetAll(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeMailboxStores));
}

BOOL CZAVOKExchangeMailboxStoresGetAll::Execute(CVOKObject* input) {
  return ExDiscGetAll(*this, input, RUNTIME_CLASS(CZIBVOKExchangeMailboxStores),
                      RUNTIME_CLASS(CZAVOKExchangeMailboxStoresGet));
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeRoutingGroupsGetAll, CVOKAction)
CZAVOKExchangeRoutingGroupsGetAll::CZAVOKExchangeRoutingGroupsGetAll(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeRoutingGroups));
}

BOOL CZAVOKExchangeRoutingGroupsGetAll::Execute(CVOKObject* input) {
  // The null search class selects the general search for routing groups in ExDiscGetAll.
  return ExDiscGetAll(*this, input, RUNTIME_CLASS(CZIBVOKExchangeRoutingGroups), nullptr);
}

// --- A server's groups --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKExchangeServerAdminGroupGet, CVOKAction)
CZAVOKExchangeServerAdminGroupGet::CZAVOKExchangeServerAdminGroupGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeServer),
                                                  RUNTIME_CLASS(CZIBVOKExchangeAdminGroup));
}

BOOL CZAVOKExchangeServerAdminGroupGet::Execute(CVOKObject* input) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, input, source, destination)) return ErrorPropagate();
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, source);
  auto* group = DYNAMIC_DOWNCAST(CZIBVOKExchangeAdminGroup, destination);
  if (server == nullptr || group == nullptr) return ErrorFail();
  // The GUID marks a group that is already filled. A DN alone is not enough, which is why the
  // failure paths below also clear the DN they have set.
  if (!group->GetObjectGUID().IsEmpty()) return TRUE;

  CString dn;
  // Without a GUID the DN held by the block is the only key to the server. With a GUID the current
  // DN is read from the directory instead, because a GUID stays the same when an object is renamed
  // or moved and a stored DN does not.
  if (server->GetObjectGUID().IsEmpty()) {
    dn = server->GetDN().GetCString();
    if (dn.IsEmpty()) return ErrorFail();
  } else {
    // The probe is given the GUID and the display name but no DN, so the read cannot rest on the
    // DN the server block holds. It also keeps the value read off the caller's server block.
    CZIBVOKExchangeServer probe;
    probe.SetParentLink(this);
    probe.GetObjectGUID().Copy(server->GetObjectGUID());
    probe.GetDisplayNameItem() = server->GetDisplayNameItem().GetCString();
    CVOKPtrAutoDeleteObject value;
    if (!probe.ReadLDAPValue(CString(u"distinguishedName"), value)) return ErrorFailFrom(&probe);
    const std::vector<CString> texts = ExDiscTexts(value.GetPtr());
    if (texts.empty()) return ErrorFailNullObject();
    dn = texts.front();
  }
  // The administrative group is found from the name alone, two levels up. For
  // "CN=SRV1,CN=Servers,CN=First Group,CN=Administrative Groups,..." the first step drops the
  // server, the second drops the "Servers" container, and "CN=First Group,..." remains.
  const CString above = ADDNAncestor(dn, 2);
  if (above.IsEmpty()) return ErrorFail();
  // The DN has to be set before the read, as it is what identifies the group to the directory.
  // Reading the GUID also proves that the computed name belongs to an existing object.
  group->SetDN(above);
  CVOKPtrAutoDeleteObject guid;
  if (!group->ReadLDAPValue(CString(u"objectGUID"), guid)) {
    group->GetDN().Clear();
    return ErrorFailFrom(group);
  }
  // The value is used only if the group has no GUID after the read. If it is still empty then, the
  // DN is cleared and the action fails, so no group is left with a name but no identity.
  if (group->GetObjectGUID().IsEmpty() && guid.GetPtr() != nullptr) group->GetObjectGUID().SetFrom(guid.GetPtr());
  if (group->GetObjectGUID().IsEmpty()) {
    group->GetDN().Clear();
    return ErrorFail();
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeServerRoutingGroupGet, CVOKAction)
CZAVOKExchangeServerRoutingGroupGet::CZAVOKExchangeServerRoutingGroupGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeServer),
                                                  RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup));
}

BOOL CZAVOKExchangeServerRoutingGroupGet::Execute(CVOKObject* input) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, input, source, destination)) return ErrorPropagate();
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, source);
  auto* group = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup, destination);
  if (server == nullptr || group == nullptr) return ErrorFail();
  // Here a DN is enough to count as filled, whereas the administrative group is judged by its GUID
  // alone.
  if (!group->GetObjectGUID().IsEmpty() || group->GetDN().GetLength() != 0) return TRUE;

  CString dn = server->GetDN().GetCString();
  // The directory is asked for the name only when the block has none. The text is compared with
  // the members below, so it must be a full distinguished name.
  if (dn.IsEmpty()) {
    CVOKPtrAutoDeleteObject value;
    if (!server->GetComputedValue(CString(u"LDAP=distinguishedName"), value)) return ErrorFailFrom(server);
    const std::vector<CString> texts = ExDiscTexts(value.GetPtr());
    if (texts.empty()) return ErrorFailNullObject();
    dn = texts.front();
  }
  // A server's DN does not show its routing group, so the groups have to be gone through. They are
  // read into a local list, which starts empty and is thus filled anew on each call; the tree's
  // own list is not used.
  CZIBVOKExchangeRoutingGroups groups;
  groups.SetParentLink(server->GetParent() != nullptr ? server->GetParent() : static_cast<CVOKInfoBlock*>(this));
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKExchangeRoutingGroupsGetAll)), &groups, nullptr,
                        nullptr)) {
    return ErrorPropagate();
  }
  for (INT i = 0; i < groups.GetSubBlockCount(); ++i) {
    auto* candidate = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup, groups.GetSubBlockAt(i));
    if (candidate == nullptr) continue;
    CVOKPtrAutoDeleteObject members;
    // The back-link attribute holds the DNs of the servers that belong to the group. A failed read
    // ends the action: passing over the group could end in the report that the server has no
    // routing group although it has one.
    if (!candidate->GetComputedValue(CString(u"LDAP=msExchRoutingGroupMembersBL"), members)) {
      return ErrorFailFrom(candidate);
    }
    for (const CString& member : ExDiscTexts(members.GetPtr())) {
      // Distinguished names are not case-sensitive, so the texts are compared without regard to
      // case.
      if (!IsEqualTextNoCase(member, dn)) continue;
      // The match is copied into the caller's block because the candidate goes away with the local
      // list. The first match ends the loop: with three groups and the server in the second, the
      // third is not asked.
      if (!group->CopyFrom(candidate, TRUE, TRUE)) return ErrorFailFrom(group);
      return TRUE;
    }
  }
  // A server that no group lists is reported as an error of its own kind, so a caller can tell it
  // from a failed read. The destination has not been changed.
  return ErrorFailContext(VOK_ERROR_EXCHANGE_NO_ROUTING_GROUP);
}

// --- A store's mailboxes -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKExchangeMailboxStoreMailboxesGet, CVOKAction)
CZAVOKExchangeMailboxStoreMailboxesGet::CZAVOKExchangeMailboxStoreMailboxesGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeMailboxStore));
}

BOOL CZAVOKExchangeMailboxStoreMailboxesGet::Execute(CVOKObject* input) {
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, input);
  if (store == nullptr || store->GetMailboxes() == nullptr) return ErrorFail();
  const CVOKObjectLock fill(store->GetMailboxes());
  if (!fill.IsLocked()) return ErrorFail();
  // The list holds records and not blocks, so its count is the sign that it is filled. A store
  // without mailboxes is enumerated again on the next call.
  if (store->GetMailboxes()->GetCount() > 0) return TRUE;
  // The settings that apply: the global directory options above the action.
  const INT errorsBefore = GetErrorCount();
  // The error count taken before this call shows whose errors are on the action. They are cleared
  // only when there were none before, so an earlier error is not lost along with the finder's own.
  CZIBVOKADOptionsGlobal* options = GetADOptionsGlobal(this);
  // Without settings the back-links are used; the finder's complaint is no failure.
  if (options == nullptr && errorsBefore == 0) ClearErrors();
  // The value 1 selects the search. Any other value, and missing settings too, leads to the
  // back-links.
  if (options != nullptr && options->GetMailboxEnumType().GetValue() == 1) return EnumerateBySearch(*store);
  return EnumerateByBackLinks(*store);
}

BOOL CZAVOKExchangeMailboxStoreMailboxesGet::EnumerateBySearch(CZIBVOKExchangeMailboxStore& store) {
  CVOKString dn;
  if (!store.ReadNamedValue(CString(u"distinguishedName"), &dn)) return ErrorFailFrom(&store);
  // The DN becomes the value that "homeMDB" is compared with, so without it the search could not
  // be tied to this store.
  if (dn.IsEmpty()) return ErrorFail();
  // This search starts at the directory root and not at the Exchange root: users live in the
  // domains, while the Exchange tree lies in the configuration naming context.
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKADRoot, VOKFindByLookup(this, CVOKLookup(CString(kADRootLookup)), FALSE));
  if (root == nullptr) return ErrorFail();
  CZIBVOKADSearchParms parms;
  parms.SetParentLink(this);
  if (parms.AddRoot(root) == nullptr) return ErrorFailFrom(&parms);
  parms.SetIncludeSubcontainers(TRUE);
  const CVOKStringLiteral user(CString(u"user"));
  const CVOKStringLiteral home(dn.GetCString());
  if (parms.AddCriterion(u"objectClass", &user) == nullptr || parms.AddCriterion(u"homeMDB", &home) == nullptr) {
    return ErrorFailFrom(&parms);
  }
  // The records go straight into the store's list, which Execute has locked and found empty.
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADSearch)), &parms, store.GetMailboxes(),
                        nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}

BOOL CZAVOKExchangeMailboxStoreMailboxesGet::EnumerateByBackLinks(CZIBVOKExchangeMailboxStore& store) {
  CZIBVOKExchangeMailboxesAssociated& list = *store.GetMailboxes();
  CVOKPtrAutoDeleteObject links;
  // The attribute is the reverse of "homeMDB": the directory keeps in it the DNs of the objects
  // that name this store as their home. One read gives the candidates, and each is then looked up
  // by its DN.
  if (!store.GetComputedValue(CString(u"LDAP=homeMDBBL"), links)) return ErrorFailFrom(&store);
  CVOKString legacy;
  // The legacy name belongs to the store and is the same for its mailboxes, so it is read once
  // before the loop and written into each record that is kept.
  if (!store.ReadNamedValue(CString(u"LDAP=legacyExchangeDN"), &legacy)) return ErrorFailFrom(&store);
  const std::vector<CString> backLinks = ExDiscTexts(links.GetPtr());
  // The list gets one record per link first, so that link and record share an index. Links that
  // prove to be no mailbox user have their record removed again.
  if (!list.SetSize(static_cast<INT>(backLinks.size()))) return ErrorFailFrom(&list);
  // Enumerated from any thread (a lookup filling a shared list), as a search.
  const CVOKThreadInfoScope thread;
  // The loop runs from the end because removing a record moves the later ones down. With four
  // links, dropping index 2 moves record 3, which is already done, to 2; indexes 1 and 0 still
  // match their links.
  for (INT index = static_cast<INT>(backLinks.size()) - 1; index >= 0; --index) {
    // A stopped enumeration keeps nothing: a part of the list would count
    // as the whole.
    if (CheckPauseAndStop()) {
      list.SetSize(0);
      return ErrorFailCancelled();
    }
    const CString& link = backLinks[static_cast<size_t>(index)];
    // An empty link fails the whole enumeration and empties the list, unlike an object that cannot
    // be read, which just loses its record.
    if (link.IsEmpty()) {
      list.SetSize(0);
      return ErrorFailNullObject();
    }
    CZIBVOKExchangeMailboxAssociated* record = list.GetMailboxEntry(index);
    if (record == nullptr) {
      list.SetSize(0);
      return ErrorFail();
    }
    CZIBVOKADObject object;
    object.SetParentLink(this);
    object.SetDN(link);
    record->m_dn = link;
    CVOKPtrAutoDeleteObject value;
    // From here on a failed read means that the link is dropped. No error is passed to the action,
    // so one unreadable object does not cost the store its other mailboxes.
    BOOL keep = object.GetComputedValue(CString(u"LDAP=objectClass"), value);
    if (keep) {
      const std::vector<CString> classes = ExDiscTexts(value.GetPtr());
      // The directory lists object classes from the general to the specific, and the last one
      // decides. "top, person, organizationalPerson, user" is kept; the same list with "computer"
      // at the end is dropped, although it contains "user".
      keep = !classes.empty() && IsEqualTextNoCase(classes.back(), CString(u"user"));
    }
    if (keep) {
      // The holder still has the object classes in it and is emptied before it is used for the
      // GUID.
      value.Clear();
      keep = object.GetComputedValue(CString(u"LDAP=objectGUID"), value) && value.GetPtr() != nullptr;
      if (keep) {
        record->m_guid.SetFrom(value.GetPtr());
        // A record without a GUID could not be identified later, so an empty one is dropped like a
        // failed read.
        keep = !record->m_guid.IsEmpty();
      }
    }
    if (!keep) {
      list.RemoveAssociated(record);
      continue;
    }
    CVOKString display;
    if (!object.ReadNamedValue(CString(u"DisplayName"), &display)) display.Clear();
    // A missing display name is no reason to drop a mailbox. The first value of the DN stands in,
    // with its escapes removed: "CN=Sales\, North,OU=Staff,..." gives "Sales, North".
    if (display.IsEmpty()) display = ADDNFirstValueUnescaped(link);
    record->m_displayName = display.GetCString();
    // The check above accepts "user" in any case, and the record gets the one fixed spelling.
    record->m_class = u"user";
    record->m_homeMDBLegacy = legacy.GetCString();
  }
  // Success does not mean that there are records: if each link was dropped, the list is empty and
  // the result is still TRUE.
  return TRUE;
}
