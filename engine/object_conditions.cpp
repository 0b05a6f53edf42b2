// Conditions that select mail objects: public folders (by selection, by their
// display-name words, by the server holding their replica) and mailboxes (by
// selection, server, storage group or mailbox store), folders that hold
// messages, and the exceptions that wrap them. The selected objects are kept as
// associated-object lists inside the condition and saved with it. An object is
// of a mail kind only when it is of the class the registry names for that kind
// when the condition is made; until the mail layers register, every object
// fails with an error rather than passing.
#include "engine/object_conditions.h"

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"

namespace {

// Conditions here decide whether a mail object is selected. Most derive from a base that holds a
// list of selected records, and each test first checks the object's class and then compares either
// its unique key or a name read from one of its values with that list. Mailbox conditions first
// offer each call to an installed hook and run their own EvaluateOwn test only while that hook is
// null. Classes come from the registry and record classes from MailObjectServices, so both must be
// set up before a condition is constructed for its list and input class to be right. The return
// value reports success or failure; the answer itself travels in result.
constexpr DWORD kObjectDisplayNameText = 1;
// The text kind that the GetTextResourceID overrides below answer per call, while the display-name
// kind gets a fixed ID in the constructors.
constexpr DWORD kObjectDescriptionText = 18;

// A null class leaves the input info as the base constructor made it. This happens when the
// registry does not know the class yet, and for the specific public folder condition, which passes
// null itself.
void SetInput(CVOKCondition& condition, const CRuntimeClass* inputClass) {
  if (inputClass != nullptr) CVOKInputInfo::SetInputInfoClass(condition.GetInputInfo(), inputClass);
}

// The value of a distinguished-name part ("cn=Name" gives "Name"), trimmed.
CString PartValue(CString part) {
  // Trimming comes before and after the cut because spaces may stand on either side of the equals
  // sign: " cn = Name " becomes "cn = Name", then " Name", then "Name". Only the first equals sign
  // splits, so "cn=a=b" gives "a=b", and text without one is kept whole.
  part.Trim();
  const int equals = part.Find(u'=');
  if (equals >= 0) part = part.Mid(equals + 1);
  part.Trim();
  return part;
}

// The parts of a distinguished name in order ("CN=Store,CN=Group,..."),
// each as its value.
CVOKArrayString DistinguishedNameParts(const CString& name) {
  CVOKArrayString parts;
  int start = 0;
  // The bound includes the length itself, so the last part, which no comma ends, is handled like
  // the others. For "CN=Store,CN=Group" (length 17) the comma at 8 ends "Store", start becomes 9,
  // the missing comma is taken as 17 and gives "Group", and start 18 ends the loop.
  while (start <= name.GetLength()) {
    int comma = name.Find(u',', start);
    if (comma < 0) comma = name.GetLength();
    const CString value = PartValue(name.Mid(start, comma - start));
    // Empty parts are dropped and do not use up an index, so PartAt counts only the parts that
    // have a value.
    if (!value.IsEmpty()) parts.Add(value);
    start = comma + 1;
  }
  return parts;
}

// A server named by a legacy path ("/o=Org/ou=Site/cn=Servers/cn=NAME"):
// the whole text and its last "cn=" part.
CVOKArrayString ServerNames(const CString& text) {
  CVOKArrayString names;
  // The whole text stays a candidate, so a plain server name without any slash can still match.
  // For the path above the result is the full path followed by "NAME".
  names.Add(text);
  const int slash = text.ReverseFind(u'/');
  if (slash >= 0) {
    const CString last = PartValue(text.Mid(slash + 1));
    if (!last.IsEmpty()) names.Add(last);
  }
  return names;
}

// The part of a distinguished name at the index, none when it is shorter.
template <INT Index>
CVOKArrayString PartAt(const CString& text) {
  // The index is a template argument so that each instance is an ordinary function that fits
  // NamesOfValue. For "CN=Store,CN=Group" index 0 gives "Store" and index 1 gives "Group"; a name
  // with a single part gives an empty list for index 1, which then matches nothing.
  const CVOKArrayString parts = DistinguishedNameParts(text);
  CVOKArrayString names;
  if (parts.GetCount() > Index) names.Add(parts.GetAt(Index));
  return names;
}

// Reads a text value of the object by name; a failed read takes over the
// object's errors.
BOOL ReadText(CVOKCondition& condition, CVOKInfoBlock& block, const char16_t* name, CString& text) {
  CVOKString value;
  // On failure text is left unchanged and the caller must return FALSE, since the error is already
  // on the condition.
  if (!block.ReadNamedValue(CString(name), &value)) return condition.ErrorFailFrom(&block);
  text = value.GetCString();
  return TRUE;
}

}  // namespace

