// The mailbox conditions and exceptions against the directory: specific
// mailboxes, mailboxes homed on selected servers, storage groups or stores, and
// mailboxes under selected directory objects. Each works on one mailbox, as
// part of a directory search, or as the list of the mailboxes it selects
// (fetched again on every call). The selections are copied once into the
// condition's temporary area ("TempExchangeServers" and the others), never
// saved there. A mailbox without a home store is under no selected object.
#include "directory/conditions/exchange_mailbox_conditions.h"

#include "core/strings/literal.h"
#include "directory/accounts/ad_settings.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/exchange/exchange_discovery.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_object.h"
#include "directory/search/search_parms.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"

namespace {

// The mailbox under test; null with 16000115 on the condition for any
// other object.
CZIBVOKExchangeMailbox* MailboxOf(CVOKCondition& condition, CVOKObject* object) {
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, object);
  if (mailbox == nullptr) condition.ErrorFail();
  return mailbox;
}

// A text value of a block; FALSE with the block's errors on the condition.
BOOL ReadTextOf(CVOKCondition& condition, CVOKInfoBlock& block, const char16_t* name, CString& out) {
  CVOKString value;
  // A failed read returns before out is touched. The value is read into a local string first, so
  // callers see either their old text or the new trimmed one.
  if (!block.ReadNamedValue(CString(name), &value)) return condition.ErrorFailFrom(&block);
  out = value.GetCString();
  // Trimming makes a value of blanks alone count as empty, which both ReadRequiredText and the
  // fallback in EvaluateServer test for.
  out.Trim();
  return TRUE;
}

// A value that must not be empty: 16000128 when it is.
BOOL ReadRequiredText(CVOKCondition& condition, CVOKInfoBlock& block, const char16_t* name, CString& out) {
  if (!ReadTextOf(condition, block, name, out)) return FALSE;
  if (out.IsEmpty()) return condition.ErrorFailNullObject();
  return TRUE;
}

// A mailbox's server value (a legacy Exchange name, of the server or of a
// store on it) belongs to the server of the legacy name when it is that
// name or continues it after a "/"; a server whose name begins another's
// ("SRV" and "SRV2") is not the other.
bool OnServer(const CString& value, const CString& server) {
  // The length test comes first because the prefix comparison and the index below need a value at
  // least as long as the server's name.
  if (value.GetLength() < server.GetLength()) return false;
  if (!IsEqualTextNoCase(value.Left(server.GetLength()), server)) return false;
  // For the server "/o=Org/cn=SRV" (13 characters), the value "/o=Org/cn=SRV/cn=DB" has "/" at
  // index 13 and matches, while "/o=Org/cn=SRV2" has "2" there and does not. Equal lengths are
  // accepted first, so the index is read only when a character follows the name.
  return value.GetLength() == server.GetLength() || value[server.GetLength()] == u'/';
}

// The cache of the selection: filled once from the selection's records, one
// block of the class per record.
CVOKInfoBlock* CachedSelection(CVOKMailboxListCondition& condition, const char16_t* cacheName,
                               const CRuntimeClass* blockClass) {
  CVOKInfoBlock* cache = condition.GetTempSubBlock(CString(cacheName), nullptr);
  if (cache == nullptr) {
    condition.ErrorFail();
    return nullptr;
  }
  // Having any block is the only sign that the cache is filled, so a later change of the selection
  // is not seen until the temporary area is emptied. An empty selection leaves no such sign: the
  // loop below runs again on each call and an empty but non-null cache is returned, which callers
  // must tell apart from the null of a failure.
  if (cache->GetSubBlockCount() > 0) return cache;
  CVOKInfoBlocksAssociated& selected = condition.GetSelected();
  for (INT i = 0; i < selected.GetCount(); ++i) {
    CVOKInfoBlockAssociated* record = selected.GetAt(i);
    CVOKInfoBlock* block = cache->CreateSubBlock(blockClass, 0, CString(), -1);
    if (record == nullptr || block == nullptr || !record->SetFromInfoBlockGuarded(block)) {
      // A partly filled cache must not stay behind: the next call would find blocks in it and take
      // them for the whole selection.
      cache->RemoveAllSubBlocks();
      condition.ErrorFailFrom(&selected);
      return nullptr;
    }
  }
  return cache;
}

