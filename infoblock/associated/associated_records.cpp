// Associated-object records: appending and copying records between lists,
// loading the block a record stands for, and a record's display text.
#include "core/containers/array_ptr.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/input.h"

// Reads the source's count before growing, makes room for all the new records in one step, then
// fills each new slot in place. With 2 records here and 3 in the source, start is 2 and slots 2 to
// 4 are written. FALSE from inside the loop comes after the list has grown.
BOOL CVOKInfoBlocksAssociated::AppendFrom(const CVOKInfoBlocksAssociated* source, CVOKArrayPtr* pointers) {
  if (source == nullptr) return ErrorFail();
  const INT count = source->GetCount();
  if (count == 0) return TRUE;
  if (pointers != nullptr) pointers->Clear();
  const INT start = GetCount();
  if (!m_records.SetSize(start + count) || GetCount() != start + count) return ErrorFail();
  for (INT i = 0; i < count; ++i) {
    const CVOKInfoBlockAssociated* from = source->GetAt(i);
    CVOKInfoBlockAssociated* record = m_records.GetAt(start + i);
    if (from == nullptr || record == nullptr) return ErrorFail();
    record->AttachList(this);
    if (!record->SetFrom(from)) return ErrorFail();
    // Attached a second time so that the record ends up belonging to this list, whatever SetFrom
    // copied into it.
    record->AttachList(this);
    if (pointers != nullptr) pointers->AddPtr(record);
  }
  return TRUE;
}

BOOL CVOKInfoBlocksAssociated::CopyItemValue(CZZVOKInfoBlockDataItemInfo* target,
                                             const CZZVOKInfoBlockDataItemInfo* source) {
  if (target == nullptr || source == nullptr || target->GetValueObject() == nullptr) return ErrorFail();
  // The record list is recognised by the address of its value object; other items take the base
  // class's copy.
  if (target->GetValueObject() != &m_records) return CVOKInfoBlock::CopyItemValue(target, source);
  // Emptied before the source value is checked, so a source of another type returns FALSE with
  // this list empty.
  m_records.Clear();
  const CVOKObject* value = source->GetValueObject();
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(CVOKArrayInfoBlockAssociated))) return ErrorFail();
  const auto* records = static_cast<const CVOKArrayInfoBlockAssociated*>(value);
  for (INT i = 0; i < records->GetCount(); ++i) {
    // Null slots are skipped, so later records move up and the copy can be shorter than the
    // source.
    if (const CVOKInfoBlockAssociated* record = records->GetAt(i)) AddAssociatedFrom(record);
  }
  return TRUE;
}

CVOKInfoBlock* CVOKInfoBlocksAssociated::LoadRecordBlock(CVOKInfoBlockAssociated* record) {
  // Records loaded this way share the list's one holder, while LoadInfoBlock uses the holder its
  // caller passes.
  return LoadItem(record, m_loadedBlock);
}

CVOKInfoBlock* CVOKInfoBlockAssociated::LoadInfoBlock(CVOKPtrAutoDeleteObject& holder) {
  // A record can't load by itself: the owner list does it, so a record attached to no list gives
  // null.
  return m_owner != nullptr ? m_owner->LoadItem(this, holder) : nullptr;
}

BOOL CVOKInfoBlockAssociated::GetDisplayText(CVOKString& out, const CString& format) const {
  out.Clear();
  if (!format.IsEmpty()) return FALSE;
  const CVOKObject* value = GetValue(u"DisplayName");
  const bool valueHasText = value != nullptr && value->IsKindOf(RUNTIME_CLASS(CVOKString)) &&
                            !static_cast<const CVOKString*>(value)->GetCString().IsEmpty();
  if (valueHasText || !m_displayName.GetCString().IsEmpty()) {
    out = m_displayName.GetCString();
    return TRUE;
  }
  // The name is asked of the block, and kept for the next call.
  if (m_owner == nullptr) return FALSE;
  auto* self = const_cast<CVOKInfoBlockAssociated*>(this);
  CVOKInfoBlock* block = m_owner->LoadRecordBlock(self);
  if (block == nullptr) return FALSE;
  CVOKString name;
  if (!block->ReadNamedValue(u"DisplayName", &name)) return FALSE;
  // Kept through the const_cast, as this method is const. An empty name still returns TRUE, but
  // the next call asks the block again.
  self->m_displayName = name.GetCString();
  out = name.GetCString();
  return TRUE;
}
