#include "dialog/controls/edit.h"

#include "dialog/window/window.h"
#include "dialog/window/window_items.h"

IMPLEMENT_DYNCREATE(CVOKDlgCtrlEdit, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlRichEdit, CVOKDlgCtrl)

BOOL CVOKDlgCtrlEdit::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  return CVOKDlgCtrl::DoDataExchange(exchange, control);
}
BOOL CVOKDlgCtrlEdit::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) { return TRUE; }
BOOL CVOKDlgCtrlEdit::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  m_editItem = DYNAMIC_DOWNCAST(CZZVOKWindowEdit, item);
  return TRUE;
}
void CVOKDlgCtrlEdit::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}
BOOL CVOKDlgCtrlEdit::IsValueSet(CZZVOKWindowDependsOn* /*record*/) { return TRUE; }
BOOL CVOKDlgCtrlEdit::SetValue(CVOKObject* /*value*/) { return FALSE; }
BOOL CVOKDlgCtrlEdit::OnTextChanged(CVOKDlgCtrlHost* /*dialog*/) { return ApplyChangeRules(-1); }
void CVOKDlgCtrlEdit::ClearText() {}
void CVOKDlgCtrlEdit::SetCurrentText(const CString& text) {
  m_previousText = m_currentText;
  m_currentText = text;
}
HBRUSH CVOKDlgCtrlEdit::OnCtlColor(HDC /*dc*/, HWND /*window*/, UINT /*type*/) { return nullptr; }

BOOL CVOKDlgCtrlRichEdit::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  return CVOKDlgCtrl::DoDataExchange(exchange, control);
}
BOOL CVOKDlgCtrlRichEdit::SaveValue(VOKDataExchange* /*exchange*/, HWND control) { return control != nullptr; }
void CVOKDlgCtrlRichEdit::UpdateText(HWND /*control*/, BOOL /*flag*/) {}
BOOL CVOKDlgCtrlRichEdit::IsValueSet(CZZVOKWindowDependsOn* /*record*/) { return TRUE; }
BOOL CVOKDlgCtrlRichEdit::LoadRtf() { return ErrorFail(); }
BOOL CVOKDlgCtrlRichEdit::GetPlainText(CVOKString& /*out*/) { return ErrorFail(); }
void CVOKDlgCtrlRichEdit::ClearText() {}
