// The special folders of a store (the top of the personal folder tree, Inbox,
// Outbox, Sent Items, Deleted Items, Drafts and the top of all public folders),
// found through the store properties that name them; what kind of special
// folder a folder is; whether a mail object lies in or below a folder; and the
// exceptions built on those conditions.
#include "mapiactions/stores/special_folders.h"

#include <memory>

#include "core/binary/binary.h"
#include "engine/exceptions.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/stores/store_actions.h"
#include "platform/mapi/mapi_interfaces.h"

namespace {

// The store properties that name the special folders.
constexpr DWORD kTagIpmSubtree = 0x35E00102;
// These are MAPI property tags: the high word is the property ID and the low word 0x0102 marks a
// binary value, so 0x35E20102 is property 0x35E2 read as bytes, here an entry ID. The Inbox has no
// tag in this list because MAPI names it through the receive folder instead.
constexpr DWORD kTagOutbox = 0x35E20102;
constexpr DWORD kTagWastebasket = 0x35E30102;
constexpr DWORD kTagSentMail = 0x35E40102;
constexpr DWORD kTagDrafts = 0x36D70102;
constexpr DWORD kTagPublicFolders = 0x66310102;

// The folder kinds kept in "FolderType".
constexpr DWORD kKindInbox = 1;
// Zero stays out of these kinds because a "FolderType" of 0 means the kind has not been worked out
// yet.
constexpr DWORD kKindSentItems = 2;
constexpr DWORD kKindDeletedItems = 3;
constexpr DWORD kKindOutbox = 4;
constexpr DWORD kKindDrafts = 5;
constexpr DWORD kKindOther = 6;

// The search starts at the parent, so the block itself is not a candidate even when it is of the
// wanted class. The folder walk below relies on this to move up at each turn. Classes derived from
// Kind match too.
template <class Kind>
Kind* NearestParentOf(const CVOKInfoBlock* block) {
  for (CVOKInfoBlock* up = block->GetParent(); up != nullptr; up = up->GetParent()) {
    if (auto* found = DYNAMIC_DOWNCAST(Kind, up)) return found;
  }
  return nullptr;
}

// Two empty binaries count as equal, so a caller must rule out an empty ID before taking a match
// as meaningful.
BOOL SpecialSameBytes(const CVOKBinary& left, const CVOKBinary& right) {
  if (left.GetSize() != right.GetSize()) return FALSE;
  for (INT_PTR i = 0; i < left.GetSize(); ++i) {
    if (left.GetData()[i] != right.GetData()[i]) return FALSE;
  }
  return TRUE;
}

// Opens the store when it is not open yet; FALSE with the open's errors on
// the reporter.
BOOL OpenStoreIfClosed(CVOKInfoBlock& reporter, CZIBVOKMapiStore& store) {
  // This test is a shortcut without a lock. CZAVOKMapiStoreOpen takes the store's lock and tests
  // again, so two threads that both pass here do not both open the store.
  if (store.IsOpen()) return TRUE;
  CZAVOKMapiStoreOpen open;
  open.SetParentLink(&reporter);
  const BOOL opened = open.Execute(&store);
  open.SetParentLink(nullptr);
  // The open action is a local, so its errors are handed to the reporter before it goes away.
  return opened ? TRUE : reporter.ErrorFailFrom(&open);
}

}  // namespace

// --- Opening the special folders ----------------------------------------------------------------

CZAVOKMapiStoreFolderOpen::CZAVOKMapiStoreFolderOpen(DWORD classId, DWORD entryIdTag)
    : CZAVOKMapiObjectOpenInStore(classId, std::make_unique<CZIBVOKMapiProp>(entryIdTag).get()) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiStore));
}

// The work is split in two: the derived class picks the folder block through FindFolder, and the
// base class opens that block with the entry ID property given to the constructor.
BOOL CZAVOKMapiStoreFolderOpen::Execute(CVOKObject* object) {
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, object);
  if (store == nullptr) return ErrorFail();
  return CZAVOKMapiObjectOpenInStore::Execute(FindFolder(*store));
}

// The runtime class names CZAVOKMapiObjectOpenInStore as its base because the direct C++ base,
// CZAVOKMapiStoreFolderOpen, is abstract and declares no runtime class. The sibling opens below do
// the same.
IMPLEMENT_DYNCREATE(CZAVOKMapiStoreFolderRootOpen, CZAVOKMapiObjectOpenInStore)
CZAVOKMapiStoreFolderRootOpen::CZAVOKMapiStoreFolderRootOpen(DWORD classId)
    : CZAVOKMapiStoreFolderOpen(classId, kTagIpmSubtree) {}
