// Mail folders: opening a folder by its entry ID in the session or store that
// holds it, reading a folder's subfolders, creating a subfolder, computing a
// folder's path from the top of its tree, and collecting every folder below a
// folder, breadth first, each folder once. The neighbouring mail classes are
// reached through the class registry by class ID.
#include "mapiactions/folders/folder_actions.h"

#include <string>
#include <vector>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/tables/table_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "system/files/pst_files.h"

namespace {

// Classes of the neighbouring mail parts, reached through the class registry.
constexpr DWORD kStoreClassID = 13000006;
constexpr DWORD kPublicFolderStoreClassID = 13000203;
constexpr DWORD kOpenInSessionClassID = 11000272;
constexpr DWORD kOpenInStoreClassID = 11000111;
constexpr DWORD kObjectsAreTheSameClassID = 14000242;
constexpr DWORD kRootFolderOpenClassID = 11000112;

// The low half of each tag, 0x0102, is MAPI's binary property type, which is why these values are
// read into a CVOKBinary.
constexpr DWORD kTagParentEntryId = 0x0E090102;         // PR_PARENT_ENTRYID
constexpr DWORD kTagIpmSubtreeEntryId = 0x35E00102;     // PR_IPM_SUBTREE_ENTRYID
constexpr DWORD kTagPublicFoldersEntryId = 0x66310102;  // PR_IPM_PUBLIC_FOLDERS_ENTRYID

constexpr ULONG kFolderGeneric = 1;  // FOLDER_GENERIC
// With this flag CreateFolder opens a subfolder that already has the name instead of failing on
// the collision.
constexpr ULONG kOpenIfExists = 1;   // OPEN_IF_EXISTS

// A null object and a class that is not registered both give FALSE, so callers can test a parent
// without checking either first.
BOOL IsOfFolderLayerClass(const CVOKObject* object, DWORD classId) {
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  return object != nullptr && runtimeClass != nullptr && object->IsKindOf(runtimeClass) ? TRUE : FALSE;
}

// The holder stays empty when the class is not registered; callers test GetClass() before they run
// anything with it.
CVOKPtrRuntimeClass FolderLayerClass(DWORD classId) {
  CVOKPtrRuntimeClass holder;
  if (const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId)) holder.Attach(runtimeClass);
  return holder;
}

// The search starts at the parent, so the block itself is not returned even when it is of the
// class.
CVOKInfoBlock* NearestFolderAncestor(CVOKInfoBlock* block, DWORD classId) {
  for (CVOKInfoBlock* up = block != nullptr ? block->GetParent() : nullptr; up != nullptr; up = up->GetParent()) {
    if (IsOfFolderLayerClass(up, classId)) return up;
  }
  return nullptr;
}

}  // namespace

// --- Opening a folder ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderOpen, CVOKAction)

CZAVOKMapiFolderOpen::CZAVOKMapiFolderOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder));
  // Published as a data item under the same name that OpenInContainer reads from the action it
  // ran, so the reason can be passed up from one action to the next.
  AddDataItem(&m_resultNotFound, CVOKString(u"ResultNotFound"), 0);
}

// Prefers a session at any height over a store: for a folder inside a store inside a session the
// answer is the session, although the store is nearer. A public folder with no session above it
// uses the application's mail session and gets null when there is none; only other folders fall
// back to their nearest store.
CVOKInfoBlock* CZAVOKMapiFolderOpen::FindOpenContainer(CZIBVOKMapiFolder* folder) {
  if (folder == nullptr) return nullptr;
  for (CVOKInfoBlock* up = folder->GetParent(); up != nullptr; up = up->GetParent()) {
    if (up->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiSession))) return up;
  }
  if (folder->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) {
    CVOKObject* found = VOKFindByLookup(folder, CVOKLookup(CString(u"Application.AppWideObjects.MailSession")), FALSE);
    return DYNAMIC_DOWNCAST(CZIBVOKMapiSession, found);
  }
  return NearestFolderAncestor(folder, kStoreClassID);
}

