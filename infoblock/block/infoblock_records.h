// The records an info block keeps of its data items and sub-blocks: the
// record of one data item and the table that holds them, the record of one
// sub-block and its table, and the two value kinds that data-item records
// use (a string naming another item, a cache holder). The block holds its
// tables by value; infoblock/block/infoblock.h includes this header.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers/ptr.h"
#include "core/values.h"

class CVOKInfoBlock;

// The memory of a block's direct sub-blocks' names (FindDirectSubBlockNamed):
// the shape stamp it was made at (0: none; all bits set while it is
// written), a filter of every name and a fingerprint byte of each of the
// first sixteen, eight to a word.
struct CZZVOKInfoBlockNameMemory {
  std::atomic<std::uint64_t> stamp{0};
  std::atomic<std::uint64_t> filter{0};
  std::array<std::atomic<std::uint64_t>, 2> prints{};
};

// A string whose text names another data item of the same block; readers
// resolve it to that item. Assignment copies the text.
class CVOKStringDataItemName : public CVOKString {
  DECLARE_DYNCREATE(CVOKStringDataItemName)

 public:
  CVOKStringDataItemName() = default;
  explicit CVOKStringDataItemName(const CString& name) : CVOKString(name) {}
  using CVOKString::operator=;
};

// The cache holder of a data item: refers to the item's value without owning
// it, or owns a value of its own.
class CVOKDataItemCacheHolder : public CVOKPtrAutoDeleteObject {
 public:
  CVOKDataItemCacheHolder() = default;
  explicit CVOKDataItemCacheHolder(CVOKObject* value) { Refer(value); }
  void Refer(CVOKObject* value) { Hold(value, FALSE); }
};

// The record of one data item. A block holds many records, so a record is
// three words: its name and its value, each carrying a few flags in the low
// bits of the address (names and values are aligned to 8), and the rare
// parts (a name made at run time, a read action class, a cache mode) sit in
// details the record owns.
class CZZVOKInfoBlockDataItemInfo : public CVOKObject {
  DECLARE_DYNCREATE(CZZVOKInfoBlockDataItemInfo)

 public:
  CZZVOKInfoBlockDataItemInfo();
  ~CZZVOKInfoBlockDataItemInfo() override;
  CZZVOKInfoBlockDataItemInfo(const CZZVOKInfoBlockDataItemInfo&) = delete;
  CZZVOKInfoBlockDataItemInfo& operator=(const CZZVOKInfoBlockDataItemInfo&) = delete;

  const CVOKString& GetName() const { return *NamePointer(); }
  // The value object the item names; null when the record refers to none.
  CVOKObject* GetValueObject() const { return reinterpret_cast<CVOKObject*>(m_value & ~kValueFlags); }
  BOOL IsSaved() const { return (m_value & kSavedFlag) != 0 ? TRUE : FALSE; }
  void SetSaved(BOOL saved) { SetValueFlag(kSavedFlag, saved != FALSE); }
  const CRuntimeClass* GetReadActionClass() const { return HasDetails() ? DetailsPointer()->readActionClass : nullptr; }
  BOOL OwnsValue() const { return (m_value & kOwnsFlag) != 0 ? TRUE : FALSE; }
  BOOL IsCached() const { return (m_name & kCachedFlag) != 0 ? TRUE : FALSE; }
  int GetCacheMode() const { return HasDetails() ? DetailsPointer()->cacheMode : 0; }
  BOOL IsRestoredFromCache() const { return (m_value & kRestoredFlag) != 0 ? TRUE : FALSE; }
  void SetRestoredFromCache(BOOL restored) { SetValueFlag(kRestoredFlag, restored != FALSE); }
  // Refers to the item's value once a cache mode other than 0 was set;
  // empty before.
  CVOKDataItemCacheHolder GetCacheHolder() const;

 private:
  friend class CVOKInfoBlock;
  struct Details {
    const CVOKString* name = nullptr;  // never null
    CVOKString ownName;                // the name when the record made it
    const CRuntimeClass* readActionClass = nullptr;
    int cacheMode = 0;
    bool holdsCache = false;
  };
  static constexpr std::uintptr_t kDetailsFlag = 1;  // m_name points at details
  static constexpr std::uintptr_t kCachedFlag = 2;
  static constexpr std::uintptr_t kNameFlags = 7;
  static constexpr std::uintptr_t kSavedFlag = 1;
  static constexpr std::uintptr_t kOwnsFlag = 2;
  static constexpr std::uintptr_t kRestoredFlag = 4;
  static constexpr std::uintptr_t kValueFlags = 7;

  bool HasDetails() const { return (m_name & kDetailsFlag) != 0; }
  const Details* DetailsPointer() const { return reinterpret_cast<const Details*>(m_name & ~kNameFlags); }
  const CVOKString* NamePointer() const {
    return HasDetails() ? DetailsPointer()->name : reinterpret_cast<const CVOKString*>(m_name & ~kNameFlags);
  }
  void SetValueFlag(std::uintptr_t flag, bool on) { m_value = on ? (m_value | flag) : (m_value & ~flag); }
  // The record's details, made on first use.
  Details& OwnDetails();
  // Refers to the value; an owned value before is deleted.
  void SetValueObject(CVOKObject* value, BOOL owns);
  // The record's own copy of a name made at run time.
  void SetOwnName(CVOKString&& name);
  // A name kept for the whole program and shared by every record that
  // declares it (see CVOKInfoBlock::SharedDataItemName).
  void SetSharedName(const CVOKString* name);
  BOOL HasSharedName() const {
    return (!HasDetails() || DetailsPointer()->name != &DetailsPointer()->ownName) ? TRUE : FALSE;
  }
  void SetReadActionClass(const CRuntimeClass* runtimeClass);
  void SetCacheMode(int mode);