const char16_t* MailObjectKindName(VOKMailObjectKind kind) {
  // The strings are the registry keys used by MailObjectClass, so a layer has to register its
  // class under exactly this name. A new kind needs a case here and also affects
  // kVOKMailObjectKindCount, which sizes the record class array.
  switch (kind) {
    case VOKMailObjectKind::kPublicFolder: return u"MailPublicFolder";
    case VOKMailObjectKind::kMailbox: return u"ExchangeMailbox";
    case VOKMailObjectKind::kExchangeServer: return u"ExchangeServer";
    case VOKMailObjectKind::kStorageGroup: return u"ExchangeStorageGroup";
    case VOKMailObjectKind::kMailboxStore: return u"ExchangeMailboxStore";
    case VOKMailObjectKind::kFolder: return u"MailFolder";
    case VOKMailObjectKind::kArchiveFile: return u"PSTFile";
  }
  return u"";
}

const CRuntimeClass* MailObjectClass(VOKMailObjectKind kind) {
  // The registry is asked on every call and nothing is cached, so a class registered later is seen
  // by the next Evaluate. The classes that a constructor handed to its list or input info are not
  // refreshed.
  return ClassRegistryFindClass(MailObjectKindName(kind));
}

VOKMailObjectServices& MailObjectServices() {
  // Built on first use, so a layer can install its services during start-up without depending on
  // the order of static initialisation. The reference is writable, and changes are seen by every
  // condition.
  static VOKMailObjectServices services;
  return services;
}

VOKMailboxConditionHooks& MailboxConditionHooks() {
  // One shared table for all mailbox conditions. The hooks are looked up at each call, so
  // installing one also changes conditions that already exist.
  static VOKMailboxConditionHooks hooks;
  return hooks;
}

// --- Lists of selected objects ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVOKMailObjectListCondition, CVOKCondition)

CVOKMailObjectListCondition::CVOKMailObjectListCondition(DWORD classId, DWORD listClassId, const CString& listName,
                                                         const CRuntimeClass* inputClass, VOKMailObjectKind listedKind)
    : CVOKCondition(classId), m_selected(listClassId) {
  const CRuntimeClass* listedClass = MailObjectClass(listedKind);
  const CRuntimeClass* recordClass = MailObjectServices().SelectionRecordClass(listedKind);
  // Both classes are needed together; if either is null the list keeps the classes it was
  // constructed with.
  if (listedClass != nullptr && recordClass != nullptr) m_selected.SetClasses(listedClass, recordClass);
  // The list is a member, so the parent block is given a pointer to storage it did not allocate.
  // The destructor has to undo this registration.
  AddSubBlock(&m_selected, 1, listName);
  SetInput(*this, inputClass);
}

// Members are destroyed before the base class, so the list is unregistered here, while it is still
// alive; otherwise the base would be left with a pointer to a destroyed member.
CVOKMailObjectListCondition::~CVOKMailObjectListCondition() { RemoveSubBlock(&m_selected); }

CVOKInfoBlock* CVOKMailObjectListCondition::ObjectOfKind(CVOKObject* object, const CRuntimeClass* kind) {
  // A null kind means that the class is not registered, and it is treated like a wrong object: an
  // error, not a FALSE answer. The null tests must stay ahead of IsKindOf.
  if (object == nullptr || kind == nullptr || !object->IsKindOf(kind)) {
    ErrorFail();
    return nullptr;
  }
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  // Being of the registered class does not by itself prove that the object is an info block, so a
  // failed cast is also recorded as an error before null is returned.
  if (block == nullptr) ErrorFail();
  return block;
}

BOOL CVOKMailObjectListCondition::FindByKey(CVOKInfoBlock* block, BOOL& found) {
  const CVOKObject* key = block->GetUniqueKey();
  // An object without a key cannot be compared, so this is a failure and found is left untouched.
  if (key == nullptr || key->IsEmpty()) return ErrorFail();
  found = m_selected.GetRecords().FindByKey(key) != nullptr ? TRUE : FALSE;
  return TRUE;
}

