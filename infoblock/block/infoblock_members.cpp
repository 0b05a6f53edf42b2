// Small members of the info block: flags, image indices, direct sub-block
// tests and the error display.
#include "infoblock/block/infoblock.h"

BOOL CVOKInfoBlock::IsConfigured() const { return m_configured.GetValue(); }

void CVOKInfoBlock::ResetMembers() {
  if (m_subBlockClass == nullptr) return;
  for (INT index = GetSubBlockCountDirect() - 1; index >= 0; --index) {
    const CVOKInfoBlock* block = GetSubBlockAt(index);
    if (block != nullptr && block->IsKindOf(m_subBlockClass)) RemoveSubBlockAt(index);
  }
}

int CVOKInfoBlock::GetImageIndex(BOOL selected) const {
  if (selected && m_selectedImageIndex >= 0) return m_selectedImageIndex;
  return m_imageIndex;
}

BOOL CVOKInfoBlock::HasBlockOfClass(const CRuntimeClass* runtimeClass) const {
  if (runtimeClass == nullptr) return FALSE;
  if (IsKindOf(runtimeClass)) return TRUE;
  for (INT index = 0; index < GetSubBlockCountDirect(); ++index) {
    const CVOKInfoBlock* block = GetSubBlockAt(index);
    if (block != nullptr && block->IsKindOf(runtimeClass)) return TRUE;
  }
  return FALSE;
}

BOOL CVOKInfoBlock::HasSubBlockWithKeyOf(const CVOKInfoBlock* block) const {
  if (block == nullptr) return FALSE;
  for (INT index = 0; index < GetSubBlockCountDirect(); ++index) {
    const CVOKInfoBlock* sub = GetSubBlockAt(index);
    if (sub != nullptr && sub->HasSameUniqueKey(block)) return TRUE;
  }
  return FALSE;
}

void CVOKInfoBlock::ShowErrors(const CVOKInfoBlock* block, LPARAM) {
  if (block == nullptr) return;
  CVOKString text;
  block->GetErrorsText(text, FALSE, FALSE);
  // The service's message display shows nothing: the text goes nowhere.
}

void CVOKInfoBlock::SetConditionsAndExceptions(CVOKObject* set) { m_conditionSet.reset(set); }

INT CVOKInfoBlock::GetEnabledSubBlockCount() {
  INT enabled = 0;
  const INT count = GetSubBlockCount();
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* block = GetSubBlockAt(i);
    if (block != nullptr && block->ConditionsCheckBeforeRun()) ++enabled;
  }
  return enabled;
}