// The selected blocks of a storage-group or store condition; null with
// 16000115 (or the selection's errors) when there are none.
CVOKInfoBlock* SelectedBlocks(CVOKMailboxListCondition& condition, const char16_t* cacheName,
                              const CRuntimeClass* blockClass) {
  CVOKInfoBlock* cache = CachedSelection(condition, cacheName, blockClass);
  // A null cache already has its error from CachedSelection, so only the empty one is reported
  // here. Callers can therefore return FALSE on null without adding an error.
  if (cache != nullptr && cache->GetSubBlockCount() == 0) {
    condition.ErrorFail();
    return nullptr;
  }
  return cache;
}

// The child list of a node of the organisation, reached by its class name
// so that its recorded getter fills it; null with the node's errors.
template <class TList>
TList* ChildList(CVOKCondition& condition, CVOKInfoBlock& node, const char16_t* listName) {
  // The lookup starts at the node itself rather than at the condition, so the list found belongs
  // to this one server or storage group.
  CVOKObject* found = VOKFindByLookup(&node, CVOKLookup(CString(listName)), TRUE);
  auto* list = DYNAMIC_DOWNCAST(TList, found);
  if (list == nullptr) condition.ErrorFailFrom(&node);
  return list;
}

// Whether a selected block's distinguished name is the mailbox's home
// store (ignoring case).
BOOL IsHomeStore(CVOKCondition& condition, CVOKInfoBlock& store, const CString& homeMDB, BOOL& found) {
  CString dn;
  if (!ReadRequiredText(condition, store, u"distinguishedName", dn)) return FALSE;
  // found is written only when the name could be read, so callers set it to FALSE beforehand and
  // look at it only after a TRUE return.
  found = IsEqualTextNoCase(dn, homeMDB);
  return TRUE;
}

// The stores of a storage group, through its list.
CZIBVOKExchangeMailboxStores* StoresOf(CVOKCondition& condition, CZIBVOKExchangeStorageGroup& group) {
  // Testing a mailbox and listing mailboxes both reach the stores of a group through this one
  // call, so the two work from the same stores.
  return ChildList<CZIBVOKExchangeMailboxStores>(condition, group, u"ExchangeMailboxStores");
}

// The mailboxes of a store, fetched again and appended to the list.
BOOL AppendStoreMailboxes(CVOKCondition& condition, CZIBVOKExchangeMailboxStore& store,
                          CVOKInfoBlocksAssociated& list) {
  CZIBVOKExchangeMailboxesAssociated* mailboxes = store.GetMailboxes();
  if (mailboxes == nullptr) return condition.ErrorFail();
  // The store may be a block cached in the condition's temporary area and so live across calls.
  // Its list is emptied first, because records left from an earlier fetch would otherwise be
  // passed on to the caller's list again.
  mailboxes->GetRecords().Clear();
  // The action gets the store as its source and no destination. Its result is picked up from the
  // store's own mailbox list, which is why that list is fetched and emptied before the run and
  // read after it.
  if (!VOKRunTempAction(condition, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKExchangeMailboxStoreMailboxesGet)), &store,
                        nullptr, nullptr)) {
    return FALSE;
  }
  if (!list.AppendFrom(mailboxes, nullptr)) return condition.ErrorFailFrom(&list);
  return TRUE;
}

// The step shared by ListServer and ListStorageGroup: it goes through the stores of one group and
// adds the mailboxes of each to the caller's list. A child that is not a mailbox store is passed
// over, but a store whose mailboxes cannot be fetched ends the walk with a failure.
BOOL AppendGroupMailboxes(CVOKCondition& condition, CZIBVOKExchangeStorageGroup& group,
                          CVOKInfoBlocksAssociated& list) {
  CZIBVOKExchangeMailboxStores* stores = StoresOf(condition, group);
  if (stores == nullptr) return FALSE;
  for (INT i = 0; i < stores->GetSubBlockCount(); ++i) {
    auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, stores->GetSubBlockAt(i));
    if (store != nullptr && !AppendStoreMailboxes(condition, *store, list)) return FALSE;
  }
  return TRUE;
}

// --- Specific mailboxes ---------------------------------------------------------------------