BOOL CVOKMailObjectListCondition::MatchValueNames(CVOKObject* object, const CRuntimeClass* kind,
                                                  const char16_t* valueName, NamesOfValue names, BOOL& result) {
  CVOKInfoBlock* block = ObjectOfKind(object, kind);
  if (block == nullptr) return FALSE;
  CString text;
  if (!ReadText(*this, *block, valueName, text)) return FALSE;
  // Trimming happens before the empty test, so a value of only spaces counts as empty and answers
  // FALSE without an error.
  text.Trim();
  result = FALSE;
  if (text.IsEmpty()) return TRUE;
  // The callback turns the raw value into candidate names. For a home server path ending in
  // "/cn=EXCH01" it yields the path and "EXCH01", and a listed record shown as "exch01" makes the
  // result TRUE.
  return FindByDisplayName(names(text), result);
}

BOOL CVOKMailObjectListCondition::FindByDisplayName(const CVOKArrayString& names, BOOL& found) {
  found = FALSE;
  // Both loops test found and stop at the first match, so duplicate records or names do no harm.
  for (INT i = 0; i < m_selected.GetCount() && !found; ++i) {
    const CVOKInfoBlockAssociated* record = m_selected.GetAt(i);
    CVOKString listed;
    // Records that are null, give no display text or have an empty one are skipped without an
    // error. An empty candidate name can therefore never match.
    if (record == nullptr || !record->GetDisplayText(listed, CString()) || listed.IsEmpty()) continue;
    for (INT j = 0; j < names.GetCount() && !found; ++j) {
      if (names.GetAt(j).GetCString().CompareNoCase(listed.GetCString()) == 0) found = TRUE;
    }
  }
  return TRUE;
}

// --- Mailbox conditions -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVOKMailboxListCondition, CVOKMailObjectListCondition)

BOOL CVOKMailboxListCondition::Evaluate(CVOKObject* object, BOOL& result) {
  // An installed hook replaces the own test completely: its return value and result are passed on,
  // and EvaluateOwn is not tried after a failure.
  if (MailboxConditionHooks().evaluate != nullptr) return MailboxConditionHooks().evaluate(*this, object, result);
  return EvaluateOwn(object, result);
}

BOOL CVOKMailboxListCondition::EvaluateValue(CVOKObject* search, BOOL* folded, BOOL* keepTesting) {
  // Without the hook the base decides about the search, so folded and keepTesting follow its
  // rules.
  if (MailboxConditionHooks().evaluateValue != nullptr) {
    return MailboxConditionHooks().evaluateValue(*this, search, folded, keepTesting);
  }
  return CVOKMailObjectListCondition::EvaluateValue(search, folded, keepTesting);
}

BOOL CVOKMailboxListCondition::EvaluateAssociated(CVOKObject* list) {
  // The hook receives the condition itself and can read the selection through GetSelected.
  if (MailboxConditionHooks().evaluateAssociated != nullptr) {
    return MailboxConditionHooks().evaluateAssociated(*this, list);
  }
  return CVOKMailObjectListCondition::EvaluateAssociated(list);
}

// --- Public folders -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiPublicFolderSpecific, CVOKMailObjectListCondition)

CZCVOKMapiPublicFolderSpecific::CZCVOKMapiPublicFolderSpecific(DWORD classId)
    : CVOKMailObjectListCondition(classId, 13000340, CString(u"PublicFoldersSelected"), nullptr,
                                  VOKMailObjectKind::kPublicFolder) {
  // Binds the member to its saved name; changing the string would stop existing saved data from
  // reaching it.
  AddDataItem(&m_includeSubfolders, CVOKString(u"IncludeSubfolders"), kItemSaved);
  SetTextResourceID(kObjectDisplayNameText, 15000797);
}

BOOL CZCVOKMapiPublicFolderSpecific::Evaluate(CVOKObject* object, BOOL& result) {
  CVOKInfoBlock* folder = ObjectOfKind(object, MailObjectClass(VOKMailObjectKind::kPublicFolder));
  // ObjectOfKind has already recorded the error when it returns null, so the short circuit only
  // has to yield FALSE.
  return folder != nullptr && FindByKey(folder, result);
}

