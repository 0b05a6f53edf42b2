// Holders of info blocks: the non-owning pointer (whose display text and
// copying go through the block it names), the owning holder that makes a block
// by class or class ID or loads a copy of one, and the block set. A non-owning
// holder never deletes its block; an owning one deletes exactly the block it
// made.
#include "infoblock/block/block_pointers.h"

#include "core/containers/array_ptr.h"
#include "core/utility.h"
#include "infoblock/block/block_arrays.h"

IMPLEMENT_DYNCREATE(CVOKPtrInfoBlock, CVOKPtr)
IMPLEMENT_DYNCREATE(CVOKArrayBlockEntries, CVOKArray)

BOOL CVOKArrayBlockEntries::AddBlock(CVOKInfoBlock* block) {
  if (block == nullptr) return FALSE;
  CVOKPtrInfoBlock* entry = CreateNewAt(CVOKPtrRuntimeClass(), -1);
  if (entry == nullptr) return FALSE;
  entry->Attach(block);
  return TRUE;
}

CVOKInfoBlock* CVOKArrayBlockEntries::GetBlockAt(INT index) const {
  const CVOKPtrInfoBlock* entry = GetObject(index);
  return entry != nullptr ? entry->GetTyped() : nullptr;
}

CVOKInfoBlock* CVOKArrayBlockEntries::FindByUniqueKey(const CVOKObject* value) const {
  for (INT i = 0; i < GetCount(); ++i) {
    CVOKInfoBlock* block = GetBlockAt(i);
    if (block != nullptr && block->IsUniqueKeyEqual(value)) return block;
  }
  return nullptr;
}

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
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKPtrInfoBlock* other = DYNAMIC_DOWNCAST(CVOKPtrInfoBlock, source)) {
    Attach(other->GetTyped());
    return TRUE;
  }
  return CVOKPtr::SetFrom(source);
}

// --- The owning holder of a block ------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKPtrAutoDeleteObjectInfoBlock, CVOKObject)

CVOKPtrAutoDeleteObjectInfoBlock::CVOKPtrAutoDeleteObjectInfoBlock(CVOKInfoBlock* block, BOOL copy) {
  if (copy) {
    CreateAndLoad(block, TRUE);
  } else {
    Hold(block, FALSE);
  }
}

CVOKPtrAutoDeleteObjectInfoBlock::CVOKPtrAutoDeleteObjectInfoBlock(CVOKPtrRuntimeClass classHolder) {
  CreateObjectOfClass(classHolder);
}

CVOKPtrAutoDeleteObjectInfoBlock::CVOKPtrAutoDeleteObjectInfoBlock(DWORD classId) {
  CreateObjectOfClass(CVOKPtrRuntimeClass(classId));
}

BOOL CVOKPtrAutoDeleteObjectInfoBlock::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  if (source == nullptr) return FALSE;
  if (const auto* holder = DYNAMIC_DOWNCAST(CVOKPtrAutoDeleteObjectInfoBlock, source)) {
    source = holder->GetPtr();
    if (source == nullptr) return TRUE;
  }
  if (!source->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) return FALSE;
  return CreateAndLoad(static_cast<const CVOKInfoBlock*>(source), TRUE);
}

BOOL CVOKPtrAutoDeleteObjectInfoBlock::CreateAndLoad(const CVOKInfoBlock* block, BOOL copy) {
  if (block == nullptr) {
    Clear();
    return FALSE;
  }
  if (!CreateObjectOfClass(CVOKPtrRuntimeClass(block->GetRuntimeClass())) || GetPtr() == nullptr) return FALSE;
  return GetPtr()->CopyFrom(block, copy, TRUE);
}

// --- The block set -----------------------------------------------------------------------

INT CVOKInfoBlockSet::SetFromPointerArray(const CVOKArrayPtr& blocks) {
  Clear();
  for (INT i = 0; i < blocks.GetCount(); ++i) {
    CVOKInfoBlock* block = VOKAsInfoBlock(blocks.GetAt(i));
    if (block != nullptr) SetAt(block, block);
  }
  return blocks.GetCount();
}