BOOL PrepareSelected(CVOKMailboxListCondition& condition) {
  // Completes the selection in place: a record without a GUID gets the objectGUID read from the
  // directory through its distinguished name. This has to happen before EvaluateSpecific can match
  // such a record, since that method compares GUIDs alone. ListSpecific calls it itself; for other
  // callers it is offered as the prepareSelectedMailboxes hook. The first record that cannot be
  // resolved ends the run, and those resolved before it keep their GUIDs.
  CVOKInfoBlocksAssociated& selected = condition.GetSelected();
  for (INT i = 0; i < selected.GetCount(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, selected.GetAt(i));
    if (record == nullptr) return condition.ErrorFail();
    // A record that already has its GUID costs no directory read, so calling this repeatedly is
    // cheap.
    if (!record->m_guid.IsEmpty()) continue;
    // A temporary object that knows nothing but its distinguished name is enough for the read; the
    // selection's record itself is no directory object and holds only the name and the GUID used
    // here.
    CZIBVOKADObject object;
    object.SetDN(record->m_dn.GetCString());
    CVOKGUID guid;
    if (!object.ReadNamedValue(CString(u"LDAP=objectGUID"), &guid)) return condition.ErrorFailFrom(&object);
    record->m_guid.SetFrom(&guid);
  }
  return TRUE;
}

// Compares by objectGUID and not by name, so a mailbox that was renamed or moved in the directory
// still matches its record. A mailbox without a GUID is an error rather than a plain mismatch,
// because nothing could be said about it.
BOOL EvaluateSpecific(CVOKMailboxListCondition& condition, CVOKObject* object, BOOL& result) {
  CZIBVOKExchangeMailbox* mailbox = MailboxOf(condition, object);
  if (mailbox == nullptr) return FALSE;
  const CVOKGUID& guid = mailbox->GetObjectGUID();
  if (guid.IsEmpty()) return condition.ErrorFail();
  result = FALSE;
  CVOKInfoBlocksAssociated& selected = condition.GetSelected();
  for (INT i = 0; i < selected.GetCount() && !result; ++i) {
    const auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, selected.GetAt(i));
    // Records that PrepareSelected has not completed are skipped here without an error and without
    // a directory read, so they match no mailbox.
    if (record != nullptr && !record->m_guid.IsEmpty() && record->m_guid.IsEqual(guid)) result = TRUE;
  }
  return TRUE;
}

// Selected records are completed first, so that each copy in the target carries a GUID. The
// target's old records are then replaced, unlike in the other list methods, which add to what the
// list holds.
BOOL ListSpecific(CVOKMailboxListCondition& condition, CVOKObject* target) {
  if (!PrepareSelected(condition)) return FALSE;
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxesAssociated, target);
  if (list == nullptr) return condition.ErrorFail();
  // The selection's records are directory records: each is copied as the
  // directory part of a mailbox record.
  list->GetRecords().Clear();
  CVOKInfoBlocksAssociated& selected = condition.GetSelected();
  for (INT i = 0; i < selected.GetCount(); ++i) {
    const auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, selected.GetAt(i));
    auto* copy = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, list->AddNewAssociated());
    // The qualified call picks the directory record's own SetFrom and bypasses any override in the
    // mailbox record, because the source has only the directory part to give.
    if (record == nullptr || copy == nullptr || !copy->CZIBVOKADObjectAssociated::SetFrom(record)) {
      // The target ends up with the whole selection or with nothing; a caller never sees the first
      // few records of a failed copy.
      list->GetRecords().Clear();
      return condition.ErrorFailFrom(list);
    }
  }
  return TRUE;
}

// --- Servers --------------------------------------------------------------------------------

BOOL EvaluateServer(CVOKMailboxListCondition& condition, CVOKObject* object, BOOL& result) {
  CZIBVOKExchangeMailbox* mailbox = MailboxOf(condition, object);
  if (mailbox == nullptr) return FALSE;
  result = FALSE;
  CString home = mailbox->GetHomeMDBLegacy().GetCString();
  home.Trim();
  // The legacy home store name is preferred, and the directory is asked for the home server only
  // when that name is blank. OnServer accepts both forms, since a store's legacy name continues
  // that of its server after a "/".
  if (home.IsEmpty() && !ReadTextOf(condition, *mailbox, u"LDAP=msExchHomeServerName", home)) return FALSE;
  // With neither value the mailbox is on no server, and the answer is a successful FALSE. This
  // comes before the selection is fetched, so a missing selection is reported only for mailboxes
  // that have a home.
  if (home.IsEmpty()) return TRUE;
  CVOKInfoBlock* servers = ExchangeMailboxSelectedServers(condition);
  // ExchangeMailboxSelectedServers can return null without setting an error, and can return an
  // empty cache, so both cases are turned into an error here.
  if (servers == nullptr || servers->GetSubBlockCount() == 0) return condition.ErrorFail();
  for (INT i = 0; i < servers->GetSubBlockCount(); ++i) {
    auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, servers->GetSubBlockAt(i));
    if (server == nullptr) return condition.ErrorFail();
    CString legacy;
    if (!ReadRequiredText(condition, *server, u"LDAP=legacyExchangeDN", legacy)) return FALSE;
    if (OnServer(home, legacy)) {
      result = TRUE;
      return TRUE;
    }
  }
  return TRUE;
}