// Chooses the open action by the kind of container. The session's action is given the container
// and the folder, the store's action only the folder. A container of neither kind is an error.
BOOL CZAVOKMapiFolderOpen::OpenInContainer(CZIBVOKMapiFolder* folder, CVOKInfoBlock* container) {
  if (folder == nullptr || container == nullptr) return ErrorFail();
  CVOKObject* used = nullptr;
  BOOL opened = FALSE;
  if (container->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiSession))) {
    const CVOKPtrRuntimeClass open = FolderLayerClass(kOpenInSessionClassID);
    if (open.GetClass() == nullptr) return ErrorFail();
    opened = VOKRunTempAction(*this, open, container, folder, &used);
  } else if (IsOfFolderLayerClass(container, kStoreClassID)) {
    const CVOKPtrRuntimeClass open = FolderLayerClass(kOpenInStoreClassID);
    if (open.GetClass() == nullptr) return ErrorFail();
    opened = VOKRunTempAction(*this, open, folder, nullptr, &used);
  } else {
    return ErrorFail();
  }
  if (opened) return TRUE;
  // On failure the action that ran tells whether the folder was missing, as opposed to failing for
  // another reason. Without such an action or item the flag keeps the value it had, and only
  // Execute resets it.
  if (auto* action = DYNAMIC_DOWNCAST(CVOKInfoBlock, used)) {
    if (const CVOKObject* notFound = action->GetDataItem(CString(u"ResultNotFound")))
      m_resultNotFound.SetFrom(notFound);
  }
  return ErrorPropagate();
}

BOOL CZAVOKMapiFolderOpen::Execute(CVOKObject* object) {
  // Reset before the first check, so an action that is run again does not report the outcome of
  // its previous folder.
  m_resultNotFound.SetValue(FALSE);
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, object);
  // The entry ID is required even for a folder that is already open, because this test comes
  // before IsOpen.
  if (folder == nullptr || folder->GetEntryID().IsEmpty()) return ErrorFail();
  if (folder->IsOpen()) return TRUE;
  CVOKInfoBlock* container = FindOpenContainer(folder);
  if (container == nullptr) return ErrorFail();
  return OpenInContainer(folder, container);
}

// --- Reading subfolders ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderSubfoldersGet, CZPVOKMapiTableRows)

CZAVOKMapiFolderSubfoldersGet::CZAVOKMapiFolderSubfoldersGet(DWORD classId) : CZPVOKMapiTableRows(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder));
}

BOOL CZAVOKMapiFolderSubfoldersGet::RunProcess(CVOKObject* object) {
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, object);
  if (folder == nullptr) return ErrorFail();
  CZIBVOKMapiFolders& list = folder->GetSubfolders();
  // Subfolders that were read before are kept and not refreshed, so a caller that wants a new
  // reading must empty the list first. A folder without subfolders leaves the list empty and is
  // read again on the next run.
  if (list.HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  const CRuntimeClass* rowClass = list.GetSubBlockClass();
  if (rowClass == nullptr) return ErrorFail();

  CZIBVOKMapiTable table;
  CZAVOKMapiFolderSubfoldersTableOpen open;
  if (!open.RunWithSourceAndDestination(folder, &table)) return ErrorFailFrom(&open);
  CVOKPtrAutoDeleteObject row;
  // One scratch folder of the list's own class serves the whole walk and is freed by its holder at
  // the end. It never enters the list; RunItem copies from it.
  row.HoldObject(VOKCreateObjectOfClass(rowClass, RUNTIME_CLASS(CZIBVOKMapiFolder)), TRUE);
  auto* rowFolder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, row.GetPtr());
  if (rowFolder == nullptr) return ErrorFail();
  rowFolder->SetParentLink(this);
  // RunItem finds its target through m_list, which is set only while the walk runs. It and the
  // parent link are cleared whether or not the walk succeeded, so neither outlives the objects it
  // points to.
  m_list = &list;
  const BOOL walked = WalkRows(&table, rowFolder, nullptr);
  m_list = nullptr;
  rowFolder->SetParentLink(nullptr);
  return walked;
}

