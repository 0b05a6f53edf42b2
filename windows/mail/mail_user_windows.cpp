// The windows of mail users: the window that asks for an e-mail address.
//
// This file defines what mail_user_windows.h declares. The windows' controls
// are bound to data items of the block they edit (VOKEditedPath): OK writes
// what was typed into that block, whose configuration file keeps it once the
// block is saved; Cancel leaves the block as it was. The dialog templates of
// its windows are in the resource scripts of windows/mail/resources/.
#include "windows/mail/mail_user_windows.h"

#include "directory/objects/ad_object.h"
#include "mapi/messages/email_addresses.h"
#include "mapi/messages/mapi_mail_user.h"
#include "platform/ui/pickers.h"
#include "windows/window_lookups.h"
#include "infoblock/block/block_display.h"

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

IMPLEMENT_DYNCREATE(CZWIBVOKEmailAddress, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKEmailAddressADUsersOnly, CZWIBVOKEmailAddress)
IMPLEMENT_DYNCREATE(CZWIBVOKMailUserModify, CVOKWindow)

CZWIBVOKEmailAddress::CZWIBVOKEmailAddress() : CZWIBVOKEmailAddress(kClassID) {}

CZWIBVOKEmailAddress::CZWIBVOKEmailAddress(DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CZIBVOKEmailAddress), kTemplate, kTitleTextID) {
  AddItem(kAddressEdit, VOKEditedPath(u"EmailAddress"), kVOKNoSelectionIndex);
  AddItemButtonCustom(kDirectoryButton, 0, 0);
}

BOOL CZWIBVOKEmailAddress::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* /*chosen*/) {
  if (dialog == nullptr || button == nullptr) return ErrorFail();
  if (button->GetID() == kDirectoryButton) return ErrorFail();
  return TRUE;
}

CZWIBVOKEmailAddressADUsersOnly::CZWIBVOKEmailAddressADUsersOnly() : CZWIBVOKEmailAddress(kClassID) {}

BOOL CZWIBVOKEmailAddressADUsersOnly::OnItemCommand(CVOKObject* /*dialog*/, CZZVOKWindowItem* button,
                                                    CVOKArrayPtr* /*chosen*/) {
  if (button == nullptr) return ErrorFail();
  if (button->GetID() != kDirectoryButton) return TRUE;
  auto* address = DYNAMIC_DOWNCAST(CZIBVOKEmailAddress, GetShownBlock());
  if (address == nullptr) return ErrorFail();
  CZIBVOKADUser user;
  user.SetParentLink(address);
  if (!VOKDisplayForEditWithClass(user, kUserWindowClassID)) {
    return user.GetErrorCount() > 0 ? ErrorFailFrom(&user) : ErrorFailCancelled();
  }
  CVOKString mail;
  if (!user.ReadNamedValue(CString(u"LDAP=mail"), &mail)) return ErrorFailFrom(&user);
  if (mail.GetCString().IsEmpty()) return ErrorFailNullObject();
  address->GetEmailAddress() = mail.GetCString();
  return TRUE;
}

CZWIBVOKMailUserModify::CZWIBVOKMailUserModify()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKMapiMailUser), kTemplate, kTitleTextID) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedPath(u"EmailAddressesNoTypes"));
  AddItemList(kAddressList, list);
  AddItemButton(kAddButton, CVOKLookup(), 1001, kAddressList, 0, FALSE);
  AddItemButton(kRemoveButton, CVOKLookup(), 1003, kAddressList, 0, FALSE);
  GetDependsOn().Add(IDOK, kAddressList, 5);
}