// Descends from each selected server through its storage groups and their stores to the mailboxes.
// The target list is not cleared on the way: each store's mailboxes are appended to what is
// already there.
BOOL ListServer(CVOKMailboxListCondition& condition, CVOKInfoBlocksAssociated& list) {
  CVOKInfoBlock* servers = ExchangeMailboxSelectedServers(condition);
  if (servers == nullptr || servers->GetSubBlockCount() == 0) return condition.ErrorFail();
  for (INT i = 0; i < servers->GetSubBlockCount(); ++i) {
    auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, servers->GetSubBlockAt(i));
    if (server == nullptr) return condition.ErrorFail();
    auto* groups = ChildList<CZIBVOKExchangeStorageGroups>(condition, *server, u"ExchangeStorageGroups");
    if (groups == nullptr) return FALSE;
    for (INT j = 0; j < groups->GetSubBlockCount(); ++j) {
      auto* group = DYNAMIC_DOWNCAST(CZIBVOKExchangeStorageGroup, groups->GetSubBlockAt(j));
      // Children that are not storage groups are ignored, whereas a wrong class among the selected
      // servers above is an error.
      if (group != nullptr && !AppendGroupMailboxes(condition, *group, list)) return FALSE;
    }
  }
  return TRUE;
}

// --- Storage groups and stores -------------------------------------------------------------

// The mailbox's home store; empty when it has none. A failed read is
// 16000115.
BOOL HomeMDBOf(CVOKCondition& condition, CVOKObject* object, CString& homeMDB) {
  CZIBVOKExchangeMailbox* mailbox = MailboxOf(condition, object);
  if (mailbox == nullptr) return FALSE;
  CVOKString value;
  if (!mailbox->ReadNamedValue(CString(u"LDAP=homeMDB"), &value)) return condition.ErrorFail();
  homeMDB = value.GetCString();
  homeMDB.Trim();
  return TRUE;
}

// The storage group is not read from the mailbox. Membership is worked out from the other side:
// the mailbox's homeMDB is compared with the distinguished name of each store in each selected
// group, and the first equal one ends the search. With groups G1 (stores A, B) and G2 (store C), a
// mailbox homed on C is compared with A, B and C, then matches.
BOOL EvaluateStorageGroup(CVOKMailboxListCondition& condition, CVOKObject* object, BOOL& result) {
  CString homeMDB;
  if (!HomeMDBOf(condition, object, homeMDB)) return FALSE;
  result = FALSE;
  if (homeMDB.IsEmpty()) return TRUE;
  CVOKInfoBlock* groups =
      SelectedBlocks(condition, u"TempExchangeStorageGroups", RUNTIME_CLASS(CZIBVOKExchangeStorageGroup));
  if (groups == nullptr) return FALSE;
  for (INT i = 0; i < groups->GetSubBlockCount(); ++i) {
    auto* group = DYNAMIC_DOWNCAST(CZIBVOKExchangeStorageGroup, groups->GetSubBlockAt(i));
    if (group == nullptr) return condition.ErrorFail();
    CZIBVOKExchangeMailboxStores* stores = StoresOf(condition, *group);
    if (stores == nullptr) return FALSE;
    for (INT j = 0; j < stores->GetSubBlockCount(); ++j) {
      auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, stores->GetSubBlockAt(j));
      if (store == nullptr) continue;
      BOOL found = FALSE;
      // A store without a readable distinguished name fails the whole test, since answering FALSE
      // could hide that it was the mailbox's home.
      if (!IsHomeStore(condition, *store, homeMDB, found)) return FALSE;
      if (found) {
        result = TRUE;
        return TRUE;
      }
    }
  }
  return TRUE;
}

