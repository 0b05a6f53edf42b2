#include "mapiactions/sessions/session_stores.h"

#include <memory>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/input.h"
#include "mapi/objects/mapi_session.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "platform/mapi/mapi_interfaces.h"

namespace {

constexpr DWORD kStoresTableClassId = 13000039;
constexpr LONG kStoresRowsPerQuery = 100;

// The session's store table: wide text first, then without the flag when
// the library refuses it.
HRESULT OpenStoresTable(IMAPISession* session, LPMAPITABLE* table) {
  HRESULT result = session->GetMsgStoresTable(MAPI_UNICODE, table);
  if (IsMapiWideTextRefused(result)) result = session->GetMsgStoresTable(0, table);
  return result;
}

// Releases the table when it goes out of scope.
struct StoresTableRelease {
  void operator()(IMAPITable* table) const {
    if (table != nullptr) table->Release();
  }
};

// Frees the row set when it goes out of scope.
struct StoresRowsFree {
  void operator()(SRowSet* rows) const { CallFreeProws(rows); }
};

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
  if (!table->GetInterfacePtr(holder) || holder == nullptr) return ErrorFail();
  LPMAPITABLE opened = nullptr;
  const HRESULT result =
      OpenStoresTable(static_cast<IMAPISession*>(session->GetSessionInterface().GetTyped()), &opened);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &session->GetSessionInterface());
  return MapiStoreInterface(*this, *holder, opened);
}

// --- Reading the stores once ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionStoresGet, CVOKProcess)

CZAVOKMapiSessionStoresGet::CZAVOKMapiSessionStoresGet(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession));
}

BOOL CZAVOKMapiSessionStoresGet::RunProcess(CVOKObject* object) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, object);
  if (session == nullptr) return ErrorFail();
  if (session->GetStores().GetStoreCount() > 0) return TRUE;
  if (!session->IsLoggedOn()) return ErrorFail();
  LPMAPITABLE opened = nullptr;
  const HRESULT result =
      OpenStoresTable(static_cast<IMAPISession*>(session->GetSessionInterface().GetTyped()), &opened);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &session->GetSessionInterface());
  std::unique_ptr<IMAPITable, StoresTableRelease> table(opened);
  if (table == nullptr) return ErrorFailNullObject();

  m_session = session;
  BOOL ok = TRUE;
  while (ok) {
    LPSRowSet fetched = nullptr;
    const HRESULT queried = table->QueryRows(kStoresRowsPerQuery, 0, &fetched);
    std::unique_ptr<SRowSet, StoresRowsFree> rows(fetched);
    if (IsFailedMapiResult(queried)) {
      ok = ErrorFailMapi(queried);
      break;
    }
    if (rows == nullptr || rows->cRows == 0) break;
    for (ULONG i = 0; i < rows->cRows && ok; ++i) {
      CZIBVOKMapiStore store;
      if (!store.FillFromRow(rows->aRow[i].lpProps, rows->aRow[i].cValues)) {
        ok = ErrorFailFrom(&store);
        break;
      }
      // A run on a worker thread stops when asked to.
      if (GetCurrentThreadInfo() != nullptr && CheckPauseAndStop()) {
        ok = ErrorFailCancelled();
        break;
      }
      if (!RunItem(&store)) ok = FALSE;
    }
  }
  m_session = nullptr;
  return ok;
}

BOOL CZAVOKMapiSessionStoresGet::RunItem(CVOKInfoBlock* item) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, m_session);
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, item);
  if (session == nullptr || store == nullptr) return ErrorFail();
  CVOKInfoBlock* added = session->GetStores().AddSubBlock(static_cast<const CVOKInfoBlock*>(store));
  if (added == nullptr) return ErrorFailFrom(session);
  return TRUE;
}