  std::uintptr_t m_name;                // a CVOKString or (kDetailsFlag) Details, with kCachedFlag
  std::uintptr_t m_value = kSavedFlag;  // a CVOKObject, with the saved, owns and restored flags
};

// The data-item table of one block: records in table order. The records sit
// in storage chunks the block owns, so a record never moves and a block
// needs one or two allocations for all its records. While no record was
// taken out, the chunks hold the records in table order; the first removal
// makes an order of record pointers that the table keeps from then on.
class CZZVOKInfoBlockDataItemTable {
 public:
  CZZVOKInfoBlockDataItemTable() = default;
  ~CZZVOKInfoBlockDataItemTable();
  CZZVOKInfoBlockDataItemTable(const CZZVOKInfoBlockDataItemTable&) = delete;
  CZZVOKInfoBlockDataItemTable& operator=(const CZZVOKInfoBlockDataItemTable&) = delete;

  size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  CZZVOKInfoBlockDataItemInfo* operator[](size_t index) const {
    if (m_order != nullptr) return m_order[index];
    const Chunk* chunk = m_chunks;
    while (index < chunk->first) chunk = chunk->next;
    return chunk->Record(index - chunk->first);
  }
  class Iterator {
   public:
    Iterator(const CZZVOKInfoBlockDataItemTable* table, size_t index) : m_table(table), m_index(index) {}
    CZZVOKInfoBlockDataItemInfo* operator*() const { return (*m_table)[m_index]; }
    Iterator& operator++() {
      ++m_index;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

   private:
    const CZZVOKInfoBlockDataItemTable* m_table;
    size_t m_index;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, m_count); }

 private:
  friend class CVOKInfoBlock;
  // One allocation: this header, then the chunk's record slots.
  struct Chunk {
    Chunk* next;          // the chunk made before; null for the first
    std::uint32_t first;  // the table position of the first slot (without an order)
    std::uint32_t slots;  // record slots
    std::uint32_t used;   // slots handed out
    CZZVOKInfoBlockDataItemInfo* Record(size_t slot) const {
      return reinterpret_cast<CZZVOKInfoBlockDataItemInfo*>(reinterpret_cast<unsigned char*>(const_cast<Chunk*>(this)) +
                                                            sizeof(Chunk) + slot * sizeof(CZZVOKInfoBlockDataItemInfo));
    }
  };
  // A new record at the end of the table. A new chunk gets room for the
  // expected records when that is known (0: not known), at most as many
  // as the table holds already (12 for the first).
  CZZVOKInfoBlockDataItemInfo* Append(size_t expected);
  // Takes the record at the index out of the table; Release ends it.
  CZZVOKInfoBlockDataItemInfo* Detach(size_t index);
  void Release(CZZVOKInfoBlockDataItemInfo* record);

  Chunk* m_chunks = nullptr;                        // the newest first
  CZZVOKInfoBlockDataItemInfo** m_order = nullptr;  // room for every slot; made by the first removal
  std::uint32_t m_count = 0;
  std::uint32_t m_capacity = 0;  // record slots in all chunks
  void* m_freeSlots = nullptr;   // slots of released records, linked through themselves
};

// The record of one sub-block: the block (owned when the parent created it),
// the saved-with-parent flag, the member class and the member lookup.
class CZZVOKInfoBlockSubBlockInfo : public CVOKObject {
  DECLARE_DYNCREATE(CZZVOKInfoBlockSubBlockInfo)

 public:
  CZZVOKInfoBlockSubBlockInfo();
  ~CZZVOKInfoBlockSubBlockInfo() override;
  CZZVOKInfoBlockSubBlockInfo(const CZZVOKInfoBlockSubBlockInfo&) = delete;
  CZZVOKInfoBlockSubBlockInfo& operator=(const CZZVOKInfoBlockSubBlockInfo&) = delete;

  // The block when it is an info block, else null.
  CVOKInfoBlock* GetBlock() const;
  CObject* GetObjectHeld() const { return m_block; }
  BOOL OwnsBlock() const { return m_owns ? TRUE : FALSE; }
  BOOL IsSavedWithParent() const { return m_savedWithParent.GetValue(); }
  void SetSavedWithParent(BOOL saved) { m_savedWithParent.SetValue(saved ? TRUE : FALSE); }
  const CRuntimeClass* GetMemberClass() const { return m_memberClass.GetClass(); }
  const CVOKPtrAutoDeleteObject& GetMemberLookup() const { return m_memberLookup; }

 private:
  friend class CVOKInfoBlock;

  CObject* m_block = nullptr;
  bool m_owns = false;
  mBOOL m_savedWithParent{TRUE};
  CVOKPtrRuntimeClass m_memberClass;
  CVOKPtrAutoDeleteObject m_memberLookup;
};

// The sub-block table: records in table order, owned.
class CZZVOKInfoBlockSubBlockInfoArray {
 public:
  CZZVOKInfoBlockSubBlockInfoArray() = default;
  CZZVOKInfoBlockSubBlockInfoArray(const CZZVOKInfoBlockSubBlockInfoArray&) = delete;
  CZZVOKInfoBlockSubBlockInfoArray& operator=(const CZZVOKInfoBlockSubBlockInfoArray&) = delete;

  INT GetCount() const { return static_cast<INT>(m_records.size()); }
  CZZVOKInfoBlockSubBlockInfo* GetAt(INT index) const {
    return (index >= 0 && index < GetCount()) ? m_records[static_cast<size_t>(index)].get() : nullptr;
  }

 private:
  friend class CVOKInfoBlock;
  std::vector<std::unique_ptr<CZZVOKInfoBlockSubBlockInfo>> m_records;
};
