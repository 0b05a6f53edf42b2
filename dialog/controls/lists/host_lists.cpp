// The dialog host's access to its list, list-box and combo controls by control
// ID: the control of that kind or none, and the few operations the windows ask
// of them (strings of a combo, rows of a list). A control is found by ID and
// class together, so an ID that names another kind of control answers none.
#include "core/strings/array_string.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/lists/combo.h"
#include "dialog/controls/lists/list.h"
#include "dialog/controls/lists/list_box.h"

CVOKDlgCtrlList* CVOKDlgCtrlHost::GetListCtrl(DWORD controlId) {
  return static_cast<CVOKDlgCtrlList*>(FindCtrlOfClass(controlId, RUNTIME_CLASS(CVOKDlgCtrlList)));
}

CVOKDlgCtrlListBox* CVOKDlgCtrlHost::GetListBoxCtrl(DWORD controlId) {
  return static_cast<CVOKDlgCtrlListBox*>(FindCtrlOfClass(controlId, RUNTIME_CLASS(CVOKDlgCtrlListBox)));
}

BOOL CVOKDlgCtrlHost::SetComboStrings(DWORD controlId, const CVOKArrayString& strings) {
  auto* combo = static_cast<CVOKDlgCtrlCombo*>(FindCtrlOfClass(controlId, RUNTIME_CLASS(CVOKDlgCtrlCombo)));
  return combo != nullptr ? combo->SetStrings(strings) : FALSE;
}

BOOL CVOKDlgCtrlHost::AddListItems(DWORD controlId, CVOKArrayPtr& blocks) {
  CVOKDlgCtrlList* list = GetListCtrl(controlId);
  return list != nullptr ? list->AddRows(blocks) : FALSE;
}

BOOL CVOKDlgCtrlHost::HasListRows(DWORD controlId) {
  CVOKDlgCtrlList* list = GetListCtrl(controlId);
  return list != nullptr && list->GetRowCount() > 0 ? TRUE : FALSE;
}