// Goes through the same cached groups as EvaluateStorageGroup, so whichever of the two runs first
// fills the cache for both.
BOOL ListStorageGroup(CVOKMailboxListCondition& condition, CVOKInfoBlocksAssociated& list) {
  CVOKInfoBlock* groups =
      SelectedBlocks(condition, u"TempExchangeStorageGroups", RUNTIME_CLASS(CZIBVOKExchangeStorageGroup));
  if (groups == nullptr) return FALSE;
  for (INT i = 0; i < groups->GetSubBlockCount(); ++i) {
    auto* group = DYNAMIC_DOWNCAST(CZIBVOKExchangeStorageGroup, groups->GetSubBlockAt(i));
    if (group == nullptr) return condition.ErrorFail();
    if (!AppendGroupMailboxes(condition, *group, list)) return FALSE;
  }
  return TRUE;
}

// EvaluateStore, FoldStore and ListStore all take their stores from here, so the test, the search
// criterion and the list rest on one cached selection.
CVOKInfoBlock* SelectedStores(CVOKMailboxListCondition& condition) {
  return SelectedBlocks(condition, u"TempExchangeMailboxStores", RUNTIME_CLASS(CZIBVOKExchangeMailboxStore));
}

// Needs no walk through child lists as the storage group test does: the selected blocks are the
// stores themselves, and their names are compared with homeMDB directly.
BOOL EvaluateStore(CVOKMailboxListCondition& condition, CVOKObject* object, BOOL& result) {
  CString homeMDB;
  if (!HomeMDBOf(condition, object, homeMDB)) return FALSE;
  result = FALSE;
  if (homeMDB.IsEmpty()) return TRUE;
  CVOKInfoBlock* stores = SelectedStores(condition);
  if (stores == nullptr) return FALSE;
  for (INT i = 0; i < stores->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* store = stores->GetSubBlockAt(i);
    if (store == nullptr || !store->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore))) {
      return condition.ErrorFail();
    }
    BOOL found = FALSE;
    if (!IsHomeStore(condition, *store, homeMDB, found)) return FALSE;
    if (found) {
      result = TRUE;
      return TRUE;
    }
  }
  return TRUE;
}

// With the directory's mailboxes enumerated by search, one criterion of
// "homeMDB" pairs: any of the stores for a condition, none of them for an
// exception.
BOOL FoldStore(CVOKMailboxListCondition& condition, CVOKObject* search, BOOL* folded, BOOL* keepTesting) {
  // The defaults are set before anything can return, so an early TRUE below means "nothing was
  // added to the search, test each mailbox".
  if (folded != nullptr) *folded = FALSE;
  if (keepTesting != nullptr) *keepTesting = TRUE;
  CZIBVOKADOptionsGlobal* options = nullptr;
  // The global options are looked up only for a condition that stands below a directory server
  // block. Elsewhere options stays null and the condition is left unfolded, but below a server
  // missing options are a failure.
  if (condition.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer)) != nullptr) {
    options = GetADOptionsGlobal(&condition);
    if (options == nullptr) return FALSE;
  }
  // Folding happens for the enumeration type 1 alone. The search object is cast only after this
  // check, so with other types it may be of any class or null.
  if (options == nullptr || options->GetMailboxEnumType().GetValue() != 1) return TRUE;
  auto* parms = DYNAMIC_DOWNCAST(CZIBVOKADSearchParms, search);
  if (parms == nullptr) return condition.ErrorFail();
  CVOKInfoBlock* stores = SelectedStores(condition);
  if (stores == nullptr) return FALSE;
  const BOOL excluding = condition.IsInException();
  // The first argument joins the pairs with AND, the second negates them. For stores A and B a
  // condition asks for homeMDB = A or homeMDB = B, while an exception asks for not A and not B.
  // Negating without switching to AND would let through every mailbox, as none is homed on both.
  CZIBVOKADSearchParmProps* criterion = parms->NewCriterion(excluding, excluding);
  if (criterion == nullptr) return condition.ErrorFail();
  for (INT i = 0; i < stores->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* store = stores->GetSubBlockAt(i);
    if (store == nullptr || !store->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore))) {
      return condition.ErrorFail();
    }
    CString dn;
    if (!ReadRequiredText(condition, *store, u"distinguishedName", dn)) return FALSE;
    // A name from the directory is literal text, never a template.
    const CVOKStringLiteral value(dn);
    if (criterion->AddProp(CString(u"homeMDB"), &value) == nullptr) return condition.ErrorFail();
  }
  // The flags change only once every store has its pair in the criterion, so a failure part-way
  // never tells the caller that the per-mailbox test can be dropped.
  if (folded != nullptr) *folded = TRUE;
  if (keepTesting != nullptr) *keepTesting = FALSE;
  return TRUE;
}