CVOKInfoBlock* CZAVOKMapiStoreFolderRootOpen::FindFolder(CZIBVOKMapiStore& store) const {
  return store.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiFolderRoot), TRUE, TRUE);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreFolderDeletedItemsOpen, CZAVOKMapiObjectOpenInStore)
CZAVOKMapiStoreFolderDeletedItemsOpen::CZAVOKMapiStoreFolderDeletedItemsOpen(DWORD classId)
    : CZAVOKMapiStoreFolderOpen(classId, kTagWastebasket) {}
CVOKInfoBlock* CZAVOKMapiStoreFolderDeletedItemsOpen::FindFolder(CZIBVOKMapiStore& store) const {
  return store.GetDeletedItemsFolder();
}

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreFolderSentItemsOpen, CZAVOKMapiObjectOpenInStore)
CZAVOKMapiStoreFolderSentItemsOpen::CZAVOKMapiStoreFolderSentItemsOpen(DWORD classId)
    : CZAVOKMapiStoreFolderOpen(classId, kTagSentMail) {}
CVOKInfoBlock* CZAVOKMapiStoreFolderSentItemsOpen::FindFolder(CZIBVOKMapiStore& store) const {
  return store.GetSentItemsFolder();
}

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreFolderOutboxOpen, CZAVOKMapiObjectOpenInStore)
CZAVOKMapiStoreFolderOutboxOpen::CZAVOKMapiStoreFolderOutboxOpen(DWORD classId)
    : CZAVOKMapiStoreFolderOpen(classId, kTagOutbox) {}
CVOKInfoBlock* CZAVOKMapiStoreFolderOutboxOpen::FindFolder(CZIBVOKMapiStore& store) const {
  return store.GetOutboxFolder();
}

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreFolderDraftsOpen, CZAVOKMapiObjectOpenInStore)
CZAVOKMapiStoreFolderDraftsOpen::CZAVOKMapiStoreFolderDraftsOpen(DWORD classId)
    : CZAVOKMapiStoreFolderOpen(classId, kTagDrafts) {}
CVOKInfoBlock* CZAVOKMapiStoreFolderDraftsOpen::FindFolder(CZIBVOKMapiStore& store) const {
  return store.GetDraftsFolder();
}

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreFolderAllPublicFoldersOpen, CZAVOKMapiObjectOpenInStore)
CZAVOKMapiStoreFolderAllPublicFoldersOpen::CZAVOKMapiStoreFolderAllPublicFoldersOpen(DWORD classId)
    : CZAVOKMapiStoreFolderOpen(classId, kTagPublicFolders) {
  // Runs after the base constructor has declared any store as input, and narrows that to the
  // public-folder store.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiStorePublicFolders));
}
// Execute in the base accepts any store block, so the class is tested again here; a store of
// another class yields null.
CVOKInfoBlock* CZAVOKMapiStoreFolderAllPublicFoldersOpen::FindFolder(CZIBVOKMapiStore& store) const {
  auto* folders = DYNAMIC_DOWNCAST(CZIBVOKMapiStorePublicFolders, &store);
  return folders != nullptr ? folders->GetAllPublicFolders() : nullptr;
}

// --- The Inbox --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreFolderInboxOpen, CZAVOKMapiObjectOpenInStore)

CZAVOKMapiStoreFolderInboxOpen::CZAVOKMapiStoreFolderInboxOpen(DWORD classId) : CZAVOKMapiObjectOpenInStore(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiStore));
}

