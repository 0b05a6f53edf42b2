// Values found by lookups, each with the block it came from: an item keeps its
// own copy of the value and a plain pointer to its block, so it is valid only
// while that tree stands (the lookup's collection, lookup_resolution.cpp, sees
// to that). A list owns its items. Assigning a list to an array appends item by
// item: an item with a block is converted into a new element through the
// block's text-line assignment, one without stands for its value, and an item
// without a value stops the assignment with a failure.
#include "infoblock/lookup/lookup_data.h"

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/utility.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/block_values.h"

IMPLEMENT_DYNCREATE(CVOKLookupDataItem, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKLookupDataItems, CVOKArray)

BOOL CVOKLookupDataItem::Clear() {
  m_value.Clear();
  m_block.Clear();
  return TRUE;
}

BOOL CVOKLookupDataItem::GetDisplayText(CVOKString& out, const CString& format) const {
  const CVOKObject* value = GetValue();
  return value != nullptr ? value->FormatText(out, format) : FALSE;
}

BOOL CVOKLookupDataItem::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  if (!IsValidPointer(source)) return FALSE;
  if (const auto* other = DYNAMIC_DOWNCAST(CVOKLookupDataItem, source)) {
    CopyFrom(*other);
    return TRUE;
  }
  if (const auto* holder = DYNAMIC_DOWNCAST(CVOKPtrAutoDeleteObject, source)) {
    const auto* held = static_cast<const CVOKObject*>(holder->GetPtr());
    if (held == nullptr) return FALSE;
    return SetFrom(held);
  }
  return m_value.SetFrom(source);
}

BOOL CVOKLookupDataItem::Compare(const CVOKObject* other, int& outcome) const {
  const auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, other);
  if (other == nullptr) return FALSE;
  outcome = (item != nullptr && IsEqualTo(*item)) ? 1 : 0;
  return TRUE;
}

CVOKObject* CVOKLookupDataItem::GetObject() { return GetValue(); }

BOOL CVOKLookupDataItem::IsEqualTo(const CVOKLookupDataItem& other) const {
  if (GetValue() == nullptr && other.GetValue() == nullptr) return TRUE;
  if (GetValue() == nullptr || other.GetValue() == nullptr) return FALSE;
  return AreObjectsEqual(GetValue(), other.GetValue());
}

void CVOKLookupDataItem::CopyFrom(const CVOKLookupDataItem& other) {
  if (&other == this) return;
  if (other.GetValue() != nullptr) {
    m_value.SetFrom(other.GetValue());
  } else {
    m_value.Clear();
  }
  if (other.GetBlock() != nullptr) m_block.Attach(other.GetBlock());
}

const CRuntimeClass* CVOKLookupDataItems::GetElementClass() const { return RUNTIME_CLASS(CVOKLookupDataItem); }

BOOL CVOKLookupDataItems::RemoveAt(INT index) {
  if (index < 0 || index >= GetCount()) return FALSE;
  m_items.erase(m_items.begin() + index);
  return TRUE;
}

BOOL CVOKLookupDataItems::Add(const CVOKObject* value) {
  if (!IsValidPointer(value)) return FALSE;
  auto item = std::make_unique<CVOKLookupDataItem>();
  if (!item->SetFrom(value)) return FALSE;
  m_items.push_back(std::move(item));
  return TRUE;
}

BOOL CVOKLookupDataItems::GetAt(INT index, CVOKObject* target) const {
  const CVOKLookupDataItem* item = GetItem(index);
  return item != nullptr && target != nullptr ? target->SetFrom(item) : FALSE;
}

void* CVOKLookupDataItems::GetObjectAt(INT index) { return static_cast<CVOKObject*>(GetItem(index)); }

const CVOKObject* CVOKLookupDataItems::GetElementValue(INT index) const { return GetItem(index); }

BOOL CVOKLookupDataItems::Clear() {
  m_items.clear();
  return TRUE;
}

BOOL CVOKLookupDataItems::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  const auto* other = DYNAMIC_DOWNCAST(CVOKLookupDataItems, source);
  if (other == nullptr) return CVOKArray::SetFrom(source);
  Clear();
  for (INT i = 0; i < other->GetCount(); ++i) {
    auto item = std::make_unique<CVOKLookupDataItem>();
    item->CopyFrom(*other->GetItem(i));
    m_items.push_back(std::move(item));
  }
  return TRUE;
}