BOOL CZCVOKMapiPublicFolderSpecific::EvaluateAssociated(CVOKObject* list) {
  const auto expand = MailObjectServices().expandPublicFolders;
  // Listing folders needs the installed expansion. Without it the call fails, so the caller does
  // not mistake an empty list for an empty selection.
  if (expand == nullptr) return ErrorFail();
  return expand(*this, list);
}

BOOL CZCVOKMapiPublicFolderSpecific::IsConfigured() const { return GetSelected().GetCount() > 0 ? TRUE : FALSE; }

DWORD CZCVOKMapiPublicFolderSpecific::GetTextResourceID(DWORD textKind) const {
  if (textKind != kObjectDescriptionText) return CVOKMailObjectListCondition::GetTextResourceID(textKind);
  // The description follows the current number of selected folders, so it is worked out on each
  // call and not stored in the constructor.
  return VOKTextByCount(GetSelected().GetCount(), 15000798, 15000799, 15000800, 15000801);
}

IMPLEMENT_DYNCREATE(CZCVOKMapiPublicFolderWordsDisplayName, CZCVOKTypeWords)

CZCVOKMapiPublicFolderWordsDisplayName::CZCVOKMapiPublicFolderWordsDisplayName(DWORD classId)
    : CZCVOKTypeWords(classId) {
  SetInput(*this, MailObjectClass(VOKMailObjectKind::kPublicFolder));
  AddDataItem(&m_includeSubfolders, CVOKString(u"IncludeSubfolders"), kItemSaved);
  SetTextResourceID(kObjectDisplayNameText, 15000817);
}

BOOL CZCVOKMapiPublicFolderWordsDisplayName::Evaluate(CVOKObject* object, BOOL& result) {
  // Here any info block with a readable "DisplayName" is accepted; the public folder class is
  // given only as input class and is not checked again.
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  CVOKString name;
  if (!block->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(block);
  // The word matching is inherited from the type-words base, and a text that does not match is a
  // normal FALSE answer with a TRUE return.
  result = MatchText(name, nullptr);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKMapiPublicFolderBelongsToExchangeServer, CVOKMailObjectListCondition)

CZCVOKMapiPublicFolderBelongsToExchangeServer::CZCVOKMapiPublicFolderBelongsToExchangeServer(DWORD classId)
    : CVOKMailObjectListCondition(classId, 13000329, CString(u"ExchangeServersSelected"),
                                  MailObjectClass(VOKMailObjectKind::kPublicFolder),
                                  VOKMailObjectKind::kExchangeServer) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
}

BOOL CZCVOKMapiPublicFolderBelongsToExchangeServer::Evaluate(CVOKObject* object, BOOL& result) {
  // The answer is set first, so it is FALSE on every early exit.
  result = FALSE;
  CVOKInfoBlock* folder = ObjectOfKind(object, MailObjectClass(VOKMailObjectKind::kPublicFolder));
  if (folder == nullptr) return FALSE;
  CString replica;
  if (!ReadText(*this, *folder, u"MAPI=PR_REPLICA_SERVER", replica)) return FALSE;
  replica.Trim();
  if (replica.IsEmpty()) return ErrorFailNullObject();
  // The holder keeps the server blocks made for selected records, so it must outlive every use of
  // the pointers in servers. Both are local and end with this call.
  CVOKInfoBlock holder;
  std::vector<CVOKInfoBlock*> servers;
  if (!GetSelectedServers(holder, servers)) return FALSE;
  for (CVOKInfoBlock* server : servers) {
    CString name;
    if (!ReadText(*this, *server, u"DisplayName", name)) return FALSE;
    name.Trim();
    if (name.IsEmpty()) return ErrorFailNullObject();
    // The search stops at the first match, so an unreadable or empty name fails the test only if
    // it comes before the matching server. With servers "A" and "B" and replica "a", "B" is never
    // read.
    if (name.CompareNoCase(replica) == 0) {
      result = TRUE;
      break;
    }
  }
  return TRUE;
}

BOOL CZCVOKMapiPublicFolderBelongsToExchangeServer::EvaluateAssociated(CVOKObject* list) {
  const auto expand = MailObjectServices().expandPublicFolders;
  if (expand == nullptr) return ErrorFail();
  return expand(*this, list);
}

