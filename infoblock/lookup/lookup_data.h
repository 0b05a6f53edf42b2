// Values found by lookups, with the block each came from.
//
// CVOKLookupDataItem holds a copy of a value and refers to the info block the
// value belongs to. CVOKLookupDataItems, the value list of a lookup's
// collection, owns its items; assigning it to an array appends each item
// (CVOKArray::AddObject converts an item through its block's text-line
// assignment into the array's element class).
#pragma once

#include <memory>
#include <vector>

#include "core/containers/array.h"
#include "core/containers/ptr.h"
#include "infoblock/block/block_pointers.h"

class CVOKLookupDataItem : public CVOKObject {
  DECLARE_DYNCREATE(CVOKLookupDataItem)

 public:
  CVOKLookupDataItem() = default;
  explicit CVOKLookupDataItem(const CVOKObject* value) { SetFrom(value); }
  ~CVOKLookupDataItem() override = default;
  CVOKLookupDataItem(const CVOKLookupDataItem&) = delete;
  CVOKLookupDataItem& operator=(const CVOKLookupDataItem&) = delete;

  BOOL Clear() override;
  // The value's text in that format; FALSE without a value.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  // From another item: its value and block; from an owning holder: the object
  // it holds; from anything else: the value becomes a copy of it.
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Compare(const CVOKObject* other, int& outcome) const override;
  BOOL IsEmpty() const override { return GetValue() == nullptr ? TRUE : FALSE; }
  // The value.
  CVOKObject* GetObject() override;
  using CVOKObject::GetObject;
  BOOL IsEqualTo(const CVOKLookupDataItem& other) const;
  void CopyFrom(const CVOKLookupDataItem& other);

  CVOKObject* GetValue() const { return static_cast<CVOKObject*>(m_value.GetPtr()); }
  CVOKInfoBlock* GetBlock() const { return m_block.GetTyped(); }
  void SetBlock(CVOKInfoBlock* block) { m_block.Attach(block); }

 private:
  CVOKPtrAutoDeleteObject m_value;
  CVOKPtrInfoBlock m_block;
};

class CVOKLookupDataItems : public CVOKArray {
  DECLARE_DYNCREATE(CVOKLookupDataItems)

 public:
  CVOKLookupDataItems() = default;
  ~CVOKLookupDataItems() override = default;
  CVOKLookupDataItems(const CVOKLookupDataItems&) = delete;
  CVOKLookupDataItems& operator=(const CVOKLookupDataItems&) = delete;

  const CRuntimeClass* GetElementClass() const override;
  INT GetCount() const override { return static_cast<INT>(m_items.size()); }
  BOOL RemoveAt(INT index) override;
  // Appends a copy of a lookup data item, or an item holding a copy of any
  // other value.
  BOOL Add(const CVOKObject* value) override;
  BOOL GetAt(INT index, CVOKObject* target) const override;
  void* GetObjectAt(INT index) override;
  const CVOKObject* GetElementValue(INT index) const override;
  BOOL Clear() override;
  BOOL SetFrom(const CVOKObject* source) override;
  using CVOKArray::Add;

  CVOKLookupDataItem* GetItem(INT index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
  }
  // Appends an item holding a copy of the value and the block.
  CVOKLookupDataItem* Append(const CVOKObject* value, CVOKInfoBlock* block);
  // Clears the target and fills it with the items' values.
  BOOL CopyValuesTo(CVOKObject* target) const override;
  // Removes every item equal to the lookup data item, last first; FALSE for
  // any other object.
  BOOL Remove(const CVOKObject* value) override;
  // TRUE when some item equals the lookup data item.
  BOOL Find(const CVOKObject* value) const override;
  // The same count and pairwise equal items, in order.
  BOOL IsEqual(const CVOKLookupDataItems& other) const;
  // The display texts of the items that have a value, in order; FALSE as
  // soon as one cannot be made.
  BOOL GetDisplayTextArray(CVOKArrayString* out, const CString& options) const override;
  // The block of the first item whose block has the unique key; null when
  // none.
  CVOKInfoBlock* FindBlockByUniqueKey(const CVOKObject* key) const;

 private:
  std::vector<std::unique_ptr<CVOKLookupDataItem>> m_items;
};

// Installs the lookup value list and the lookup data item into the core's
// array assignment (called by InitInfoBlockLibrary).
void VOKInstallLookupDataClasses();
