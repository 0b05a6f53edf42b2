// The editor windows of the message sender and recipients conditions and
// exceptions: a list of directory objects and plain e-mail addresses, with
// buttons that add a typed address or objects picked in the directory.
//
// This file defines what mail_user_condition_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/mail/resources/.
#include "windows/mail/mail_user_condition_windows.h"

#include <string>

#include "dialog/host/dlg_wnd.h"
#include "mapi/messages/email_addresses.h"
#include "mapiactions/conditions/mail_user_conditions.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "windows/directory/browse_windows.h"
#include "windows/edited_block.h"
#include "windows/mail/mail_user_windows.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWCVOKMsgSender, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKMsgSender, CZWCVOKMsgSender)
IMPLEMENT_DYNCREATE(CZWCVOKMsgRecips, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKMsgRecips, CZWCVOKMsgRecips)

namespace {

constexpr DWORD kList = CZWCVOKMsgSender::kAddressList;

// From the directory window: the editor above it, its edited block, the
// block's address list.
CVOKLookup AddressListFromBrowser(const CVOKWindow& editor) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"Parent!Class=") + CString::FromAscii(std::to_string(editor.GetClassID()).c_str()) +
                     CString(u".InfoBlock"));
  lookup.AddClassItem(RUNTIME_CLASS(CZIBVOKADObjectsAssociatedOrEmailAddresses));
  return lookup;
}

}  // namespace

// --- The shared list ---------------------------------------------------------------------------

void CZWCVOKMsgSender::DeclareAddressList(CVOKWindow& window) {
  CZZVOKWindowList list;
  // Each record shows its display text.
  list.SetLookupSource(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKADObjectsAssociatedOrEmailAddresses)));
  window.AddItemList(kList, list);
  window.AddItemButtonTyped(kAddAddressButton, CVOKLookup(), 1023, 0, kList, 0, FALSE);
  window.AddItemButtonTyped(kAddDirectoryButton, CVOKLookup(), 1023, 0, kList, 0, FALSE);
  window.AddItemButton(kRemoveButton, CVOKLookup(), 1003, kList, 0, FALSE);
  window.GetDependsOn().Add(IDOK, kList, 5);
}

BOOL CZWCVOKMsgSender::AddToAddressList(CVOKWindow& window, CVOKObject* dialog, CZZVOKWindowItem* button) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr || button == nullptr) return window.ErrorFail();
  const DWORD id = button->GetID();
  if (id != kAddAddressButton && id != kAddDirectoryButton) return TRUE;
  auto* condition = VOKEditedBlockOf<CZCVOKTypeMailUsers>(window);
  if (condition == nullptr) return window.ErrorFail();
  CZIBVOKADObjectsAssociatedOrEmailAddresses& addresses = condition->GetAddressList();
  CVOKArrayPtr added;
  if (id == kAddAddressButton) {
    CZWIBVOKMailUserAdd ask;
    if (!ask.ShowWindowDialog(nullptr, dialog)) return window.ErrorFailCancelled();
    const CString address = ask.GetEmailAddressAdd().GetCString();
    if (address.IsEmpty()) return window.ErrorFailCancelled();
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, addresses.AddNewAssociated());
    if (record == nullptr) return window.ErrorFailFrom(&addresses);
    record->m_class = CString(u"emailAddress");
    record->m_dn = address;
    record->m_displayName = address;
    added.AddPtr(record);
  } else {
    CZWVOKADGroupsUsersContacts browser;
    browser.SetParentLink(&window);
    browser.SetExclusion(AddressListFromBrowser(window));
    CZIBVOKADObjectsAssociated picked;
    if (!browser.ShowWindowDialog(&picked, dialog)) return TRUE;
    for (INT i = 0; i < picked.GetCount(); ++i) {
      CVOKInfoBlockAssociated* record = addresses.AddAssociated(picked.GetAt(i));
      if (record == nullptr) return window.ErrorFailFrom(&addresses);
      added.AddPtr(record);
    }
  }
  if (CVOKDlgCtrl* list = host->FindCtrl(kList)) list->AddRows(added);
  return TRUE;
}

// --- Sender ------------------------------------------------------------------------------------

CZWCVOKMsgSender::CZWCVOKMsgSender()
    : CZWCVOKMsgSender(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageSender), kTemplate, kTitleTextID) {}

CZWCVOKMsgSender::CZWCVOKMsgSender(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited, templateId, titleTextId) {
  DeclareAddressList(*this);
}

BOOL CZWCVOKMsgSender::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* /*chosen*/) {
  return AddToAddressList(*this, dialog, button);
}

CZWEVOKMsgSender::CZWEVOKMsgSender()
    : CZWCVOKMsgSender(kClassID, RUNTIME_CLASS(CZEVOKMsgSender), kTemplate, kTitleTextID) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

// --- Recipients --------------------------------------------------------------------------------

CZWCVOKMsgRecips::CZWCVOKMsgRecips()
    : CZWCVOKMsgRecips(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageRecips), kTitleTextID) {}

CZWCVOKMsgRecips::CZWCVOKMsgRecips(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kTemplate, titleTextId) {
  CZWCVOKMsgSender::DeclareAddressList(*this);
  AddItem(kMatchAnyRadio, VOKEditedPath(u"MatchType"), 0);
  AddItem(kMatchEveryEntryRadio, VOKEditedPath(u"MatchType"), 1);
  AddItem(kMatchEveryRecipientRadio, VOKEditedPath(u"MatchType"), 2);
  AddItem(kIncludeToCheck, VOKEditedPath(u"IncludeTO"), kVOKNoSelectionIndex);
  AddItem(kIncludeCcCheck, VOKEditedPath(u"IncludeCC"), kVOKNoSelectionIndex);
  AddItem(kIncludeBccCheck, VOKEditedPath(u"IncludeBCC"), kVOKNoSelectionIndex);
}

BOOL CZWCVOKMsgRecips::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* /*chosen*/) {
  return CZWCVOKMsgSender::AddToAddressList(*this, dialog, button);
}

CZWEVOKMsgRecips::CZWEVOKMsgRecips() : CZWCVOKMsgRecips(kClassID, RUNTIME_CLASS(CZEVOKMsgRecips), kTitleTextID) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}
