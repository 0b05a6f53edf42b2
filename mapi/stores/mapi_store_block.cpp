// The message stores of a session: one store with its root folder and standard
// folders (opened when a lookup steps into them), the public-folder store
// (recognised by its provider's fixed 16-byte ID) with the folder of all public
// folders, and the list of a session's stores.
#include "mapi/stores/mapi_store_block.h"

#include <cstring>
#include <memory>

#include "core/seams.h"
#include "infoblock/block/names.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/block_rules.h"

namespace {

constexpr DWORD kStoreFolderClassId = 13000007;
constexpr DWORD kRootFolderClassId = 13000142;
constexpr DWORD kAllPublicFoldersClassId = 13000417;
constexpr DWORD kStoresOpenActionId = 11000110;

constexpr BYTE kPublicStoreProvider[16] = {0x78, 0xB2, 0xFA, 0x70, 0xAF, 0xF7, 0x11, 0xCD,
                                           0x9B, 0xC8, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A};

// The store's named value read into a binary; FALSE when the read fails.
BOOL StoreBinaryValue(CVOKInfoBlock& store, const CString& name, CVOKBinary& out) {
  out.Clear();
  return store.ReadNamedValue(name, &out);
}

}  // namespace

BOOL IsMapiPublicStoreProvider(const CVOKBinary& provider) {
  return provider.GetSize() == sizeof(kPublicStoreProvider) &&
                 std::memcmp(provider.GetData(), kPublicStoreProvider, sizeof(kPublicStoreProvider)) == 0
             ? TRUE
             : FALSE;
}

// --- One store ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiStore, CZIBVOKMapiObject)

CZIBVOKMapiStore::CZIBVOKMapiStore(DWORD classId) : CZIBVOKMapiObject(classId) {
  ReplaceInterface(&m_storeInterface);
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemSaved);
  SetUniqueKeyDataItem(&m_entryId, kItemSaved);
  AddDataItem(&m_defaultStore, CVOKString(u"DefaultStore"), kItemNotSaved);
  AddAlias(CString(u"DisplayName"), PR_DISPLAY_NAME_W);
  AddAlias(CString(u"EntryID"), PR_ENTRYID);
  AddAlias(CString(u"DefaultStore"), PR_DEFAULT_STORE);

  m_rootFolder = AddFolder(kRootFolderClassId, nullptr, 11000112);
  m_deletedItems = AddFolder(kStoreFolderClassId, u"MailFolderDeletedItems", 11000144);
  m_sentItems = AddFolder(kStoreFolderClassId, u"MailFolderSentItems", 11000145);
  m_outbox = AddFolder(kStoreFolderClassId, u"MailFolderOutbox", 11000146);
  m_inbox = AddFolder(kStoreFolderClassId, u"MailFolderInbox", 11000147);
  m_drafts = AddFolder(kStoreFolderClassId, u"MailFolderDrafts", 11000206);
  // The root of the folder tree shows, and saves, the store's name.
  if (m_rootFolder != nullptr) m_rootFolder->ReplaceDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
}

CZIBVOKMapiStore::~CZIBVOKMapiStore() {
  // The folders go first: the root folder shares the store's display name.
  ClearInterface();
  for (CVOKInfoBlock** folder : {&m_drafts, &m_inbox, &m_outbox, &m_sentItems, &m_deletedItems, &m_rootFolder}) {
    if (*folder != nullptr) RemoveSubBlock(*folder);
    *folder = nullptr;
  }
  m_storeInterface.Clear();
}

CVOKInfoBlock* CZIBVOKMapiStore::AddFolder(DWORD folderClassId, const char16_t* name, DWORD openActionId) {
  const CRuntimeClass* folderClass = ClassRegistryGetClass(folderClassId);
  if (folderClass == nullptr || !folderClass->IsDerivedFrom(RUNTIME_CLASS(CVOKInfoBlock))) return nullptr;
  CVOKInfoBlock* folder = CreateSubBlock(folderClass, 0, name != nullptr ? CString(name) : CString(), -1);
  if (folder == nullptr) return nullptr;
  if (const CRuntimeClass* action = ClassRegistryGetClass(openActionId)) SetMemberSubBlockClass(folder, action);
  return folder;
}

// --- The public-folder store ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiStorePublicFolders, CZIBVOKMapiStore)

CZIBVOKMapiStorePublicFolders::CZIBVOKMapiStorePublicFolders(DWORD classId) : CZIBVOKMapiStore(classId) {
  m_allPublicFolders = AddFolder(kAllPublicFoldersClassId, u"MailFolderAllPublicFolders", 11000166);
}

CZIBVOKMapiStorePublicFolders::~CZIBVOKMapiStorePublicFolders() {
  ClearInterface();
  if (m_allPublicFolders != nullptr) RemoveSubBlock(m_allPublicFolders);
  m_allPublicFolders = nullptr;
}

// --- The stores of a session ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiStores, CZIBVOKMapiObject)

CZIBVOKMapiStores::CZIBVOKMapiStores(DWORD classId) : CZIBVOKMapiObject(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKMapiStore), 1);
}

INT CZIBVOKMapiStores::GetStoreCount() const {
  INT count = 0;
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    if (DYNAMIC_DOWNCAST(CZIBVOKMapiStore, GetSubBlockAt(i)) != nullptr) ++count;
  }
  return count;
}

CZIBVOKMapiStore* CZIBVOKMapiStores::GetStore(INT index) const {
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, GetSubBlockAt(i));
    if (store != nullptr && index-- == 0) return store;
  }
  return nullptr;
}

CZIBVOKMapiStore* CZIBVOKMapiStores::FindDefaultStore() const {
  for (INT i = 0; i < GetStoreCount(); ++i) {
    CZIBVOKMapiStore* store = GetStore(i);
    if (store->GetDefaultStoreFlag().GetValue()) return store;
  }
  return nullptr;
}

BOOL CZIBVOKMapiStores::GetNamedObject(const CString& name, CVOKObject*& out) {
  const bool wantDefault = name.Compare(CString(u"DefaultStore")) == 0 || VOKIsSameName(name, u"DefaultStore");
  const bool wantPublic = name.Compare(CString(u"PublicFolders")) == 0 || VOKIsSameName(name, u"PublicFolders");
  if (!wantDefault && !wantPublic) return CZIBVOKMapiObject::GetNamedObject(name, out);
  out = nullptr;
  CZIBVOKMapiStore* found = nullptr;
  if (wantDefault) {
    found = FindDefaultStore();
  } else {
    for (INT i = 0; i < GetStoreCount() && found == nullptr; ++i) {
      CZIBVOKMapiStore* store = GetStore(i);
      CVOKBinary provider;
      if (StoreBinaryValue(*store, MapiValueName(PR_MDB_PROVIDER), provider) && IsMapiPublicStoreProvider(provider)) {
        found = store;
      }
    }
  }
  if (found == nullptr) return ErrorFail();
  const CRuntimeClass* openClass = ClassRegistryGetClass(kStoresOpenActionId);
  if (openClass == nullptr) return ErrorFail();
  // An action of this call's own, not one kept among the list's temporary
  // sub-blocks: the list of a shared session is read by other threads
  // meanwhile, and two threads must not run one action object. The open
  // itself takes the store's lock.
  std::unique_ptr<CObject> made(openClass->CreateObject());
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, made.get());
  if (action == nullptr) return ErrorFail();
  action->SetParentLink(this);
  const BOOL opened = VOKRunAction(*this, action, found, nullptr);
  action->SetParentLink(nullptr);
  if (!opened) return FALSE;
  out = found;
  return TRUE;
}