// The shortest of the list walks: the selected stores are fetched one after another and appended
// in the order of the selection.
BOOL ListStore(CVOKMailboxListCondition& condition, CVOKInfoBlocksAssociated& list) {
  CVOKInfoBlock* stores = SelectedStores(condition);
  if (stores == nullptr) return FALSE;
  for (INT i = 0; i < stores->GetSubBlockCount(); ++i) {
    auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, stores->GetSubBlockAt(i));
    if (store == nullptr) return condition.ErrorFail();
    if (!AppendStoreMailboxes(condition, *store, list)) return FALSE;
  }
  return TRUE;
}

// --- The hooks ------------------------------------------------------------------------------

BOOL HookEvaluate(CVOKMailboxListCondition& condition, CVOKObject* object, BOOL& result) {
  // The condition classes share one hook, so the test is chosen by runtime class. IsKindOf also
  // accepts derived classes, so a new class derived from one of these takes its base's branch
  // unless it is checked earlier. A class that fits none is an error, not a mismatch.
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxSpecific))) {
    return EvaluateSpecific(condition, object, result);
  }
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeServer))) {
    return EvaluateServer(condition, object, result);
  }
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeStorageGroup))) {
    return EvaluateStorageGroup(condition, object, result);
  }
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore))) {
    return EvaluateStore(condition, object, result);
  }
  return condition.ErrorFail();
}

// Of the mailbox conditions only the store condition can be written into a search. The others
// succeed with "not folded, keep testing", which leaves the decision to HookEvaluate for each
// mailbox.
BOOL HookEvaluateValue(CVOKMailboxListCondition& condition, CVOKObject* search, BOOL* folded, BOOL* keepTesting) {
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore))) {
    return FoldStore(condition, search, folded, keepTesting);
  }
  if (folded != nullptr) *folded = FALSE;
  if (keepTesting != nullptr) *keepTesting = TRUE;
  return TRUE;
}

BOOL HookEvaluateAssociated(CVOKMailboxListCondition& condition, CVOKObject* target) {
  // The specific condition gets the target uncast because it needs the list class for mailbox
  // records; the others below accept any list of associated records.
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxSpecific))) return ListSpecific(condition, target);
  auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, target);
  if (list == nullptr) return condition.ErrorFail();
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeServer))) {
    return ListServer(condition, *list);
  }
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeStorageGroup))) {
    return ListStorageGroup(condition, *list);
  }
  if (condition.IsKindOf(RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore))) {
    return ListStore(condition, *list);
  }
  return condition.ErrorFail();
}

}  // namespace

IMPLEMENT_DYNCREATE(CZCVOKExchangeObjectIsChildOfExchangeObjects, CZCVOKADObjectIsChildOfADObjects)

CZCVOKExchangeObjectIsChildOfExchangeObjects::CZCVOKExchangeObjectIsChildOfExchangeObjects(DWORD classId)
    : CZCVOKADObjectIsChildOfADObjects(classId) {}

CZCVOKExchangeObjectIsChildOfExchangeObjects::CZCVOKExchangeObjectIsChildOfExchangeObjects(
    DWORD classId, const CVOKLookup& parentLookup)
    : CZCVOKADObjectIsChildOfADObjects(classId, parentLookup) {}

// A mailbox is placed by its home store and not by its own position in the directory: the store's
// name stands in for the object and is tested against the selected parents. Objects of other
// classes go to the inherited test unchanged.
BOOL CZCVOKExchangeObjectIsChildOfExchangeObjects::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  if (object == nullptr) return ErrorFail();
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, object);
  if (mailbox == nullptr) return CZCVOKADObjectIsChildOfADObjects::Evaluate(object, result);
  CString homeMDB;
  if (!ReadTextOf(*this, *mailbox, u"LDAP=homeMDB", homeMDB)) return FALSE;
  // Without a home store there is nothing to place, so the mailbox is a successful FALSE instead
  // of falling back to the test of its own directory position.
  if (homeMDB.IsEmpty()) return TRUE;
  // The store block is a temporary that carries nothing but the distinguished name, which is all
  // that is handed to the inherited child test.
  CZIBVOKExchangeMailboxStore store;
  store.SetDN(homeMDB);
  return EvaluateChildOf(&store, result);
}

