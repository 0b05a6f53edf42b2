/*
 * Gives push buttons, check boxes, frames and radio buttons neutral behaviour on top of the common
 * dialog control. The press commands of a push button answer TRUE without touching the dialog, a
 * list or the source block, while layout, enabling, data exchange and creation are handed on to
 * the base classes. Two things are kept or worked out here: a push button remembers its window
 * item when it is attached, and later uses the list ID of that item to find the control it works
 * on. A radio button's press also applies the change rules.
 */
#include "dialog/controls/button.h"

#include "dialog/window/window.h"
#include "dialog/window/window_items.h"

// Check boxes, frames and radio buttons name the push button class as their run-time base, so a
// kind test for CVOKDlgCtrlButton accepts them too.
IMPLEMENT_DYNCREATE(CVOKDlgCtrlButton, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlCheckBox, CVOKDlgCtrlButton)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlFrame, CVOKDlgCtrlButton)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlRadio, CVOKDlgCtrlButton)

BOOL CVOKDlgCtrlButton::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  // An item of another kind leaves m_buttonItem null and still gives TRUE, so code that uses the
  // pointer has to test it first, as GetListTarget does.
  m_buttonItem = DYNAMIC_DOWNCAST(CZZVOKWindowButton, item);
  return TRUE;
}
void CVOKDlgCtrlButton::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}
BOOL CVOKDlgCtrlButton::IsEnabledByConditions(CVOKDlgCtrlHost* dialog) {
  return CVOKDlgCtrl::IsEnabledByConditions(dialog);
}
// TRUE tells the caller that the press succeeded; no command method is called from here and no
// change rules are applied, unlike in the radio button's override.
BOOL CVOKDlgCtrlButton::OnPress(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ModifyObject(CVOKDlgCtrlHost* /*dialog*/, BOOL /*modifyDirect*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ModifyHighlighted(CVOKDlgCtrl* /*list*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::RunData(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::AddObject(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::OpenHighlighted(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::DeleteSelected(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::DeleteSelectedConfirmed(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::CopyHighlighted(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::MoveUp(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::MoveDown(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::EditSourceWithSettings(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ReservedPress1(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ReservedPress2(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ReservedPress3(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::TransferSelected(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::TransferAll(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::OpenHtmlFile(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::SendPreparedMail(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::SelectAllRows(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::SelectNoRows(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ExportList(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::RunCustom(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::StopProcess(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::PauseProcess(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ContinueProcess(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
void CVOKDlgCtrlButton::PrepareSettings(CZZVOKInfoBlockDisplaySettings& /*settings*/, CVOKDlgCtrlHost* /*dialog*/) {}
CVOKDlgCtrl* CVOKDlgCtrlButton::GetListTarget(CVOKDlgCtrlHost* dialog) const {
  // Null can mean no dialog, no button item or no control with that ID; the caller cannot tell
  // these apart.
  return dialog != nullptr && m_buttonItem != nullptr ? dialog->FindCtrl(m_buttonItem->GetIDList()) : nullptr;
}
BOOL CVOKDlgCtrlButton::TransferObjects(CVOKDlgCtrlHost* /*dialog*/, BOOL /*all*/) { return TRUE; }

CVOKDlgCtrlCheckBox::CVOKDlgCtrlCheckBox() { SetTransparent(TRUE); }
BOOL CVOKDlgCtrlCheckBox::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  // Goes straight to CVOKDlgCtrl, past the button class; the radio button does the same.
  return CVOKDlgCtrl::DoDataExchange(exchange, control);
}
// Reports success without reading the window, so the source value keeps what it had.
BOOL CVOKDlgCtrlCheckBox::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) { return TRUE; }
void CVOKDlgCtrlCheckBox::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}
// Answers TRUE for any record, a null one included, since the record is not looked at.
BOOL CVOKDlgCtrlCheckBox::IsValueSet(CZZVOKWindowDependsOn* /*record*/) { return TRUE; }

void CVOKDlgCtrlFrame::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

CVOKDlgCtrlRadio::CVOKDlgCtrlRadio() { SetTransparent(TRUE); }
BOOL CVOKDlgCtrlRadio::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  return CVOKDlgCtrl::DoDataExchange(exchange, control);
}
BOOL CVOKDlgCtrlRadio::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) { return TRUE; }
BOOL CVOKDlgCtrlRadio::CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) {
  return CVOKDlgCtrl::CreateInDialog(control, dialog);
}
void CVOKDlgCtrlRadio::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}
BOOL CVOKDlgCtrlRadio::IsValueSet(CZZVOKWindowDependsOn* /*record*/) { return TRUE; }
BOOL CVOKDlgCtrlRadio::IsEnabledByConditions(CVOKDlgCtrlHost* dialog) {
  // Goes through the button class rather than straight to CVOKDlgCtrl, so a change to the button's
  // enabling rule also reaches radio buttons.
  return CVOKDlgCtrlButton::IsEnabledByConditions(dialog);
}
BOOL CVOKDlgCtrlRadio::OnPress(CVOKDlgCtrlHost* /*dialog*/) {
  ApplyChangeRules(-1);
  return TRUE;
}
void CVOKDlgCtrlRadio::SetOn(BOOL /*checked*/) {}