// Does not use the property-based open, since the entry ID comes from a call on the open store.
// The ID is fetched once and kept in the Inbox block, so later runs go straight to the open.
BOOL CZAVOKMapiStoreFolderInboxOpen::Execute(CVOKObject* object) {
  // Cleared first because some paths below return before the base Execute is reached and would
  // otherwise leave the value of an earlier run.
  GetResultNotFound().SetValue(FALSE);
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, object);
  auto* inbox = store != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, store->GetInboxFolder()) : nullptr;
  // A null store leaves inbox null as well, so this one test covers both and store can be used
  // freely below.
  if (inbox == nullptr) return ErrorFail();
  if (inbox->IsOpen()) return TRUE;
  // With the ID known, neither the store open nor the receive folder call is made here.
  if (inbox->GetEntryID().GetSize() != 0) return CZAVOKMapiObjectOpenInStore::Execute(inbox);

  if (!OpenStoreIfClosed(*this, *store)) return FALSE;
  auto* mapiStore = static_cast<IMsgStore*>(store->GetStoreInterface().GetTyped());
  ULONG size = 0;
  LPENTRYID entryId = nullptr;
  // A null message class asks for the default receive folder. The last argument is null because
  // the class that matched is not wanted. MAPI allocates the entry ID, and the caller must release
  // it with MAPIFreeBuffer.
  const HRESULT result = mapiStore->GetReceiveFolder(nullptr, 0, &size, &entryId, nullptr);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &store->GetStoreInterface());
  // A call that succeeds can still bring no usable ID. A buffer that came with size 0 is released
  // before the failure is reported.
  if (entryId == nullptr || size == 0) {
    if (entryId != nullptr) CallMAPIFreeBuffer(entryId);
    return ErrorFailNullObject();
  }
  // The ID has to be in the block before the open, which finds the folder by it. It is not taken
  // back here if the open fails.
  inbox->GetEntryID().SetData(reinterpret_cast<const BYTE*>(entryId), size);
  CallMAPIFreeBuffer(entryId);
  if (!CZAVOKMapiObjectOpenInStore::Execute(inbox)) return FALSE;
  CVOKStringUnicodeOrASCII name;
  // The result is not tested, so a display name that cannot be read does not fail an Inbox that
  // did open.
  inbox->ReadNamedValue(CString(u"DisplayName"), &name);
  return TRUE;
}

// --- Folder kinds ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderTypeGet, CVOKAction)

CZAVOKMapiFolderTypeGet::CZAVOKMapiFolderTypeGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder));
}

// Each condition writes "FolderType" itself when it says yes, so the loop watches that field and
// not the answer. For Sent Items, the Inbox and Outbox conditions leave it at 0, the third sets it
// to 2, and the loop ends there without asking the other two.
BOOL CZAVOKMapiFolderTypeGet::Execute(CVOKObject* object) {
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, object);
  if (folder == nullptr) return ErrorFail();
  if (folder->GetFolderType().GetValue() != 0) return TRUE;
  for (const CRuntimeClass* condition :
       {RUNTIME_CLASS(CZCVOKMapiFolderIsInbox), RUNTIME_CLASS(CZCVOKMapiFolderIsOutbox),
        RUNTIME_CLASS(CZCVOKMapiFolderIsSentItems), RUNTIME_CLASS(CZCVOKMapiFolderIsDeletedItems),
        RUNTIME_CLASS(CZCVOKMapiFolderIsDrafts)}) {
    BOOL answer = FALSE;
    // A failure leaves the kind at 0 and not at "other", so a later run can try again.
    if (!VOKEvaluateTempCondition(*this, condition, folder, &answer)) return ErrorPropagate();
    if (folder->GetFolderType().GetValue() != 0) return TRUE;
  }
  // Reached when all five conditions were evaluated and said no. Storing 6 spares later calls the
  // same comparisons.
  folder->GetFolderType().SetValue(kKindOther);
  return TRUE;
}

CZCVOKMapiFolderIsSpecial::CZCVOKMapiFolderIsSpecial(DWORD classId, DWORD folderType, DWORD entryIdTag)
    : CVOKCondition(classId), m_folderType(folderType), m_entryIdTag(entryIdTag) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder));
}