// The exception brings no test of its own; it is tied to the condition class above through that
// class's kClassID.
IMPLEMENT_DYNCREATE(CZEVOKExchangeObjectIsChildOfExchangeObjects, CVOKException)

CZEVOKExchangeObjectIsChildOfExchangeObjects::CZEVOKExchangeObjectIsChildOfExchangeObjects()
    : CVOKExceptionWithCondition(kClassID, CZCVOKExchangeObjectIsChildOfExchangeObjects::kClassID) {}

CZEVOKExchangeObjectIsChildOfExchangeObjects::CZEVOKExchangeObjectIsChildOfExchangeObjects(
    const CVOKLookup& parentLookup)
    : CVOKExceptionWithCondition(kClassID, CZCVOKExchangeObjectIsChildOfExchangeObjects::kClassID, parentLookup) {}

// Yields the servers of a server condition. Type 0 takes the Exchange server block that the
// condition stands below, type 1 the selected records, and any other type gives null. Several of
// the null returns set no error, and an empty selection gives an empty cache, so callers check for
// both and report it themselves.
CVOKInfoBlock* ExchangeMailboxSelectedServers(CVOKMailboxListCondition& condition) {
  CVOKInfoBlock* cache = condition.GetTempSubBlock(CString(u"TempExchangeServers"), nullptr);
  if (cache == nullptr) return nullptr;
  // Type is not looked at again once the cache has blocks, so a change of Type takes effect only
  // after the temporary area is emptied.
  if (cache->GetSubBlockCount() > 0) return cache;
  const auto* type = DYNAMIC_DOWNCAST(mDWORD, condition.GetDataItem(u"Type"));
  if (type == nullptr) return nullptr;
  if (type->GetValue() == 0) {
    auto* above = DYNAMIC_DOWNCAST(
        CVOKInfoBlock, VOKFindByLookup(&condition, CVOKLookup(CString(u"Parent!Class=ExchangeServer")), FALSE));
    if (above == nullptr) return nullptr;
    // The cache gets a server block of its own with the data items copied in, so the block above
    // the condition stays where it is and the callers find both types in the same shape.
    CVOKInfoBlock* server = cache->CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeServer), 0, CString(), -1);
    if (server == nullptr || !server->CopyDataItems(above)) {
      // An incompletely copied server is removed, because the next call would otherwise return it
      // as a filled cache.
      cache->RemoveAllSubBlocks();
      return nullptr;
    }
    return cache;
  }
  // CachedSelection opens the temporary area by name again, so this name must stay equal to the
  // one used at the top; otherwise the early return would look into a different area than the one
  // filled.
  if (type->GetValue() == 1)
    return CachedSelection(condition, u"TempExchangeServers", RUNTIME_CLASS(CZIBVOKExchangeServer));
  return nullptr;
}

// Connects the mailbox conditions to the functions of this unit and has to run before they are
// evaluated through the hooks. The record class matters as much as the hooks: PrepareSelected and
// ListSpecific fail on a record that is not a CZIBVOKADObjectAssociated, and EvaluateSpecific
// passes over it.
void InstallExchangeMailboxConditionHooks() {
  // The selections of the mailbox conditions hold directory records.
  for (const VOKMailObjectKind kind : {VOKMailObjectKind::kMailbox, VOKMailObjectKind::kExchangeServer,
                                       VOKMailObjectKind::kStorageGroup, VOKMailObjectKind::kMailboxStore}) {
    // This is a reference to the service's own entry, so the assignment below registers the class.
    // Only an empty entry is filled, and a class registered earlier is kept.
    const CRuntimeClass*& recordClass = MailObjectServices().SelectionRecordClass(kind);
    if (recordClass == nullptr) recordClass = RUNTIME_CLASS(CZIBVOKADObjectAssociated);
  }
  VOKMailboxConditionHooks& hooks = MailboxConditionHooks();
  // Unlike the record classes, the hooks are replaced unconditionally, so the last installation
  // wins and a repeated call changes nothing more.
  hooks.evaluate = &HookEvaluate;
  hooks.evaluateValue = &HookEvaluateValue;
  hooks.evaluateAssociated = &HookEvaluateAssociated;
  hooks.prepareSelectedMailboxes = &PrepareSelected;
}
