// Opening a profile's message-service table into a table block, through the
// profile's service administration (opened first when needed), with wide text
// unless the library refuses it; the table block records which. A table open
// already is left as it is.
#include "mapiactions/profiles/service_table_open.h"

#include "core/values.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/tables/mapi_table_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/profiles/profile_actions.h"
#include "platform/mapi/mapi_interfaces.h"

// A profile goes in and a readable table of its services comes out: the action makes sure that the
// administration interface is on the profile, asks it for the table and stores that on the table
// block. The interface opened on the way stays with the profile for later calls.
IMPLEMENT_DYNCREATE(CZAVOKMapiProfileMsgServiceTableOpen, CVOKAction)

CZAVOKMapiProfileMsgServiceTableOpen::CZAVOKMapiProfileMsgServiceTableOpen(DWORD classId) : CVOKAction(classId) {
  CVOKPtrRuntimeClass source;
  source.Attach(RUNTIME_CLASS(CZIBVOKMapiProfile));
  CVOKPtrRuntimeClass destination;
  destination.Attach(RUNTIME_CLASS(CZIBVOKMapiTable));
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), source, destination);
}

BOOL CZAVOKMapiProfileMsgServiceTableOpen::Execute(CVOKObject* object) {
  CZIBVOKMapiProfile* profile = nullptr;
  CZIBVOKMapiTable* table = nullptr;
  if (!MapiTakePair(*this, object, profile, table)) return FALSE;
  if (table->IsOpen()) return TRUE;
  if (profile->GetServiceAdmin().GetTyped() == nullptr) {
    CVOKPtrRuntimeClass open;
    open.Attach(RUNTIME_CLASS(CZAVOKMapiProfileMsgServiceAdminOpen));
    // The open action leaves the interface on the profile, which is why it is read from there
    // again afterwards and tested for null.
    if (!VOKRunTempAction(*this, open, profile, nullptr, nullptr)) return ErrorPropagate();
  }
  auto* admin = static_cast<IMsgServiceAdmin*>(profile->GetServiceAdmin().GetTyped());
  if (admin == nullptr) return ErrorFail();
  const mBOOL wide(TRUE);
  // Set before the call and corrected on a refusal, so that the flag agrees with the text form of
  // the table finally stored.
  table->SetDataItemValue(CString(u"Unicode"), &wide);
  LPMAPITABLE returned = nullptr;
  HRESULT result = admin->GetMsgServiceTable(MAPI_UNICODE, &returned);
  if (IsMapiWideTextRefused(result)) {
    const mBOOL narrow(FALSE);
    table->SetDataItemValue(CString(u"Unicode"), &narrow);
    result = admin->GetMsgServiceTable(0, &returned);
  }
  // The administration made the failing call, so it is handed over along with the result for
  // MAPI's error details.
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &profile->GetServiceAdmin());
  return MapiStoreInterface(*this, table->GetTableInterface(), returned);
}
