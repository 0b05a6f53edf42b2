/*
 * Provides a static control that adds almost nothing to its base class. Creation, data exchange,
 * sizing, layout and text updates go straight on to CVOKDlgCtrl, while painting, notifications,
 * lookup texts and placeholders get empty bodies or a fixed answer. The state it sets itself is
 * the transparency from the constructor and the item stored by AttachItem.
 */
#include "dialog/controls/static.h"

#include "dialog/window/window.h"
#include "dialog/window/window_items.h"

IMPLEMENT_DYNCREATE(CVOKDlgCtrlStatic, CVOKDlgCtrl)

CVOKDlgCtrlStatic::CVOKDlgCtrlStatic() { SetTransparent(TRUE); }
CVOKDlgCtrlStatic::~CVOKDlgCtrlStatic() = default;
void CVOKDlgCtrlStatic::NotifyParent(CVOKObject* /*notification*/) {}
BOOL CVOKDlgCtrlStatic::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  return CVOKDlgCtrl::DoDataExchange(exchange, control);
}
BOOL CVOKDlgCtrlStatic::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  // An item of another class leaves m_staticItem null, and the answer is TRUE all the same.
  m_staticItem = DYNAMIC_DOWNCAST(CZZVOKWindowStatic, item);
  return TRUE;
}
BOOL CVOKDlgCtrlStatic::CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) {
  return CVOKDlgCtrl::CreateInDialog(control, dialog);
}
void CVOKDlgCtrlStatic::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}
void CVOKDlgCtrlStatic::UpdateText(HWND control, BOOL flag) { CVOKDlgCtrl::UpdateText(control, flag); }
void CVOKDlgCtrlStatic::CalcLayout(HWND control, HWND dialog, INT widthChange, INT heightChange, INT sharingCount) {
  CVOKDlgCtrl::CalcLayout(control, dialog, widthChange, heightChange, sharingCount);
}
// There is nothing to write back, which counts as success.
BOOL CVOKDlgCtrlStatic::ApplyChanges(CVOKObject* /*object*/, CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
void CVOKDlgCtrlStatic::ShowObject(CVOKObject* /*object*/, CVOKObject* /*second*/) {}
void CVOKDlgCtrlStatic::DestroyChildWindows() {}
void CVOKDlgCtrlStatic::CreateChildWindows(CVOKObject* /*argument*/) {}
// FALSE tells the caller that no page was made.
BOOL CVOKDlgCtrlStatic::CreatePlaceholderWindow() { return FALSE; }
void CVOKDlgCtrlStatic::SetPlaceholder(DWORD /*classId*/) {}
void CVOKDlgCtrlStatic::ShowLookupText(const CVOKLookup& /*lookup*/) {}
void CVOKDlgCtrlStatic::FitDialogToPlaceholder() {}
void CVOKDlgCtrlStatic::Paint(HWND /*control*/, HDC /*dc*/) {}
void VOKPaintColourFill(HDC /*dc*/, const RECT& /*client*/, LONG /*controlTop*/, LONG /*parentTop*/,
                        LONG /*parentHeight*/) {}
