// The auto-size and move rules of one dialog control: how it follows the dialog
// when the dialog is resized. A window keeps one record per control ID; the
// control uses that record, or a default one of its own, and copying a record
// copies every rule.
#include "dialog/controls/auto_size.h"

IMPLEMENT_DYNCREATE(CZZVOKDlgCtrlAutoSize, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKPtrZZVOKDlgCtrlAutoSize, CVOKObject)

BOOL CZZVOKDlgCtrlAutoSize::SetFrom(const CVOKObject* source) {
  const auto* other = DYNAMIC_DOWNCAST(CZZVOKDlgCtrlAutoSize, source);
  if (other == nullptr) return FALSE;
  if (other == this) return TRUE;
  Enabled.SetValue(other->Enabled.GetValue());
  StretchWidth.SetValue(other->StretchWidth.GetValue());
  StretchHeight.SetValue(other->StretchHeight.GetValue());
  ShareHeight.SetValue(other->ShareHeight.GetValue());
  VerticalIndex.SetValue(other->VerticalIndex.GetValue());
  FillParentHeight.SetValue(other->FillParentHeight.GetValue());
  MoveDown.SetValue(other->MoveDown.GetValue());
  MoveRight.SetValue(other->MoveRight.GetValue());
  ColumnIndex.SetValue(other->ColumnIndex.GetValue());
  CentreHorizontally.SetValue(other->CentreHorizontally.GetValue());
  AlignToID.SetValue(other->AlignToID.GetValue());
  WidthFactor.SetValue(other->WidthFactor.GetValue());
  AlignRight.SetValue(other->AlignRight.GetValue());
  FixedWidth.SetValue(other->FixedWidth.GetValue());
  FixedHeight.SetValue(other->FixedHeight.GetValue());
  return TRUE;
}
