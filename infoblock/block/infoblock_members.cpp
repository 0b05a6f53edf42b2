// Small members of the info block: flags, image indices, direct sub-block
// tests and the error display.
#include "infoblock/block/infoblock.h"

BOOL CVOKInfoBlock::IsConfigured() const { return m_configured.GetValue(); }

// When a sub-block class is declared, removes every sub-block of that class
// (derived classes counted), last first; sub-blocks of other classes stay.
void CVOKInfoBlock::ResetMembers() {
  if (m_subBlockClass == nullptr) return;
  for (INT index = GetSubBlockCountDirect() - 1; index >= 0; --index) {
    const CVOKInfoBlock* block = GetSubBlockAt(index);
    if (block != nullptr && block->IsKindOf(m_subBlockClass)) RemoveSubBlockAt(index);
  }
}

// With `selected` and a selected image index of 0 or more, that index;
// otherwise the image index (-1 when none).
int CVOKInfoBlock::GetImageIndex(BOOL selected) const {
  if (selected && m_selectedImageIndex >= 0) return m_selectedImageIndex;
  return m_imageIndex;
}

// The block's own conditions-and-exceptions set, which the gate consults;
// null when it has none. The block owns what it is given (null removes).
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