// The return value tells whether the question could be answered, and result holds the answer. It
// is set to FALSE first so that failing returns do not leave it unset.
BOOL CZCVOKMapiFolderIsSpecial::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, object);
  if (folder == nullptr) return ErrorFail();
  const DWORD known = folder->GetFolderType().GetValue();
  // A stored kind settles the answer either way: with 4 stored, the Outbox condition says yes and
  // the other four say no. A stored 6 makes all five say no.
  if (known != 0) {
    result = known == m_folderType ? TRUE : FALSE;
    return TRUE;
  }
  auto* store = NearestParentOf<CZIBVOKMapiStore>(folder);
  if (folder->GetEntryID().GetSize() == 0 || store == nullptr) return ErrorFail();

  // A temporary block that carries just the entry ID, so that the special folder can be compared
  // without being opened.
  CZIBVOKMapiFolder special;
  if (m_entryIdTag != 0) {
    CVOKBinary entryId;
    if (!store->ReadNamedValue(MapiValueName(m_entryIdTag), &entryId)) return ErrorFailFrom(store);
    // A store that names no such folder gives a plain no and not an error, so
    // CZAVOKMapiFolderTypeGet can go on to the next kind.
    if (entryId.GetSize() == 0) return TRUE;
    special.GetEntryID().SetFrom(&entryId);
  } else {
    // Unlike the Inbox open, this condition does not open a closed store; the caller must have
    // done so, or it fails.
    if (!store->IsOpen()) return ErrorFail();
    auto* mapiStore = static_cast<IMsgStore*>(store->GetStoreInterface().GetTyped());
    ULONG size = 0;
    LPENTRYID entryId = nullptr;
    const HRESULT called = mapiStore->GetReceiveFolder(nullptr, 0, &size, &entryId, nullptr);
    if (IsFailedMapiResult(called)) return ErrorFailMapiLastError(called, &store->GetStoreInterface());
    // No receive folder at all means the answer is no, whereas a buffer with size 0 counts as a
    // failure.
    if (entryId == nullptr) return TRUE;
    if (size == 0) {
      CallMAPIFreeBuffer(entryId);
      return ErrorFailNullObject();
    }
    special.GetEntryID().SetData(reinterpret_cast<const BYTE*>(entryId), size);
    CallMAPIFreeBuffer(entryId);
  }
  BOOL same = FALSE;
  // The comparison goes through a condition and not through SpecialSameBytes, because in MAPI two
  // entry IDs with different bytes can name the same object.
  if (!VOKEvaluateTempConditionSourceAndDestination(*this, RUNTIME_CLASS(CZCVOKMapiObjectsAreTheSame), folder, &special,
                                                    &same)) {
    return ErrorPropagate();
  }
  result = same;
  // Only a yes is stored. A no rules out just this one kind, so the field must stay 0 for the
  // other conditions.
  if (same) folder->GetFolderType().SetValue(m_folderType);
  return TRUE;
}

// The tag 0 makes the shared Evaluate ask for the receive folder in place of reading a store
// property.
IMPLEMENT_DYNCREATE(CZCVOKMapiFolderIsInbox, CVOKCondition)
CZCVOKMapiFolderIsInbox::CZCVOKMapiFolderIsInbox(DWORD classId) : CZCVOKMapiFolderIsSpecial(classId, kKindInbox, 0) {}

IMPLEMENT_DYNCREATE(CZCVOKMapiFolderIsOutbox, CVOKCondition)
CZCVOKMapiFolderIsOutbox::CZCVOKMapiFolderIsOutbox(DWORD classId)
    : CZCVOKMapiFolderIsSpecial(classId, kKindOutbox, kTagOutbox) {}

IMPLEMENT_DYNCREATE(CZCVOKMapiFolderIsSentItems, CVOKCondition)
CZCVOKMapiFolderIsSentItems::CZCVOKMapiFolderIsSentItems(DWORD classId)
    : CZCVOKMapiFolderIsSpecial(classId, kKindSentItems, kTagSentMail) {}

IMPLEMENT_DYNCREATE(CZCVOKMapiFolderIsDeletedItems, CVOKCondition)
CZCVOKMapiFolderIsDeletedItems::CZCVOKMapiFolderIsDeletedItems(DWORD classId)
    : CZCVOKMapiFolderIsSpecial(classId, kKindDeletedItems, kTagWastebasket) {}

IMPLEMENT_DYNCREATE(CZCVOKMapiFolderIsDrafts, CVOKCondition)
CZCVOKMapiFolderIsDrafts::CZCVOKMapiFolderIsDrafts(DWORD classId)
    : CZCVOKMapiFolderIsSpecial(classId, kKindDrafts, kTagDrafts) {}

// --- Objects inside a folder -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiObjectIsChildOfFolder, CVOKCondition)

CZCVOKMapiObjectIsChildOfFolder::CZCVOKMapiObjectIsChildOfFolder(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject),
                                                  RUNTIME_CLASS(CZIBVOKMapiFolder));
}