BOOL CZCVOKMapiPublicFolderBelongsToExchangeServer::GetSelectedServers(CVOKInfoBlock& holder,
                                                                       std::vector<CVOKInfoBlock*>& servers) {
  servers.clear();
  const CRuntimeClass* serverClass = MailObjectClass(VOKMailObjectKind::kExchangeServer);
  if (serverClass == nullptr) return ErrorFail();
  // This type ignores the selected list and takes the nearest ancestor of the server class. The
  // walk starts at the parent, and a condition that lies under no server fails.
  if (m_type.GetValue() == kServerAbove) {
    CVOKInfoBlock* above = GetParent();
    while (above != nullptr && !above->IsKindOf(serverClass)) above = above->GetParent();
    if (above == nullptr) return ErrorFail();
    servers.push_back(above);
    return TRUE;
  }
  // Any type other than the two known ones is an error, so a bad saved value cannot pass as an
  // empty selection.
  if (m_type.GetValue() != kServersSelected) return ErrorFail();
  CVOKInfoBlocksAssociated& selected = GetSelected();
  for (INT i = 0; i < selected.GetCount(); ++i) {
    CVOKInfoBlockAssociated* record = selected.GetAt(i);
    // Each record gets a fresh block under holder, which the record then fills. Blocks made before
    // a failure stay with holder, and servers may be partly filled, so callers should use it only
    // after TRUE.
    CVOKInfoBlock* server = holder.CreateSubBlock(serverClass, 0, CString(), -1);
    if (record == nullptr || server == nullptr || !record->SetFromInfoBlockGuarded(server)) return ErrorFail();
    servers.push_back(server);
  }
  // Reached only with selected servers; an empty selection is a failure, where the mailbox
  // conditions would simply answer FALSE.
  if (servers.empty()) return ErrorFail();
  return TRUE;
}

// --- Mailboxes ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKExchangeMailboxBelongsToExchangeServer, CVOKMailboxListCondition)

CZCVOKExchangeMailboxBelongsToExchangeServer::CZCVOKExchangeMailboxBelongsToExchangeServer(DWORD classId)
    : CVOKMailboxListCondition(classId, 13000329, CString(u"ExchangeServersSelected"),
                               MailObjectClass(VOKMailObjectKind::kMailbox), VOKMailObjectKind::kExchangeServer) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  SetTextResourceID(kObjectDisplayNameText, 15000735);
}

BOOL CZCVOKExchangeMailboxBelongsToExchangeServer::EvaluateOwn(CVOKObject* object, BOOL& result) {
  // The value is a legacy path, so ServerNames supplies both the full text and its last part for
  // comparison.
  return MatchValueNames(object, MailObjectClass(VOKMailObjectKind::kMailbox), u"LDAP=msExchHomeServerName",
                         ServerNames, result);
}

DWORD CZCVOKExchangeMailboxBelongsToExchangeServer::GetTextResourceID(DWORD textKind) const {
  if (textKind == kObjectDescriptionText) return 15000735;
  return CVOKMailObjectListCondition::GetTextResourceID(textKind);
}

IMPLEMENT_DYNCREATE(CZCVOKExchangeMailboxBelongsToExchangeStorageGroup, CVOKMailboxListCondition)

CZCVOKExchangeMailboxBelongsToExchangeStorageGroup::CZCVOKExchangeMailboxBelongsToExchangeStorageGroup(DWORD classId)
    : CVOKMailboxListCondition(classId, 13000329, CString(u"ExchangeStorageGroupsSelected"),
                               MailObjectClass(VOKMailObjectKind::kMailbox), VOKMailObjectKind::kStorageGroup) {
  SetTextResourceID(kObjectDisplayNameText, 15000753);
}

BOOL CZCVOKExchangeMailboxBelongsToExchangeStorageGroup::EvaluateOwn(CVOKObject* object, BOOL& result) {
  // The store's distinguished name starts with the store and goes on with its group, so for
  // "CN=Store,CN=Group" index 1 compares "Group" with the list.
  return MatchValueNames(object, MailObjectClass(VOKMailObjectKind::kMailbox), u"LDAP=homeMDB", PartAt<1>, result);
}

DWORD CZCVOKExchangeMailboxBelongsToExchangeStorageGroup::GetTextResourceID(DWORD textKind) const {
  if (textKind != kObjectDescriptionText) return CVOKMailObjectListCondition::GetTextResourceID(textKind);
  return VOKTextByCount(GetSelected().GetCount(), 15000737, 15000738, 15000739, 15000739);
}

IMPLEMENT_DYNCREATE(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore, CVOKMailboxListCondition)

