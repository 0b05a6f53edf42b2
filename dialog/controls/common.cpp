#include "dialog/controls/common.h"

#include "dialog/window/window.h"
#include "dialog/window/window_items.h"

IMPLEMENT_DYNCREATE(CVOKDlgCtrlSpin, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlSlider, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlTab, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlProgress, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlAnimation, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlDateTime, CVOKDlgCtrl)

BOOL CVOKDlgCtrlSpin::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  return CVOKDlgCtrl::DoDataExchange(exchange, control);
}
BOOL CVOKDlgCtrlSpin::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) { return TRUE; }
void CVOKDlgCtrlSpin::OnEditChanged(CVOKDlgCtrlHost* /*dialog*/) {}
void CVOKDlgCtrlProgress::NotifyParent(CVOKObject* /*notification*/) {}
BOOL CVOKDlgCtrlProgress::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  return CVOKDlgCtrl::DoDataExchange(exchange, control);
}
BOOL CVOKDlgCtrlProgress::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  m_progressItem = DYNAMIC_DOWNCAST(CZZVOKWindowProgress, item);
  return TRUE;
}
BOOL CVOKDlgCtrlAnimation::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  m_animationItem = DYNAMIC_DOWNCAST(CZZVOKWindowAnimation, item);
  return TRUE;
}
BOOL CVOKDlgCtrlAnimation::IsEnabledByConditions(CVOKDlgCtrlHost* /*dialog*/) { return FALSE; }
BOOL CVOKDlgCtrlDateTime::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  return CVOKDlgCtrl::DoDataExchange(exchange, control);
}
BOOL CVOKDlgCtrlDateTime::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) { return TRUE; }
BOOL CVOKDlgCtrlDateTime::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* /*item*/) { return TRUE; }