BOOL CVOKLookupDataItems::Remove(const CVOKObject* value) {
  const auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, value);
  if (item == nullptr) return FALSE;
  for (INT i = GetCount() - 1; i >= 0; --i) {
    if (m_items[static_cast<size_t>(i)]->IsEqualTo(*item)) m_items.erase(m_items.begin() + i);
  }
  return TRUE;
}

BOOL CVOKLookupDataItems::Find(const CVOKObject* value) const {
  const auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, value);
  if (item == nullptr) return FALSE;
  for (const auto& element : m_items) {
    if (element->IsEqualTo(*item)) return TRUE;
  }
  return FALSE;
}

BOOL CVOKLookupDataItems::IsEqual(const CVOKLookupDataItems& other) const {
  if (GetCount() != other.GetCount()) return FALSE;
  for (INT i = 0; i < GetCount(); ++i) {
    if (!GetItem(i)->IsEqualTo(*other.GetItem(i))) return FALSE;
  }
  return TRUE;
}

BOOL CVOKLookupDataItems::GetDisplayTextArray(CVOKArrayString* out, const CString& options) const {
  if (!IsValidPointer(out)) return FALSE;
  out->Clear();
  for (const auto& element : m_items) {
    if (element->GetValue() == nullptr) continue;
    CVOKString text;
    if (!element->GetDisplayText(text, options)) return FALSE;
    out->Add(text);
  }
  return TRUE;
}

CVOKInfoBlock* CVOKLookupDataItems::FindBlockByUniqueKey(const CVOKObject* key) const {
  for (const auto& element : m_items) {
    CVOKInfoBlock* block = element->GetBlock();
    if (block != nullptr && block->IsUniqueKeyEqual(key)) return block;
  }
  return nullptr;
}

CVOKLookupDataItem* CVOKLookupDataItems::Append(const CVOKObject* value, CVOKInfoBlock* block) {
  auto item = std::make_unique<CVOKLookupDataItem>();
  if (value != nullptr && !item->SetFrom(value)) return nullptr;
  item->SetBlock(block);
  m_items.push_back(std::move(item));
  return m_items.back().get();
}

namespace {

// The core's assignment of a value list to an array: each item is offered
// first as itself, then as its value; an item without a value stops it.
BOOL AssignValueList(CVOKObject* target, const CVOKObject* source) {
  auto* array = DYNAMIC_DOWNCAST(CVOKArray, target);
  const auto* list = DYNAMIC_DOWNCAST(CVOKLookupDataItems, source);
  if (array == nullptr || list == nullptr) return FALSE;
  for (INT i = 0; i < list->GetCount(); ++i) {
    const CVOKLookupDataItem* item = list->GetItem(i);
    if (item == nullptr || item->GetValue() == nullptr) return FALSE;
    if (array->AddObject(item)) continue;
    if (!array->AddObject(item->GetValue())) return FALSE;
  }
  return TRUE;
}

// An item with a block is converted into a new element by the block's
// text-line assignment; one without a block stands for its value.
BOOL AddLookupDataItem(CVOKArray* array, const CVOKObject* object, const CVOKObject** rest) {
  const auto* item = static_cast<const CVOKLookupDataItem*>(object);
  *rest = item->GetValue();
  CVOKInfoBlock* block = item->GetBlock();
  if (block == nullptr) return -1;
  const CRuntimeClass* elementClass = array->GetKnownElementClass();
  if (elementClass == nullptr || item->GetValue() == nullptr) return FALSE;
  std::unique_ptr<CObject> made(elementClass->CreateObject());
  auto* element = DYNAMIC_DOWNCAST(CVOKObject, made.get());
  if (element == nullptr || !VOKAssignFromTextLines(*block, item->GetValue(), element)) return FALSE;
  return array->Add(element);
}

}  // namespace

BOOL CVOKLookupDataItems::CopyValuesTo(CVOKObject* target) const {
  if (target == nullptr) return FALSE;
  target->Clear();
  return AssignValueList(target, this);
}

void VOKInstallLookupDataClasses() {
  VOKUpperLayerClasses& classes = UpperLayerClasses();
  classes.lookupResultSet = RUNTIME_CLASS(CVOKLookupDataItems);
  classes.assignFromLookupResultSet = &AssignValueList;
  classes.lookupDataItem = RUNTIME_CLASS(CVOKLookupDataItem);
  classes.addLookupDataItem = &AddLookupDataItem;
}
