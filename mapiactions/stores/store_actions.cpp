// Opening the message stores of a session: a store by its entry ID in the
// session that holds it, the public-folder store of a session, and the
// condition that tells whether a store is the public-folder store (by its
// provider, PR_MDB_PROVIDER, compared byte for byte).
#include "mapiactions/stores/store_actions.h"

#include "directory/objects/ad_object.h"
#include "core/containers/object_lock.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "platform/mapi/mapi_interfaces.h"

namespace {

// The nearest session above the block; null when none.
CZIBVOKMapiSession* StoreSessionAbove(const CVOKInfoBlock* block) {
  for (CVOKInfoBlock* up = block->GetParent(); up != nullptr; up = up->GetParent()) {
    if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, up)) return session;
  }
  return nullptr;
}

// The store's provider (its PR_MDB_PROVIDER) read into the binary; FALSE
// when the read fails.
BOOL StoreProviderValue(CZIBVOKMapiStore& store, CVOKBinary& provider) {
  provider.Clear();
  return store.ReadNamedValue(MapiValueName(PR_MDB_PROVIDER), &provider);
}

BOOL StoreSameBytes(const CVOKBinary& left, const CVOKBinary& right) {
  if (left.GetSize() != right.GetSize()) return FALSE;
  for (INT_PTR i = 0; i < left.GetSize(); ++i) {
    if (left.GetData()[i] != right.GetData()[i]) return FALSE;
  }
  return TRUE;
}

}  // namespace

// --- Opening a store in the session above it ------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreOpen, CVOKAction)

CZAVOKMapiStoreOpen::CZAVOKMapiStoreOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiStore));
}

BOOL CZAVOKMapiStoreOpen::Execute(CVOKObject* object) {
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, object);
  if (store == nullptr) return ErrorFail();
  // A session's stores are shared by every thread that works in the session
  // (the application-wide mail session of the real-time threads): one thread
  // at a time opens a store, and a thread that finds it open has seen the
  // whole open.
  const CVOKObjectLock opening(store);
  if (!opening.IsLocked()) return ErrorFail();
  if (store->IsOpen()) return TRUE;
  CZIBVOKMapiSession* session = StoreSessionAbove(store);
  if (session == nullptr) return ErrorFail();
  CZAVOKMapiStoreOpenInSession open;
  if (!open.RunWithSourceAndDestination(session, store)) return ErrorFailFrom(&open);

  CVOKInfoBlock* owner = nullptr;
  session->GetLogonOwner(owner);
  const bool mailboxLogon = owner != nullptr && owner->IsKindOf(RUNTIME_CLASS(CZIBVOKADUser));
  if (mailboxLogon && !store->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiStorePublicFolders))) {
    BOOL isPublic = FALSE;
    if (!VOKEvaluateTempConditionSourceAndDestination(*this, RUNTIME_CLASS(CZCVOKMapiStoreIsPublicFolders), session,
                                                      store, &isPublic)) {
      store->ClearInterface();
      return ErrorPropagate();
    }
    if (isPublic) {
      // In a mailbox session the public folders are reached only through
      // the session's own public-folder store block.
      store->ClearInterface();
      return ErrorFailNullObject();
    }
  }
  return TRUE;
}

// --- Opening a store by its entry ID -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreOpenInSession, CVOKAction)

CZAVOKMapiStoreOpenInSession::CZAVOKMapiStoreOpenInSession(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession),
                                                  RUNTIME_CLASS(CZIBVOKMapiStore));
}

BOOL CZAVOKMapiStoreOpenInSession::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, pair->GetDestination());
  if (store == nullptr) return ErrorFail();
  // The store's lock, as CZAVOKMapiStoreOpen takes it (re-entrant).
  const CVOKObjectLock opening(store);
  if (!opening.IsLocked()) return ErrorFail();
  if (store->IsOpen()) return TRUE;
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, pair->GetSource());
  if (session == nullptr || !session->IsLoggedOn() || store->GetEntryID().GetSize() == 0) return ErrorFail();
  auto* mapiSession = static_cast<IMAPISession*>(session->GetSessionInterface().GetTyped());
  CVOKBinary& entryId = store->GetEntryID();
  LPMDB opened = nullptr;
  const HRESULT result = mapiSession->OpenMsgStore(0, static_cast<ULONG>(entryId.GetSize()),
                                                   reinterpret_cast<LPENTRYID>(entryId.GetData()), nullptr,
                                                   MDB_NO_DIALOG | MDB_WRITE | MDB_TEMPORARY | MDB_NO_MAIL, &opened);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &session->GetSessionInterface());
  return MapiStoreInterface(*this, store->GetStoreInterface(), opened);
}

// --- The public-folder store of a session -----------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiStoreOpenPublicFolders, CVOKAction)

CZAVOKMapiStoreOpenPublicFolders::CZAVOKMapiStoreOpenPublicFolders(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession));
}

BOOL CZAVOKMapiStoreOpenPublicFolders::Execute(CVOKObject* object) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, object);
  if (session == nullptr) return ErrorFail();
  CZIBVOKMapiStorePublicFolders& publicStore = session->GetPublicFoldersStore();
  // One thread fills and opens the public-folder store of a shared session;
  // the others wait and find it filled (the store's lock, which the open
  // takes again).
  const CVOKObjectLock filling(&publicStore);
  if (!filling.IsLocked()) return ErrorFail();
  if (publicStore.GetEntryID().GetSize() != 0) return TRUE;

  // The stores list, read through its lookup so that it is filled on the
  // way.
  auto* stores =
      DYNAMIC_DOWNCAST(CZIBVOKMapiStores, VOKFindByLookup(session, CVOKLookup(CString(u"MailStores")), TRUE));
  if (stores == nullptr) return ErrorFailFrom(session);
  for (INT i = 0; i < stores->GetStoreCount(); ++i) {
    CZIBVOKMapiStore* store = stores->GetStore(i);
    CVOKBinary provider;
    if (!StoreProviderValue(*store, provider) || !IsMapiPublicStoreProvider(provider)) continue;
    publicStore.SetFrom(store);
    break;
  }
  CZAVOKMapiStoreOpen open;
  open.SetParentLink(this);
  const BOOL opened = open.Execute(&publicStore);
  open.SetParentLink(nullptr);
  if (!opened) return ErrorFailFrom(&open);
  return TRUE;
}

// --- Is a store the public-folder store ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiStoreIsPublicFolders, CVOKCondition)

CZCVOKMapiStoreIsPublicFolders::CZCVOKMapiStoreIsPublicFolders(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession),
                                                  RUNTIME_CLASS(CZIBVOKMapiStore));
}

BOOL CZCVOKMapiStoreIsPublicFolders::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, pair->GetSource());
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, pair->GetDestination());
  if (session == nullptr || store == nullptr) return ErrorFail();
  CVOKBinary provider;
  if (!StoreProviderValue(*store, provider)) return ErrorFailFrom(store);
  if (provider.GetSize() == 0) return ErrorFailNullObject();
  if (IsMapiPublicStoreProvider(provider)) {
    result = TRUE;
    return TRUE;
  }
  CZAVOKMapiStoreOpenPublicFolders open;
  if (!open.Execute(session)) return ErrorFailFrom(&open);
  const CVOKBinary& publicId = session->GetPublicFoldersStore().GetEntryID();
  if (publicId.GetSize() == 0 || store->GetEntryID().GetSize() == 0) return ErrorFail();
  result = StoreSameBytes(publicId, store->GetEntryID());
  return TRUE;
}