// For a message in a subfolder of Sent Items, with Sent Items as the target, the walk starts at
// the subfolder, finds no match, moves up to Sent Items and says yes there. Only blocks already in
// memory are used.
BOOL CZCVOKMapiObjectIsChildOfFolder::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr || pair->GetSource() == nullptr) return ErrorFail();
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, pair->GetDestination());
  auto* source = DYNAMIC_DOWNCAST(CVOKInfoBlock, pair->GetSource());
  if (target == nullptr || source == nullptr) return ErrorFail();
  const CVOKBinary& wanted = target->GetEntryID();
  // Without this test a target with no ID would match a folder that has none either, as empty
  // binaries compare equal.
  if (wanted.GetSize() == 0) return TRUE;

  // A folder starts the walk at itself, so it counts as lying in itself; another object starts at
  // the nearest folder above it.
  auto* current = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, source);
  if (current == nullptr) current = NearestParentOf<CZIBVOKMapiFolder>(source);
  if (current == nullptr) return ErrorFail();
  if (SpecialSameBytes(current->GetEntryID(), wanted)) {
    result = TRUE;
    return TRUE;
  }
  // Up the blocks above the object until the root of the folder tree.
  for (;;) {
    if (current->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiFolderRoot))) return TRUE;
    CVOKInfoBlock* parent = current->GetParent();
    // Running out of blocks before a root folder or a store means the object is not attached to a
    // folder tree, which is a failure and not a no.
    if (parent == nullptr) return ErrorFail();
    // A folder block that hangs directly below the store has no folder above it, so the walk ends
    // here with a no.
    if (parent->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiStore))) return TRUE;
    current = NearestParentOf<CZIBVOKMapiFolder>(current);
    if (current == nullptr) return ErrorFail();
    if (current->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiFolderRoot))) return TRUE;
    if (SpecialSameBytes(current->GetEntryID(), wanted)) {
      result = TRUE;
      return TRUE;
    }
  }
}

CZCVOKMapiObjectIsChildOfFolderSpecial::CZCVOKMapiObjectIsChildOfFolderSpecial(DWORD classId,
                                                                               const char16_t* folderName)
    : CZCVOKMapiObjectIsChildOfFolder(classId), m_folderName(folderName) {
  // Replaces the source and destination pair declared by the base constructor, since callers pass
  // the mail object alone and Evaluate builds the pair.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject));
}

BOOL CZCVOKMapiObjectIsChildOfFolderSpecial::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* mailObject = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, object);
  if (mailObject == nullptr) return ErrorFail();
  // The path goes from the mail object to the store above it and then to the named folder, for
  // example "Parent!Class=MailStore.MailFolderDrafts". The target is thus taken from the object's
  // own store.
  const CVOKLookup lookup(CString(u"Parent!Class=MailStore.") + CString(m_folderName));
  CVOKObject* found = VOKFindByLookup(mailObject, lookup, FALSE);
  if (found == nullptr) return ErrorFailFrom(mailObject);
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, found);
  if (folder == nullptr) return ErrorFail();
  CZIBVOKSourceAndDestination pair;
  pair.SetParentLink(this);
  pair.SetSource(mailObject);
  pair.SetDestination(folder);
  // The qualified name is needed: a virtual call would come back to this override, which expects a
  // mail object and not a pair. The outcome is held in a local so that the link is cleared on
  // success and failure alike.
  const BOOL evaluated = CZCVOKMapiObjectIsChildOfFolder::Evaluate(&pair, result);
  pair.SetParentLink(nullptr);
  return evaluated;
}

// The runtime base skips CZCVOKMapiObjectIsChildOfFolderSpecial, which declares no runtime class.
// That class keeps only the pointer to the folder name, so the name must outlive the condition, as
// a string literal does.
IMPLEMENT_DYNCREATE(CZCVOKMapiObjectIsChildOfFolderSentItems, CZCVOKMapiObjectIsChildOfFolder)
CZCVOKMapiObjectIsChildOfFolderSentItems::CZCVOKMapiObjectIsChildOfFolderSentItems(DWORD classId)
    : CZCVOKMapiObjectIsChildOfFolderSpecial(classId, u"MailFolderSentItems") {}

IMPLEMENT_DYNCREATE(CZCVOKMapiObjectIsChildOfFolderDeletedItems, CZCVOKMapiObjectIsChildOfFolder)
CZCVOKMapiObjectIsChildOfFolderDeletedItems::CZCVOKMapiObjectIsChildOfFolderDeletedItems(DWORD classId)
    : CZCVOKMapiObjectIsChildOfFolderSpecial(classId, u"MailFolderDeletedItems") {}

IMPLEMENT_DYNCREATE(CZCVOKMapiObjectIsChildOfFolderDrafts, CZCVOKMapiObjectIsChildOfFolder)
CZCVOKMapiObjectIsChildOfFolderDrafts::CZCVOKMapiObjectIsChildOfFolderDrafts(DWORD classId)
    : CZCVOKMapiObjectIsChildOfFolderSpecial(classId, u"MailFolderDrafts") {}

// --- Exceptions ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKMapiFolderIsOutbox, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKMapiObjectIsChildOfFolderSentItems, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKMapiObjectIsChildOfFolderDeletedItems, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKMapiObjectIsChildOfFolderDrafts, CVOKException)
