// The message stores of a logged-on session: opening the store table (wide text
// first, then without it when the library refuses), listing the stores over it,
// and reading them once into the session's stores list.
#include "mapiactions/sessions/session_stores.h"

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/input.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "platform/mapi/mapi_interfaces.h"
#include "infoblock/block/block_values.h"

namespace {

constexpr DWORD kStoresTableClassId = 13000039;

// The session's store table: wide text first, then without the flag when
// the library refuses it.
HRESULT OpenStoresTable(IMAPISession* session, LPMAPITABLE* table) {
  HRESULT result = session->GetMsgStoresTable(MAPI_UNICODE, table);
  if (IsMapiWideTextRefused(result)) result = session->GetMsgStoresTable(0, table);
  return result;
}

}  // namespace

// --- The store table -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionStoresTableOpen, CVOKAction)

CZAVOKMapiSessionStoresTableOpen::CZAVOKMapiSessionStoresTableOpen(DWORD classId) : CVOKAction(classId) {
  const CRuntimeClass* tableClass = ClassRegistryGetClass(kStoresTableClassId);
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession),
                                                  tableClass != nullptr ? tableClass : RUNTIME_CLASS(CVOKInfoBlock));
}

BOOL CZAVOKMapiSessionStoresTableOpen::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  CVOKInfoBlock* table = DYNAMIC_DOWNCAST(CVOKInfoBlock, pair->GetDestination());
  const CRuntimeClass* tableClass = ClassRegistryGetClass(kStoresTableClassId);
  if (table == nullptr || tableClass == nullptr || !table->IsKindOf(tableClass)) return ErrorFail();
  if (table->IsInterfaceOpen()) return TRUE;
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, pair->GetSource());
  if (session == nullptr || !session->IsLoggedOn()) return ErrorFail();
  CVOKPtrIUnknown* holder = nullptr;
  if (!VOKGetInterfacePtr(*table, holder) || holder == nullptr) return ErrorFail();
  LPMAPITABLE opened = nullptr;
  const HRESULT result =
      OpenStoresTable(static_cast<IMAPISession*>(session->GetSessionInterface().GetTyped()), &opened);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &session->GetSessionInterface());
  return MapiStoreInterface(*this, *holder, opened);
}

// --- Listing the stores ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKMapiSessionStores, CZPVOKMapiTableRows)

CZPVOKMapiSessionStores::CZPVOKMapiSessionStores(DWORD classId) : CZPVOKMapiTableRows(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession));
}

BOOL CZPVOKMapiSessionStores::RunProcess(CVOKObject* object) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, object);
  if (session == nullptr) return ErrorFail();
  CZIBVOKMapiTable table;
  CZIBVOKMapiStore store;
  CZAVOKMapiSessionStoresTableOpen open;
  if (!open.RunWithSourceAndDestination(session, &table)) return ErrorFailFrom(&open);
  m_session = session;
  // Listed from any thread (a lookup into the session's stores): a thread
  // with no record of its own gets one for the walk, so nothing but a stop
  // asked of it ends the walk.
  const CVOKThreadInfoScope thread;
  const BOOL walked = WalkRows(&table, &store, nullptr);
  m_session = nullptr;
  return walked;
}

// --- Reading the stores once ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionStoresGet, CZPVOKMapiSessionStores)

CZAVOKMapiSessionStoresGet::CZAVOKMapiSessionStoresGet(DWORD classId) : CZPVOKMapiSessionStores(classId) {}

BOOL CZAVOKMapiSessionStoresGet::RunProcess(CVOKObject* object) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, object);
  if (session == nullptr) return ErrorFail();
  if (session->GetStores().GetStoreCount() > 0) return TRUE;
  return CZPVOKMapiSessionStores::RunProcess(session);
}

BOOL CZAVOKMapiSessionStoresGet::RunItem(CVOKInfoBlock* item) {
  CZIBVOKMapiSession* session = GetWalkedSession();
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, item);
  if (session == nullptr || store == nullptr) return ErrorFail();
  CVOKInfoBlock* added = session->GetStores().AddSubBlock(static_cast<const CVOKInfoBlock*>(store));
  if (added == nullptr) return ErrorFailFrom(session);
  return TRUE;
}
