/*
 * Gives the info-block holder its display text and assignment rules, treating an empty holder as a
 * valid state in both.
 */
#include "infoblock/block_pointers.h"

#include "core/utility.h"

IMPLEMENT_DYNCREATE(CVOKPtrInfoBlock, CVOKPtr)

BOOL CVOKPtrInfoBlock::GetDisplayText(CVOKString& out, const CString& format) const {
  if (!format.IsEmpty()) return FALSE;
  if (m_ptr == nullptr) {
    out.Clear();
    return TRUE;
  }
  if (!m_ptr->GetDisplayText(out, format)) out.Clear();
  return TRUE;
}

BOOL CVOKPtrInfoBlock::SetFrom(const CVOKObject* source) {
  // Without this test, the Clear below would lose the held block on self-assignment.
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKPtrInfoBlock* other = DYNAMIC_DOWNCAST(CVOKPtrInfoBlock, source)) {
    Attach(other->GetTyped());
    return TRUE;
  }
  return CVOKPtr::SetFrom(source);
}