CZCVOKExchangeMailboxBelongsToExchangeMailboxStore::CZCVOKExchangeMailboxBelongsToExchangeMailboxStore(DWORD classId)
    : CVOKMailboxListCondition(classId, 13000329, CString(u"ExchangeMailboxStoresSelected"),
                               MailObjectClass(VOKMailObjectKind::kMailbox), VOKMailObjectKind::kMailboxStore) {
  SetTextResourceID(kObjectDisplayNameText, 15000752);
}

BOOL CZCVOKExchangeMailboxBelongsToExchangeMailboxStore::EvaluateOwn(CVOKObject* object, BOOL& result) {
  // Reads the same value as the storage group test but takes index 0, so "CN=Store,CN=Group"
  // compares "Store".
  return MatchValueNames(object, MailObjectClass(VOKMailObjectKind::kMailbox), u"LDAP=homeMDB", PartAt<0>, result);
}

DWORD CZCVOKExchangeMailboxBelongsToExchangeMailboxStore::GetTextResourceID(DWORD textKind) const {
  if (textKind != kObjectDescriptionText) return CVOKMailObjectListCondition::GetTextResourceID(textKind);
  return VOKTextByCount(GetSelected().GetCount(), 15000733, 15000734, 15000740, 15000740);
}

IMPLEMENT_DYNCREATE(CZCVOKExchangeMailboxSpecific, CVOKMailboxListCondition)

CZCVOKExchangeMailboxSpecific::CZCVOKExchangeMailboxSpecific(DWORD classId)
    : CVOKMailboxListCondition(classId, 13000121, CString(u"ExchangeMailboxesSelected"),
                               MailObjectClass(VOKMailObjectKind::kMailbox), VOKMailObjectKind::kMailbox) {
  SetTextResourceID(kObjectDisplayNameText, 15000754);
}

BOOL CZCVOKExchangeMailboxSpecific::EvaluateOwn(CVOKObject* object, BOOL& result) {
  // Compares unique keys instead of display names, so two mailboxes that share a name are still
  // told apart.
  CVOKInfoBlock* mailbox = ObjectOfKind(object, MailObjectClass(VOKMailObjectKind::kMailbox));
  return mailbox != nullptr && FindByKey(mailbox, result);
}

BOOL CZCVOKExchangeMailboxSpecific::PrepareSelectedMailboxes() {
  // No hook means there is nothing to complete, which counts as success; compare
  // expandPublicFolders, whose absence is an error.
  if (MailboxConditionHooks().prepareSelectedMailboxes == nullptr) return TRUE;
  return MailboxConditionHooks().prepareSelectedMailboxes(*this);
}

BOOL CZCVOKExchangeMailboxSpecific::IsConfigured() const { return GetSelected().GetCount() > 0 ? TRUE : FALSE; }

DWORD CZCVOKExchangeMailboxSpecific::GetTextResourceID(DWORD textKind) const {
  if (textKind != kObjectDescriptionText) return CVOKMailObjectListCondition::GetTextResourceID(textKind);
  return VOKTextByCount(GetSelected().GetCount(), 15000743, 15000744, 15000745, 15000780);
}

// --- Folders for messages ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiFolderIsForMessages, CZCVOKDataItemEquals)

CZCVOKMapiFolderIsForMessages::CZCVOKMapiFolderIsForMessages(DWORD classId) : CZCVOKDataItemEquals(classId) {
  SetInput(*this, MailObjectClass(VOKMailObjectKind::kFolder));
  // The class adds no Evaluate of its own. The lookup, values and compare type set here steer the
  // inherited data-item test, so changing any of them changes which folders count.
  GetDataItemLookup().Assign(CVOKLookup(CString(u"MailFolder.MAPI=PR_CONTAINER_CLASS")));
  for (const char16_t* containerClass : {u"", u"IPM.Note", u"IPF.Note", u"IPM.Post", u"IPF.Post"}) {
    const CVOKString text{CString(containerClass)};
    GetDataItemValues().Add(&text);
  }
  SetCompareType(0);
}

// --- Exceptions ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKMapiPublicFolderSpecific, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKMapiPublicFolderWordsDisplayName, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKExchangeMailboxBelongsToExchangeStorageGroup, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKExchangeMailboxBelongsToExchangeMailboxStore, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKExchangeMailboxSpecific, CVOKException)