// Makes a new block in the list for the row, since the row object is reused. Only the display name
// and the entry ID are carried over, which is what CZAVOKMapiFolderOpen needs to open the
// subfolder later.
BOOL CZAVOKMapiFolderSubfoldersGet::RunItem(CVOKInfoBlock* item) {
  auto* row = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, item);
  if (row == nullptr || m_list == nullptr) return ErrorFail();
  auto* made =
      DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, m_list->CreateSubBlock(m_list->GetSubBlockClass(), 0, CString(), -1));
  if (made == nullptr) return ErrorFailFrom(m_list);
  made->GetDisplayNameItem().SetFrom(&row->GetDisplayNameItem());
  made->GetEntryID().Copy(row->GetEntryID());
  return TRUE;
}

// --- Creating a subfolder ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderSubfolderCreate, CVOKAction)

CZAVOKMapiFolderSubfolderCreate::CZAVOKMapiFolderSubfolderCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder),
                                                  RUNTIME_CLASS(CZIBVOKMapiFolder));
}

// The source is the block that names the new folder and the destination is its parent, which must
// yield a folder interface. On success the source block holds the interface of the created or
// already existing folder.
BOOL CZAVOKMapiFolderSubfolderCreate::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* source = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, pair->GetSource());
  if (source == nullptr) return ErrorFail();
  // The block names a folder that is not there yet: its name is its own
  // item, not a property of an open folder.
  const CVOKStringUnicodeOrASCII name(source->GetDisplayNameItem());
  CVOKString text;
  name.GetDisplayText(text);
  if (text.IsEmpty()) return ErrorFailNullObject();
  auto* parent = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, pair->GetDestination());
  if (parent == nullptr) return ErrorFail();
  CVOKMapiPtrIMAPIFolder holder;
  if (!parent->GetInterface(&holder) || holder.GetTyped() == nullptr) return ErrorFail();
  auto* mapiFolder = static_cast<IMAPIFolder*>(holder.GetTyped());

  LPMAPIFOLDER created = nullptr;
  HRESULT result = 0;
  if (name.IsWide()) {
    // CreateFolder takes a pointer to non-const text, so it is given a local copy. MAPI_UNICODE
    // must go with it, or the wide text would be read as 8-bit.
    std::u16string wide(text.GetCString().GetString());
    result = mapiFolder->CreateFolder(kFolderGeneric, reinterpret_cast<LPTSTR>(wide.data()), nullptr, nullptr,
                                      MAPI_UNICODE | kOpenIfExists, &created);
    // A store that refuses wide text gets a second try with the name converted to 8-bit. A name
    // that cannot be converted, or converts to nothing, fails here and creates no folder.
    if (IsMapiWideTextRefused(result)) {
      std::string narrow;
      if (!MapiNarrowText(text.GetCString(), 0, narrow) || narrow.empty()) return ErrorFail();
      result = mapiFolder->CreateFolder(kFolderGeneric, reinterpret_cast<LPTSTR>(narrow.data()), nullptr, nullptr,
                                        kOpenIfExists, &created);
      // The folder now carries the converted name, which may differ from the wide one, so the
      // block's name is replaced to match it. This waits for success, so a failed try leaves the
      // original name.
      if (!IsFailedMapiResult(result)) {
        const CVOKStringASCII eightBit(narrow.c_str());
        source->GetDisplayNameItem().SetFrom(&eightBit);
      }
    }
  } else {
    std::string narrow(name.GetASCII().GetText());
    result = mapiFolder->CreateFolder(kFolderGeneric, reinterpret_cast<LPTSTR>(narrow.data()), nullptr, nullptr,
                                      kOpenIfExists, &created);
  }
  // Covers the last attempt made, wide, converted or 8-bit. The parent's interface goes along
  // because the call that failed was made on it.
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  return MapiStoreInterface(*this, source->GetFolderInterface(), created);
}

// --- Copying a folder's place into another store -------------------------------------------

