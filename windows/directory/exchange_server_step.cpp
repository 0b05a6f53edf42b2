// The guide step that names an Exchange server: the name is typed into the
// server's display name and the server is located in the directory when the
// step is left.
//
// This file defines what exchange_server_step.h declares. The dialog templates
// of its windows are in the resource scripts of windows/directory/resources/.
#include "windows/directory/exchange_server_step.h"

#include "core/strings/literal.h"
#include "dialog/wizard/guide.h"
#include "dialog/wizard/working.h"
#include "directory/actions/locate_actions.h"
#include "directory/exchange/exchange_blocks.h"

IMPLEMENT_DYNCREATE(CZWGVOKServerExchange, CVOKWindowStep)

CZWGVOKServerExchange::CZWGVOKServerExchange() : CZWGVOKServerExchange(0, RUNTIME_CLASS(CZIBVOKExchangeServer), 0) {}

CZWGVOKServerExchange::CZWGVOKServerExchange(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD titleTextId)
    : CVOKWindowStep(classId, infoBlockClass, kTemplate, titleTextId) {
  CVOKLookup name;
  name.AddPathText(CString(u"InfoBlock.DisplayName"));
  AddItem(kNameEdit, name, kVOKNoSelectionIndex);
  SetItemTextResource(kPageText, kPageTextID);
  // Next only once a name is typed.
  GetDependsOn().Add(CVOKWindowGuide::kNext, kNameEdit, 5);
}

BOOL CZWGVOKServerExchange::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, block);
  if (server == nullptr) return FALSE;
  // The typed name is the server's common name in the directory.
  const auto* name = DYNAMIC_DOWNCAST(CVOKString, server->GetDataItem(u"DisplayName"));
  const CVOKStringLiteral cn(name != nullptr ? name->GetCString() : CString());
  if (server->GetPropCache().SetProp(CString(u"cn"), &cn) == nullptr) return ErrorFail();
  CZAVOKADObjectLocate locate;
  BOOL located = FALSE;
  {
    CZWVOKWorkingAuto working(parent, &locate, kLocatingTextID);
    located = locate.Run(server, FALSE);
  }
  if (located) return TRUE;
  // The search keeps its errors on the action, or on the server when its
  // starting point cannot be found.
  if (locate.GetErrorCount() > 0) return ErrorFailFrom(&locate);
  if (server->GetErrorCount() > 0) return ErrorFailFrom(server);
  return ErrorFail();
}
