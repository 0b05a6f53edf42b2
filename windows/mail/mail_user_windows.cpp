#include "windows/mail/mail_user_windows.h"

#include "platform/ui/pickers.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWIBVOKMailUserAdd, CVOKWindow)

CZWIBVOKMailUserAdd::CZWIBVOKMailUserAdd() : CVOKWindow(kClassID, nullptr, kTemplate, kTitleTextID) {
  AddDataItem(&m_address, u"EmailAddressAdd", 0);
  AddItem(kAddressEdit, VOKOwnItem(u"EmailAddressAdd"), kVOKNoSelectionIndex);
  GetDependsOn().Add(IDOK, kAddressEdit, 0);
}

BOOL CZWIBVOKMailUserAdd::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  const CString& address = m_address.GetCString();
  INT ats = 0;
  for (INT i = 0; i < address.GetLength(); ++i) {
    if (address[i] == u'@') ++ats;
  }
  if (ats != 1) return ErrorFailContext(kAddressError);
  return CVOKWindow::WriteListedConfigs(block, parent);
}