BOOL MapiFolderStructureCopy(CVOKAction* action, CVOKInfoBlock* storeBlock, CVOKInfoBlock* folderBlock,
                             CVOKPtrInfoBlock& result) {
  // Cleared first, so a failure leaves no folder from an earlier call in the result. With no
  // action there is nowhere to record an error, and the function just returns FALSE.
  result.Clear();
  if (action == nullptr) return FALSE;
  auto* source = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, folderBlock);
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, storeBlock);
  if (source == nullptr || store == nullptr) return action->ErrorFail();
  CVOKObject* fetched = nullptr;
  if (!VOKGetDataItemObject(*source, CString(u"FolderPath"), fetched)) return action->ErrorFailFrom(source);
  const CVOKArrayStringUnicodeOrASCII path(source->GetFolderPath());
  // An empty path is an error, so the store's root itself is never returned as the copy.
  if (path.GetCount() == 0) return action->ErrorFail();

  CVOKInfoBlock* rootBlock = store->GetRootFolder();
  if (rootBlock == nullptr) return action->ErrorFailFrom(store);
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKMapiFolderRoot, rootBlock);
  if (root == nullptr) return action->ErrorFail();
  if (!root->IsOpen()) {
    // The root's open action takes the store and opens its root folder.
    const CVOKPtrRuntimeClass open = FolderLayerClass(kRootFolderOpenClassID);
    if (open.GetClass() == nullptr) return action->ErrorFail();
    if (!VOKRunTempAction(*action, open, store, nullptr, nullptr)) return FALSE;
    // The open action may report success while this root block is still closed, so the block
    // itself is checked before anything is read below it.
    if (!root->IsOpen()) return action->ErrorFailNullObject();
  }

  // Walks down one name at a time, using what exists and creating what is missing. For the path
  // "Projects", "2020" it finds or makes "Projects" under the root, then "2020" under that. If a
  // later level fails, folders already created for earlier levels stay in the store.
  CZIBVOKMapiFolder* parent = root;
  for (INT i = 0; i < path.GetCount(); ++i) {
    CVOKStringUnicodeOrASCII name;
    CVOKString text;
    if (!path.GetAt(i, &name) || !name.GetDisplayText(text) || text.IsEmpty()) return action->ErrorFail();
    // The parent's subfolders, read once, as a lookup into them reads them.
    CZAVOKMapiFolderSubfoldersGet read;
    if (!read.Execute(parent)) return action->ErrorFailFrom(&read);
    CZIBVOKMapiFolders& list = parent->GetSubfolders();
    CVOKInfoBlock* found = list.FindSubBlockByDisplayName(text.GetCString(), FALSE);
    if (found == nullptr) {
      // The block is added to the list before the folder exists, because the create action takes
      // the block as its source and reads the name from it.
      CVOKInfoBlock* made = list.CreateSubBlock(list.GetSubBlockClass(), 0, CString(), -1);
      auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, made);
      if (folder == nullptr || !folder->GetDisplayNameItem().SetFrom(&name)) {
        if (made != nullptr) list.RemoveSubBlock(made);
        return action->ErrorFail();
      }
      CZAVOKMapiFolderSubfolderCreate create;
      if (!create.RunWithSourceAndDestination(folder, parent)) {
        // Without this the list would keep a block for a folder that was never created, and the
        // next search by name would find it.
        list.RemoveSubBlock(folder);
        return action->ErrorFailFrom(&create);
      }
      found = folder;
    }
    auto* next = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, found);
    if (next == nullptr) return action->ErrorFail();
    parent = next;
  }
  // After the last name, parent is the deepest folder: a block of the store's own tree, not a
  // separate copy.
  result.Attach(parent);
  return TRUE;
}

// Puts the function into the mail store services, so code there can call it through the pointer.
// It has to run before the first such call.
void InstallMailFolderStructureCopy() { MailStoreServices().copyFolderStructure = &MapiFolderStructureCopy; }

// --- A folder's path -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderPathGet, CVOKAction)

CZAVOKMapiFolderPathGet::CZAVOKMapiFolderPathGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder));
}

