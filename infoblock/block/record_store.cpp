// Storing a record with named values into an info block, the step the core
// hands to this library: each value name, in the record's order, sets the data
// item of that name, or adds a copy as an unsaved item when the block has none;
// a nested record goes into the sub-block of that name, else the only one of
// its block class, else a new one. A value that is missing or cannot be set
// fails the store; the values set before it stay set.
#include "infoblock/block/record_store_internal.h"

#include "core/containers/object_values.h"
#include "core/strings/array_string.h"
#include "infoblock/block/infoblock.h"

BOOL VOKStoreRecordInInfoBlock(const CVOKObjectWithValues& record, CVOKObject* target) {
  CVOKInfoBlock* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, target);
  if (block == nullptr) return FALSE;
  CVOKArrayString names;
  record.GetValueNames(names);
  for (INT i = 0; i < names.GetCount(); ++i) {
    const CString& name = names.GetAtPtr(i)->GetCString();
    if (name.IsEmpty()) return FALSE;
    const CVOKObject* value = record.GetValue(name);
    if (value == nullptr) return FALSE;

    if (const auto* nested = DYNAMIC_DOWNCAST(CVOKObjectWithValues, value)) {
      const CRuntimeClass* blockClass = nested->GetInfoBlockClass();
      if (blockClass == nullptr) return FALSE;
      CVOKInfoBlock* sub = DYNAMIC_DOWNCAST(CVOKInfoBlock, block->FindSubBlock(name));
      if (sub == nullptr && blockClass != RUNTIME_CLASS(CVOKInfoBlock)) {
        sub = block->FindSubBlockOfClass(blockClass, TRUE, TRUE);
      }
      if (sub == nullptr) sub = block->CreateSubBlock(blockClass, 0, name, -1);
      if (sub == nullptr || !nested->StoreInInfoBlock(sub)) return FALSE;
      continue;
    }

    if (const CZZVOKInfoBlockDataItemInfo* item = block->FindDataItem(name)) {
      CVOKObject* itemValue = item->GetValueObject();
      if (itemValue == nullptr || !itemValue->SetFrom(value)) return FALSE;
    } else if (block->AddDataItemCopy(value, CVOKString(name), CVOKInfoBlock::kItemNotSaved) == nullptr) {
      return FALSE;
    }
  }
  return TRUE;
}