BOOL CZAVOKMapiFolderPathGet::Execute(CVOKObject* object) {
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, object);
  if (folder == nullptr) return ErrorFail();
  // A path that was computed once is kept, so a folder renamed or moved later still answers with
  // the old one until the path is emptied.
  if (folder->GetFolderPath().GetCount() > 0) return TRUE;
  const BOOL publicFolder = folder->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder));

  std::vector<CVOKStringUnicodeOrASCII> names;  // the folder first
  CZIBVOKMapiFolder* current = folder;
  // Parents reached through the library, not known as blocks: the last one
  // opened is the current folder.
  CZIBVOKMapiFolder opened[2];
  // Two slots are used in turn, 0, 1, 0, so that the parent being set up never overwrites the
  // current folder, whose parent entry ID still has to be read.
  int openedIndex = 0;
  CVOKBinary topEntryId;
  CVOKInfoBlock* topStore = nullptr;
  // Each round records the current folder's name and then looks for its parent, first among the
  // known blocks and only then through the library. A folder with an empty name ends the whole run
  // with an error, since the path would have a gap.
  for (;;) {
    CVOKStringUnicodeOrASCII name;
    if (!current->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(current);
    if (name.IsEmpty()) return ErrorFailNullObject();
    names.push_back(name);

    CVOKInfoBlock* parent = current->GetParent();
    // Folders sit in a list block that belongs to the parent folder, so the real parent is one
    // step further up.
    if (parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiFolders))) {
      parent = parent->GetParent();
      if (parent == nullptr) return ErrorFail();
    }
    if (parent != nullptr && (parent->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiFolderRoot)) ||
                              parent->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolderAllPublicFolders)) ||
                              IsOfFolderLayerClass(parent, kStoreClassID))) {
      // The block that ends the walk is not recorded: the path starts with the folder directly
      // below the root or store.
      break;
    }
    if (auto* parentFolder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, parent)) {
      current = parentFolder;
      continue;
    }

    // Through the library: the top of the tree's entry ID, once.
    if (topStore == nullptr) {
      // Public folders have their top in the session's public folder store, which is looked up
      // through the application's session. Other folders use the store above them and its IPM
      // subtree.
      if (publicFolder) {
        CVOKLookup lookup(CString(u"Application.AppWideObjects.MailSession"));
        auto* session = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, lookup, FALSE));
        if (session == nullptr) return ErrorFailFrom(&lookup);
        const CRuntimeClass* storeClass = ClassRegistryGetClass(kPublicFolderStoreClassID);
        topStore = storeClass != nullptr ? session->FindSubBlockOfClass(storeClass, TRUE, TRUE) : nullptr;
        if (topStore == nullptr) return ErrorFailFrom(session);
        if (!topStore->ReadNamedValue(MapiValueName(kTagPublicFoldersEntryId), &topEntryId)) {
          return ErrorFailFrom(topStore);
        }
      } else {
        topStore = NearestFolderAncestor(folder, kStoreClassID);
        if (topStore == nullptr) return ErrorFail();
        if (!topStore->ReadNamedValue(MapiValueName(kTagIpmSubtreeEntryId), &topEntryId)) {
          return ErrorFailFrom(topStore);
        }
      }
      // Without the top's entry ID the comparison below could not recognise where the tree ends.
      if (topEntryId.IsEmpty()) return ErrorFailNullObject();
    }
    CZIBVOKMapiFolder& next = opened[openedIndex];
    openedIndex = 1 - openedIndex;
    // A slot that was used before may still hold an open interface. CZAVOKMapiFolderOpen returns
    // at once for an open folder, so the old folder would pass for the new parent.
    next.GetFolderInterface().Clear();
    // The open action searches upwards from the folder for its container, so the link must be in
    // place before Execute is called below.
    next.SetParentLink(topStore);
    CVOKBinary parentEntryId;
    if (!current->ReadNamedValue(MapiValueName(kTagParentEntryId), &parentEntryId)) return ErrorFailFrom(current);
    if (parentEntryId.IsEmpty()) return ErrorFailNullObject();
    next.GetEntryID().Copy(parentEntryId);

    // The parent is the top of the tree: the walk ends there.
    const CVOKPtrRuntimeClass sameClass = FolderLayerClass(kObjectsAreTheSameClassID);
    CVOKPtrAutoDeleteObject sameHolder;
    if (sameClass.GetClass() != nullptr) {
      sameHolder.HoldObject(VOKCreateObjectOfClass(sameClass.GetClass(), RUNTIME_CLASS(CVOKCondition)), TRUE);
    }
    auto* same = DYNAMIC_DOWNCAST(CVOKCondition, sameHolder.GetPtr());
    if (same == nullptr) return ErrorFail();
    // A closed folder holding only the entry ID and the store link is enough to compare. The
    // comparison is left to the condition because MAPI allows different entry IDs for the same
    // object, so unequal bytes prove nothing.
    CZIBVOKMapiFolder top;
    top.SetParentLink(topStore);
    top.GetEntryID().Copy(topEntryId);
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&next);
    pair.SetDestination(&top);
    BOOL isTop = FALSE;
    if (!same->EvaluateObject(&pair, &isTop)) return ErrorFailFrom(same);
    // Leaves before the top's name is recorded, as names are only added at the start of a round.
    if (isTop) break;

    CZAVOKMapiFolderOpen open;
    if (!open.Execute(&next)) return ErrorFailFrom(&open);
    if (!next.IsOpen()) return ErrorFail();
    current = &next;
  }
  // The folder's path is written only after the walk has succeeded, so an error on the way up
  // leaves it empty and a later run tries again. The names were collected from the folder upwards
  // and are added in reverse: "2020", "Projects" becomes "Projects", "2020".
  CVOKArrayStringUnicodeOrASCII& path = folder->GetFolderPath();
  path.SetCount(0);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.Add(&*it)) return ErrorFail();
  }
  return TRUE;
}

// --- Every folder below a folder ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderSubfoldersGetNested, CVOKAction)

CZAVOKMapiFolderSubfoldersGetNested::CZAVOKMapiFolderSubfoldersGetNested(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder),
                                                  RUNTIME_CLASS(CZIBVOKMapiFoldersAssociated));
  AddSubBlock(&m_subfoldersGet, 0);
}

// Takes the first folder off a queue and appends its children at the end. If A holds B and C, and
// B holds D, the queue goes from A to B, C, then to C, D, and the destination receives B, C, D.
// The source is only the starting point and is not added itself.
BOOL CZAVOKMapiFolderSubfoldersGetNested::Execute(CVOKObject* object) {
  CZIBVOKMapiFolder* source = nullptr;
  CZIBVOKMapiFoldersAssociated* destination = nullptr;
  if (!MapiTakePair(*this, object, source, destination)) return FALSE;
  CZIBVOKMapiFoldersAssociated queue;
  CZAVOKMapiFolderOpen open;
  // Looked up once from the source and used for each folder in the queue, so a queued folder does
  // not have to find a container of its own.
  CVOKInfoBlock* container = CZAVOKMapiFolderOpen::FindOpenContainer(source);
  if (container == nullptr) return ErrorFail();
  if (queue.AddAssociated(source) == nullptr) return ErrorFail();

  while (queue.GetCount() > 0) {
    // Declared inside the loop, so what it holds of a loaded folder is released at the end of each
    // round.
    CVOKPtrAutoDeleteObject holder;
    CVOKInfoBlockAssociated* first = queue.GetAt(0);
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, first != nullptr ? first->LoadInfoBlock(holder) : nullptr);
    if (folder == nullptr) return ErrorFail();
    // A folder that cannot be opened or read keeps its errors on the two
    // actions and is passed over.
    if (open.OpenInContainer(folder, container) && m_subfoldersGet.Run(folder, FALSE)) {
      CZIBVOKMapiFolders& list = folder->GetSubfolders();
      for (INT i = 0; i < list.GetSubBlockCount(); ++i) {
        auto* child = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, list.GetSubBlockAt(i));
        if (child == nullptr) continue;
        // The child is queued even when the destination already lists it, so folders below it are
        // still visited.
        queue.AddAssociated(child);
        CVOKInfoBlockAssociated* known = nullptr;
        // Compared by entry ID, so a destination that already holds entries gets no second one for
        // the same ID. A search that succeeds without giving an entry counts as not found.
        if (!destination->FindAssociated(&child->GetEntryID(), FALSE, CString(), known) || known == nullptr) {
          destination->AddAssociated(child);
        }
      }
    }
    // Done for failed folders too. It closes each folder once it is dealt with, so a large tree
    // does not stay open and loaded. It must follow the loop above, which still uses the children
    // in this list.
    folder->GetSubfolders().ResetMembers();
    folder->ClearInterface();
    // Removing the entry is what moves the loop on, and it comes last because the folder was
    // loaded from it.
    queue.RemoveAssociated(queue.GetAt(0));
  }
  // Succeeds even if folders were passed over, so a TRUE result does not promise a complete list.
  return TRUE;
}
