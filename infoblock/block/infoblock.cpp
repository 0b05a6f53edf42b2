// The info block: construction, destruction and data items. A block declares
// its data items in its constructor, in the order they are written to its
// configuration, and that order is the stored form's; names compare through
// VOKIsSameName. A sub-block the block created is owned by its record and dies
// with it; one attached from elsewhere is only referred to. Every block
// remembers the records that hold it, so a dying block leaves no record behind
// in a living holder and a dying holder leaves no link in a living block. Info
// blocks are never copied as C++ objects.
#include "infoblock/block/infoblock.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/containers/array_ptr.h"
#include "core/containers/infoblock_lock.h"
#include "core/lock.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "infoblock/block/names.h"
#include "infoblock/block/shared_lists.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/seams.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "infoblock/block/infoblock_rare_internal.h"
#include "infoblock/block/infoblock_config.h"

IMPLEMENT_DYNCREATE(CZZVOKInfoBlockDataItemInfo, CVOKObject)
IMPLEMENT_DYNCREATE(CZZVOKInfoBlockSubBlockInfo, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKInfoBlock, CVOKErrors)
IMPLEMENT_DYNCREATE(CVOKStringDataItemName, CVOKString)

namespace {

constexpr DWORD kDestroyWaitSeconds = 10;

// Blocks with more data items than this find them by name through an index.
constexpr size_t kDataItemScanLimit = 12;

// Takes the busy flag with the block lock's timed wait and keeps it; FALSE
// when the seconds pass without taking it.
bool TakeBusyFlagTimed(std::atomic<LONG>* flag, DWORD seconds) {
  CVOKInfoBlockLock lock;
  if (!lock.Lock(flag, seconds)) return false;
  lock.Keep();
  return true;
}

// The records of a block's first chunk: the nine standard items and a few of
// the block's own. Each further chunk doubles the table's room.
constexpr size_t kFirstChunkRecords = 12;

// The name a record has before it is given one.
const CVOKString* EmptyDataItemName() {
  static const CVOKString* const empty = new CVOKString();
  return empty;
}

// The program's shared item names, made on first use and kept to the end
// (the texts of names written in the code: a bounded set).
struct SharedItemNames {
  // Guards the names. Taken whenever a block is made, under any other lock.
  CVOKLock lock{kVOKLockInnermost, "SharedItemNames::lock"};
  std::unordered_map<std::u16string_view, const CVOKString*> names VOK_GUARDED_BY(lock);
};

SharedItemNames& TheSharedItemNames() {
  static SharedItemNames* const names = new SharedItemNames();
  return *names;
}

const CVOKString* InternItemName(std::u16string_view text) {
  SharedItemNames& shared = TheSharedItemNames();
  const CVOKLockGuard guard(shared.lock);
  const auto found = shared.names.find(text);
  if (found != shared.names.end()) return found->second;
  const CVOKString* name = new CVOKString(CString(text));
  shared.names.emplace(name->GetCString().view(), name);
  return name;
}

// Logs that the block is not freed, and why.
void LogBlockNotFreed(const CVOKInfoBlock* block, const CString& why) {
  IVOKApplication* app = GetApplication();
  if (app == nullptr) return;
  CString line(u"Info block of class ID ");
  line += FormatUnsignedDecimal(block->GetClassID(), 0).GetCString();
  line += u" ";
  line += why;
  line += u"; it is not freed.";
  app->WriteLogLine(line);
}

void LogBlockStillBusy(const CVOKInfoBlock* block) {
  LogBlockNotFreed(block, CString(u"is still locked by another thread after ") +
                              FormatUnsignedDecimal(kDestroyWaitSeconds, 0).GetCString() + CString(u" seconds"));
}

}  // namespace

// --- Records -------------------------------------------------------------------

CZZVOKInfoBlockDataItemInfo::CZZVOKInfoBlockDataItemInfo()
    : m_name(reinterpret_cast<std::uintptr_t>(EmptyDataItemName())) {
  static_assert(alignof(CVOKObject) > kValueFlags && alignof(CVOKString) > kNameFlags && alignof(Details) > kNameFlags);
}

CZZVOKInfoBlockDataItemInfo::~CZZVOKInfoBlockDataItemInfo() {
  SetValueObject(nullptr, FALSE);
  if (HasDetails()) delete DetailsPointer();
}

CZZVOKInfoBlockDataItemInfo::Details& CZZVOKInfoBlockDataItemInfo::OwnDetails() {
  if (!HasDetails()) {
    auto* details = new Details();
    details->name = NamePointer();
    m_name = reinterpret_cast<std::uintptr_t>(details) | kDetailsFlag | (m_name & kCachedFlag);
  }
  return *const_cast<Details*>(DetailsPointer());
}

void CZZVOKInfoBlockDataItemInfo::SetValueObject(CVOKObject* value, BOOL owns) {
  CVOKObject* before = GetValueObject();
  const bool ownedBefore = OwnsValue() != FALSE;
  m_value = reinterpret_cast<std::uintptr_t>(value) | (m_value & (kSavedFlag | kRestoredFlag)) |
            (owns != FALSE ? kOwnsFlag : 0);
  if (ownedBefore && before != nullptr && before != value) delete before;
}

void CZZVOKInfoBlockDataItemInfo::SetOwnName(CVOKString&& name) {
  Details& details = OwnDetails();
  details.ownName = std::move(name);
  details.name = &details.ownName;
}

void CZZVOKInfoBlockDataItemInfo::SetSharedName(const CVOKString* name) {
  if (name == nullptr) name = EmptyDataItemName();
  if (HasDetails()) {
    Details& details = OwnDetails();
    details.name = name;
    details.ownName = CVOKString();
  } else {
    m_name = reinterpret_cast<std::uintptr_t>(name) | (m_name & kCachedFlag);
  }
}

void CZZVOKInfoBlockDataItemInfo::SetReadActionClass(const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr && !HasDetails()) return;
  OwnDetails().readActionClass = runtimeClass;
}

void CZZVOKInfoBlockDataItemInfo::SetCacheMode(int mode) {
  m_name |= kCachedFlag;
  if (mode == 0 && !HasDetails()) return;
  Details& details = OwnDetails();
  details.cacheMode = mode;
  if (mode != 0) details.holdsCache = true;
}

CVOKDataItemCacheHolder CZZVOKInfoBlockDataItemInfo::GetCacheHolder() const {
  return CVOKDataItemCacheHolder(HasDetails() && DetailsPointer()->holdsCache ? GetValueObject() : nullptr);
}

// --- The data-item table -----------------------------------------------------------

CZZVOKInfoBlockDataItemTable::~CZZVOKInfoBlockDataItemTable() {
  for (size_t i = 0; i < m_count; ++i) (*this)[i]->~CZZVOKInfoBlockDataItemInfo();
  m_count = 0;
  delete[] m_order;
  m_order = nullptr;
  while (m_chunks != nullptr) {
    Chunk* next = m_chunks->next;
    ::operator delete(static_cast<void*>(m_chunks));
    m_chunks = next;
  }
}

CZZVOKInfoBlockDataItemInfo* CZZVOKInfoBlockDataItemTable::Append(size_t expected) {
  static_assert(alignof(CZZVOKInfoBlockDataItemInfo) <= alignof(std::max_align_t));
  static_assert(sizeof(CZZVOKInfoBlockDataItemInfo) >= sizeof(void*));
  static_assert(sizeof(Chunk) % alignof(CZZVOKInfoBlockDataItemInfo) == 0);
  void* slot = nullptr;
  if (m_freeSlots != nullptr) {
    slot = m_freeSlots;
    m_freeSlots = *static_cast<void**>(slot);
  } else if (m_chunks != nullptr && m_chunks->used < m_chunks->slots) {
    slot = m_chunks->Record(m_chunks->used++);
  } else {
    const size_t growth = m_capacity == 0 ? kFirstChunkRecords : m_capacity;
    const size_t slots = expected == 0 ? growth : std::min(expected, growth);
    if (slots > std::numeric_limits<std::uint32_t>::max() - m_capacity) throw std::bad_alloc();
    // With an order, it gets room for the new slots first, so that a
    // failure leaves the table as it was.
    CZZVOKInfoBlockDataItemInfo** order = nullptr;
    if (m_order != nullptr) {
      order = new CZZVOKInfoBlockDataItemInfo*[m_capacity + slots];
      std::copy(m_order, m_order + m_count, order);
    }
    void* memory = nullptr;
    try {
      memory = ::operator new(sizeof(Chunk) + slots * sizeof(CZZVOKInfoBlockDataItemInfo));
    } catch (...) {
      delete[] order;
      throw;
    }
    Chunk* chunk = new (memory) Chunk{m_chunks, m_count, static_cast<std::uint32_t>(slots), 0};
    if (order != nullptr) {
      delete[] m_order;
      m_order = order;
    }
    m_chunks = chunk;
    m_capacity += static_cast<std::uint32_t>(slots);
    slot = chunk->Record(chunk->used++);
  }
  // Free or fresh slots exist only while the table has room in its order.
  CZZVOKInfoBlockDataItemInfo* record = new (slot) CZZVOKInfoBlockDataItemInfo();
  if (m_order != nullptr) m_order[m_count] = record;
  ++m_count;
  return record;
}

CZZVOKInfoBlockDataItemInfo* CZZVOKInfoBlockDataItemTable::Detach(size_t index) {
  if (index >= m_count) return nullptr;
  if (m_order == nullptr) {
    // From now on the records' order is kept apart from their slots.
    auto* order = new CZZVOKInfoBlockDataItemInfo*[m_capacity];
    for (size_t i = 0; i < m_count; ++i) order[i] = (*this)[i];
    m_order = order;
  }
  CZZVOKInfoBlockDataItemInfo* record = m_order[index];
  std::copy(m_order + index + 1, m_order + m_count, m_order + index);
  --m_count;
  return record;
}

void CZZVOKInfoBlockDataItemTable::Release(CZZVOKInfoBlockDataItemInfo* record) {
  if (record == nullptr) return;
  record->~CZZVOKInfoBlockDataItemInfo();
  void* slot = record;
  *static_cast<void**>(slot) = m_freeSlots;
  m_freeSlots = slot;
}

CZZVOKInfoBlockSubBlockInfo::CZZVOKInfoBlockSubBlockInfo() = default;

CZZVOKInfoBlockSubBlockInfo::~CZZVOKInfoBlockSubBlockInfo() {
  CObject* block = m_block;
  const bool owns = m_owns;
  m_block = nullptr;
  m_owns = false;
  if (owns && block != nullptr) delete block;
}

CVOKInfoBlock* CZZVOKInfoBlockSubBlockInfo::GetBlock() const {
  if (m_block == nullptr || !m_block->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) return nullptr;
  return static_cast<CVOKInfoBlock*>(m_block);
}

// --- Shapes of data-item names -------------------------------------------------------

// One shape: the names declared so far, in order (this node's name last),
// kept for the whole program. Blocks of one class pass through the same
// shapes while their constructors declare items, so they share the shapes
// and each shape's name index. The shapes form a tree whose children are
// added under a lock and read without one.
struct CZZVOKInfoBlockDataItemLayout {
  using DataItemLayout = CZZVOKInfoBlockDataItemLayout;
  struct Index {
    std::vector<const CVOKString*> names;  // in table order
    std::vector<INT> slots;                // positions by the names' case-blind hash; -1 free
  };

  const DataItemLayout* parent = nullptr;
  const CVOKString* name = nullptr;  // null at the root
  size_t count = 0;
  std::atomic<DataItemLayout*> firstChild{nullptr};
  DataItemLayout* nextSibling = nullptr;  // fixed before the node is published
  // The most names of any shape that extends this one (itself included).
  std::atomic<size_t> deepest{0};
  mutable std::atomic<const Index*> index{nullptr};

  const DataItemLayout* Child(const CVOKString* childName) const {
    for (const DataItemLayout* child = firstChild.load(std::memory_order_acquire); child != nullptr;
         child = child->nextSibling) {
      if (child->name == childName) return child;
    }
    return nullptr;
  }

  // The name index, made by the first thread that asks.
  const Index* GetIndex() const {
    const Index* made = index.load(std::memory_order_acquire);
    if (made != nullptr) return made;
    auto built = std::make_unique<Index>();
    built->names.resize(count);
    size_t position = count;
    for (const DataItemLayout* node = this; node->parent != nullptr; node = node->parent) {
      built->names[--position] = node->name;
    }
    size_t size = 32;
    while (size < count * 4) size *= 2;
    built->slots.assign(size, -1);
    const size_t mask = size - 1;
    for (size_t i = 0; i < count; ++i) {
      size_t slot = platform::HashNoCaseAscii(built->names[i]->GetCString().view()) & mask;
      while (built->slots[slot] >= 0) slot = (slot + 1) & mask;
      built->slots[slot] = static_cast<INT>(i);
    }
    const Index* expected = nullptr;
    if (index.compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel)) return built.release();
    return expected;
  }
};

namespace {

using DataItemLayout = CZZVOKInfoBlockDataItemLayout;

// The shapes of the program: a bounded number, so that blocks declaring
// items in ever new orders cannot grow them without end; past the bound a
// block keeps its own index.
constexpr size_t kMaxDataItemLayouts = size_t{1} << 15;

struct DataItemLayouts {
  // Guards the count and the tree of shapes. Taken whenever a block is
  // made, under any other lock.
  CVOKLock lock{kVOKLockInnermost, "DataItemLayouts::lock"};
  size_t made VOK_GUARDED_BY(lock) = 0;
  DataItemLayout root;
};

DataItemLayouts& TheDataItemLayouts() {
  static DataItemLayouts* const layouts = new DataItemLayouts();
  return *layouts;
}

// The shape that extends the given one by the name, made when new; null
// when the program has made as many shapes as it may. The caller has made
// sure that the name is not among the shape's names.
const DataItemLayout* ExtendDataItemLayout(const DataItemLayout* layout, const CVOKString* name) {
  DataItemLayouts& layouts = TheDataItemLayouts();
  const CVOKLockGuard guard(layouts.lock);
  if (const DataItemLayout* known = layout->Child(name)) return known;
  if (layouts.made >= kMaxDataItemLayouts) return nullptr;
  auto* parent = const_cast<DataItemLayout*>(layout);
  auto* child = new DataItemLayout();
  child->parent = parent;
  child->name = name;
  child->count = parent->count + 1;
  child->deepest.store(child->count, std::memory_order_relaxed);
  child->nextSibling = parent->firstChild.load(std::memory_order_relaxed);
  parent->firstChild.store(child, std::memory_order_release);
  ++layouts.made;
  for (DataItemLayout* node = parent; node != nullptr; node = const_cast<DataItemLayout*>(node->parent)) {
    if (node->deepest.load(std::memory_order_relaxed) >= child->count) break;
    node->deepest.store(child->count, std::memory_order_relaxed);
  }
  return child;
}

}  // namespace

// --- Construction and destruction -------------------------------------------------

CVOKInfoBlock::CVOKInfoBlock(DWORD classId) : m_layout(&TheDataItemLayouts().root) {
  m_lastModifiedTime.SetDateTime(1980, 1, 1, 1, 1, 1);
  m_lastModifiedTime.SetStatus(VOK_TIME_INVALID);
  m_classId.SetValue(classId);
  AddDataItem(&m_configVersion, u"ConfigVersion", kItemSaved);
  AddDataItem(&m_configured, u"Configured", kItemNotSaved);
  AddDataItem(&m_configId, u"ConfigID", kItemNotSaved);
  AddDataItem(&m_lastModifiedTime, u"LastModifiedTime", kItemNotSaved);
  AddDataItem(&m_lastModifiedBy, u"LastModifiedBy", kItemNotSaved);
  AddDataItem(&m_configComputer, u"ConfigComputer", kItemNotSaved);
  AddDataItem(&m_configHasBeenRead, u"ConfigHasBeenRead", kItemNotSaved);
  AddDataItem(&m_userConfigured, u"UserConfigured", kItemNotSaved);
  AddDataItem(&m_configReadCache, u"ConfigReadCache", kItemNotSaved);
  SetDataItemMode(&m_lastModifiedTime, 0);
  SetDataItemMode(&m_lastModifiedBy, 0);
  m_interfaceCopyExcluded = true;
}

// The allocation that goes with the deleting path (the global one), and its
// release when a constructor fails.
void* CVOKInfoBlock::operator new(std::size_t size) { return ::operator new(size); }

void CVOKInfoBlock::operator delete(void* memory) noexcept { ::operator delete(memory); }

void CVOKInfoBlock::operator delete(CVOKInfoBlock* block, std::destroying_delete_t) {
  if (block == nullptr) return;
  // Threads that still run on the block end before any part of it goes: a
  // destructor would tear the derived parts down under them.
  if (!block->LetGoBeforeDelete()) {
    LogBlockNotFreed(block, CString(u"is still used by a thread that did not end when it was to be deleted"));
    return;
  }
  if (!TakeBusyFlagTimed(&block->m_busy, kDestroyWaitSeconds)) {
    // Another thread still uses the block: freeing it would pull the memory
    // from under that thread. The block stays alive (and is lost).
    LogBlockStillBusy(block);
    return;
  }
  block->m_lockedForDelete = true;
  // The whole object starts where the most derived class starts.
  void* whole = dynamic_cast<void*>(block);
  block->~CVOKInfoBlock();
  ::operator delete(whole);
}

BOOL CVOKInfoBlock::LetGoBeforeDelete() { return TRUE; }

CVOKInfoBlock::~CVOKInfoBlock() {
  m_destroying = 1;
  if (!m_lockedForDelete && !TakeBusyFlagTimed(&m_busy, kDestroyWaitSeconds)) {
    // A block that is a member or on the stack ends with its owner; the
    // owner must have joined its workers first.
    LogBlockStillBusy(this);
  }
  // Leave no record of this block behind in a living holder.
  std::vector<CVOKInfoBlock*> holders;
  holders.swap(m_holders);
  for (CVOKInfoBlock* holder : holders) {
    if (holder->m_destroying) continue;
    const INT index = holder->IndexOfSubBlock(this);
    if (index >= 0) holder->RemoveRecordAt(index);
  }
  m_parent = nullptr;
  // Attached blocks outlive this block: clear their links to it. Owned
  // blocks go with their records below, and see this block dying.
  for (auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    if (child != nullptr) child->ForgetHolder(this);
  }
  // Delete the owned sub-blocks last first, each record leaving the table
  // before its block is deleted.
  while (!m_subBlocks.m_records.empty()) {
    std::unique_ptr<CZZVOKInfoBlockSubBlockInfo> record = std::move(m_subBlocks.m_records.back());
    m_subBlocks.m_records.pop_back();
    record.reset();
  }
  m_lastCreated = nullptr;
}

CVOKInfoBlock::RareParts& CVOKInfoBlock::Rare() {
  // The walks of other threads read a block's walk exclusions, which live
  // here, under the lists' shared hold (shared_lists.h).
  if (!m_rare) {
    const CVOKSharedListChange change;
    m_rare = std::make_unique<RareParts>();
  }
  return *m_rare;
}

// --- Value-root overrides -------------------------------------------------------------

BOOL CVOKInfoBlock::GetDisplayText(CVOKString& out, const CString& format) const {
  out = CString();
  const CVOKObject* name = GetDataItem(u"DisplayName");
  if (name == nullptr) return FALSE;
  return name->GetDisplayText(out, format);
}

const CVOKObject* CVOKInfoBlock::GetUniqueKey() const { return GetDataItem(u"UniqueKey"); }

BOOL CVOKInfoBlock::AddToParentChain(CVOKArrayPtr* chain, const CVOKObject* stop) {
  if (chain == nullptr) return FALSE;
  CVOKInfoBlock* block = this;
  while (block != nullptr) {
    chain->AddPtr(static_cast<CVOKObject*>(block));
    if (block == stop) break;
    block = block->m_parent;
  }
  return TRUE;
}

// --- Declaring data items ----------------------------------------------------------------

BOOL CVOKInfoBlock::CanDeclareDataItem(const CString& text) {
  if (!IsNameFreeOfObjects(text)) return FALSE;
  return FindDataItem(text, 0) == nullptr ? TRUE : FALSE;
}

BOOL CVOKInfoBlock::IsNameFreeOfObjects(const CString& text) {
  if (text.IsEmpty()) return FALSE;
  CVOKObject* named = nullptr;
  if (GetNamedObject(text, named)) {
    if (named != nullptr) return FALSE;
    for (const auto& record : m_subBlocks.m_records) {
      const CVOKInfoBlock* child = record->GetBlock();
      if (child != nullptr && VOKIsSameName(child->m_name.GetCString(), text)) return FALSE;
    }
  }
  return TRUE;
}

void CVOKInfoBlock::LeaveDataItemLayout() {
  if (m_layout == nullptr) return;
  m_layout = nullptr;
  RebuildDataItemIndex();
}

// Declares one item; null when the name is empty, names a reserved object or
// a direct sub-block, or is declared already. The flags become the saved
// flag (1: the configuration writer writes the item).
CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::AddDataItem(CVOKObject* value, CVOKString name, int flags) {
  if (!CanDeclareDataItem(name.GetCString())) return nullptr;
  CZZVOKInfoBlockDataItemInfo* record = m_dataItems.Append(0);
  record->SetOwnName(std::move(name));
  record->SetSaved(flags != 0);
  record->SetValueObject(value, FALSE);
  // A name made at run time has no shape shared with other blocks.
  if (m_layout != nullptr) {
    LeaveDataItemLayout();
  } else {
    IndexDataItemAt(GetDataItemCount() - 1);
  }
  return record;
}

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::AddDataItemShared(CVOKObject* value, const CVOKString* name, int flags) {
  if (name == nullptr || !IsNameFreeOfObjects(name->GetCString())) return nullptr;
  // A shape that already extends the block's by this name tells that the
  // name is not among the block's names; otherwise they are searched.
  const CZZVOKInfoBlockDataItemLayout* next = m_layout != nullptr ? m_layout->Child(name) : nullptr;
  if (next == nullptr) {
    if (FindDataItem(name->GetCString(), 0) != nullptr) return nullptr;
    if (m_layout != nullptr) next = ExtendDataItemLayout(m_layout, name);
  }
  const size_t expected = next != nullptr ? next->deepest.load(std::memory_order_relaxed) - m_dataItems.size() : 0;
  CZZVOKInfoBlockDataItemInfo* record = m_dataItems.Append(expected);
  record->SetSharedName(name);
  record->SetSaved(flags != 0);
  record->SetValueObject(value, FALSE);
  if (next != nullptr) {
    m_layout = next;
  } else if (m_layout != nullptr) {
    LeaveDataItemLayout();
  } else {
    IndexDataItemAt(GetDataItemCount() - 1);
  }
  return record;
}

const CVOKString* CVOKInfoBlock::SharedDataItemName(const char16_t* text, size_t capacity) {
  size_t length = 0;
  while (length < capacity && text[length] != u'\0') ++length;
  const std::u16string_view wanted(text, length);
  // Each thread remembers where it met a name last, so a block's
  // construction finds its names without a lock. The text is compared too:
  // the same address may hold another text by now.
  struct Remembered {
    const char16_t* text;
    const CVOKString* name;
  };
  constexpr size_t kRemembered = 256;
  thread_local Remembered remembered[kRemembered];
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  Remembered& entry = remembered[((address >> 1) * 0x9E3779B97F4A7C15ull) >> 56];
  if (entry.text == text && entry.name->GetCString().view() == wanted) return entry.name;
  const CVOKString* name = InternItemName(wanted);
  entry = Remembered{text, name};
  return name;
}

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::ReplaceDataItem(CVOKObject* value, CVOKString name, int flags) {
  RemoveDataItem(name.GetCString());
  return AddDataItem(value, name, flags);
}

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::SetOrAddDataItem(CVOKObject* value, CVOKString name, int flags) {
  if (value == nullptr || name.GetCString().IsEmpty()) return nullptr;
  CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name.GetCString(), 0);
  if (record != nullptr) {
    SetDataItemValue(name.GetCString(), value);
    return record;
  }
  return AddDataItem(value, name, flags);
}

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::AddDataItemCopy(const CVOKObject* value, CVOKString name, int flags) {
  if (value == nullptr) return nullptr;
  mNULL placeholder;
  CZZVOKInfoBlockDataItemInfo* record = AddDataItem(&placeholder, name, flags);
  if (record == nullptr) return nullptr;
  record->SetSaved(flags != 0);
  record->SetValueObject(nullptr, FALSE);
  CObject* made = value->GetRuntimeClass()->CreateObject();
  if (made == nullptr || !made->IsKindOf(RUNTIME_CLASS(CVOKObject))) {
    delete made;
    // The record must not keep referring to the placeholder on the stack.
    RemoveDataItem(name.GetCString());
    return nullptr;
  }
  CVOKObject* copy = static_cast<CVOKObject*>(made);
  record->SetValueObject(copy, TRUE);
  copy->SetFrom(value);
  return record;
}

void CVOKInfoBlock::SetEnabledDataItem(mBOOL* value, int flags) {
  const CVOKString* name = SharedDataItemName(u"Enabled", 8);
  RemoveDataItem(name->GetCString());
  AddDataItemShared(value, name, flags);
  SetDataItemMode(value, 0);
}

void CVOKInfoBlock::SetUniqueKeyDataItem(CVOKObject* value, int flags) {
  if (value == nullptr) return;
  const CVOKString* name = SharedDataItemName(u"UniqueKey", 10);
  RemoveDataItem(name->GetCString());
  AddDataItemShared(value, name, flags);
}

void CVOKInfoBlock::AddIndexDataItem(CVOKObject* value, int flags) { AddDataItem(value, u"Index", flags); }

// Declares the items of the other block this block lacks, sharing their
// value objects (not copies).
void CVOKInfoBlock::AdoptDataItemsOf(const CVOKInfoBlock* other) {
  if (other == nullptr || other == this) return;
  for (const CZZVOKInfoBlockDataItemInfo* source : other->m_dataItems) {
    if (FindDataItem(source->GetName().GetCString(), 0) != nullptr) continue;
    const int flags = source->IsSaved() ? kItemSaved : kItemNotSaved;
    CZZVOKInfoBlockDataItemInfo* record = source->HasSharedName()
                                              ? AddDataItemShared(source->GetValueObject(), &source->GetName(), flags)
                                              : AddDataItem(source->GetValueObject(), source->GetName(), flags);
    if (record != nullptr && source->GetReadActionClass() != nullptr) {
      record->SetReadActionClass(source->GetReadActionClass());
    }
  }
}

// The names are kept exactly as given (one entry per exact text) and match
// ignoring case.
void CVOKInfoBlock::AddCopyExcludedName(const CString& name) {
  if (name.view() == std::u16string_view(u"Interface")) {
    m_interfaceCopyExcluded = true;
    return;
  }
  auto& names = Rare().copyExcludedNames;
  if (!names) names = std::make_unique<CVOKMapStringToString>();
  names->SetAt(name, name);
}

void CVOKInfoBlock::RemoveCopyExcludedName(const CString& name) {
  if (name.view() == std::u16string_view(u"Interface")) {
    m_interfaceCopyExcluded = false;
    return;
  }
  if (m_rare && m_rare->copyExcludedNames) m_rare->copyExcludedNames->RemoveKey(name);
}

BOOL CVOKInfoBlock::IsCopyExcludedName(const CString& name) const {
  if (m_interfaceCopyExcluded && VOKIsSameName(name, u"Interface")) return TRUE;
  const CVOKMapStringToString* names = m_rare ? m_rare->copyExcludedNames.get() : nullptr;
  if (names == nullptr) return FALSE;
  for (INT i = 0; i < names->GetCount(); ++i) {
    if (VOKIsSameName(names->GetKeyAt(i), name)) return TRUE;
  }
  return FALSE;
}

// --- Changing item records ------------------------------------------------------------------

void CVOKInfoBlock::SetDataItemClass(const CVOKObject* value, const CRuntimeClass* runtimeClass) {
  CZZVOKInfoBlockDataItemInfo* record = FindDataItemByValue(value);
  if (record != nullptr) record->SetReadActionClass(runtimeClass);
}

void CVOKInfoBlock::SetDataItemClassByName(const CString& name, const CRuntimeClass* runtimeClass) {
  CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name, 0);
  if (record != nullptr) record->SetReadActionClass(runtimeClass);
}

void CVOKInfoBlock::SetDataItemSaved(const CString& name, BOOL saved) {
  CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name, 0);
  if (record != nullptr) record->SetSaved(saved);
}

void CVOKInfoBlock::SetDataItemMode(const CVOKObject* value, int mode) {
  CZZVOKInfoBlockDataItemInfo* record = FindDataItemByValue(value);
  if (record == nullptr) return;
  record->SetCacheMode(mode);
}

void CVOKInfoBlock::ClearDataItemReadActions() {
  for (CZZVOKInfoBlockDataItemInfo* record : m_dataItems) record->SetReadActionClass(nullptr);
}

void CVOKInfoBlock::RemoveDataItem(const CString& name) {
  for (size_t i = 0; i < m_dataItems.size(); ++i) {
    if (VOKIsSameName(m_dataItems[i]->GetName().GetCString(), name)) {
      m_layout = nullptr;
      CZZVOKInfoBlockDataItemInfo* record = m_dataItems.Detach(i);
      RebuildDataItemIndex();
      m_dataItems.Release(record);
      return;
    }
  }
}

// --- Finding items and values ------------------------------------------------------------------

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::GetDataItemInfoAt(INT index) const {
  if (index < 0 || index >= GetDataItemCount()) return nullptr;
  return m_dataItems[static_cast<size_t>(index)];
}

// Scans from the start index to the end, then from the first record up to
// it; names compare exactly, then ignoring case.
CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::FindDataItem(const CString& name, INT startIndex) const {
  const INT count = GetDataItemCount();
  if (startIndex < 0 || startIndex > count) startIndex = 0;
  const std::vector<INT>* slots = &m_dataItemSlots;
  const std::vector<const CVOKString*>* names = nullptr;
  if (m_layout != nullptr && static_cast<size_t>(count) > kDataItemScanLimit) {
    const CZZVOKInfoBlockDataItemLayout::Index* index = m_layout->GetIndex();
    slots = &index->slots;
    names = &index->names;
  }
  if (slots->empty()) {
    for (INT step = 0; step < count; ++step) {
      INT index = startIndex + step;
      if (index >= count) index -= count;
      CZZVOKInfoBlockDataItemInfo* record = m_dataItems[static_cast<size_t>(index)];
      if (VOKIsSameName(record->GetName().GetCString(), name)) return record;
    }
    return nullptr;
  }
  // Every item of the name sits in the probe run of its hash; the one the
  // scan from the start index would meet first wins.
  const size_t mask = slots->size() - 1;
  INT best = -1;
  INT bestDistance = count;
  for (size_t slot = platform::HashNoCaseAscii(name.view()) & mask; (*slots)[slot] >= 0; slot = (slot + 1) & mask) {
    const INT position = (*slots)[slot];
    const CVOKString& known = names != nullptr ? *(*names)[static_cast<size_t>(position)]
                                               : m_dataItems[static_cast<size_t>(position)]->GetName();
    if (!VOKIsSameName(known.GetCString(), name)) continue;
    const INT distance = (position - startIndex + count) % count;
    if (distance < bestDistance) {
      best = position;
      bestDistance = distance;
    }
  }
  return best >= 0 ? m_dataItems[static_cast<size_t>(best)] : nullptr;
}

void CVOKInfoBlock::IndexDataItemAt(INT position) {
  const size_t count = m_dataItems.size();
  if (count <= kDataItemScanLimit) return;
  // At most half the slots are taken, so probe runs stay short.
  if (m_dataItemSlots.size() < count * 2) {
    RebuildDataItemIndex();
    return;
  }
  const size_t mask = m_dataItemSlots.size() - 1;
  size_t slot =
      platform::HashNoCaseAscii(m_dataItems[static_cast<size_t>(position)]->GetName().GetCString().view()) & mask;
  while (m_dataItemSlots[slot] >= 0) slot = (slot + 1) & mask;
  m_dataItemSlots[slot] = position;
}

void CVOKInfoBlock::RebuildDataItemIndex() {
  const size_t count = m_dataItems.size();
  if (count <= kDataItemScanLimit) {
    std::vector<INT>().swap(m_dataItemSlots);
    return;
  }
  size_t size = 32;
  while (size < count * 4) size *= 2;
  try {
    m_dataItemSlots.assign(size, -1);
  } catch (...) {
    std::vector<INT>().swap(m_dataItemSlots);  // the scan serves
    return;
  }
  const size_t mask = size - 1;
  for (size_t i = 0; i < count; ++i) {
    size_t slot = platform::HashNoCaseAscii(m_dataItems[i]->GetName().GetCString().view()) & mask;
    while (m_dataItemSlots[slot] >= 0) slot = (slot + 1) & mask;
    m_dataItemSlots[slot] = static_cast<INT>(i);
  }
}

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::FindDataItemByValue(const CVOKObject* value) const {
  if (value == nullptr) return nullptr;
  for (CZZVOKInfoBlockDataItemInfo* record : m_dataItems) {
    if (record->GetValueObject() == value) return record;
  }
  return nullptr;
}

BOOL CVOKInfoBlock::HasDataItem(const CString& name) const { return FindDataItem(name, 0) != nullptr; }

BOOL CVOKInfoBlock::HasEnabledDataItem() const { return HasDataItem(u"Enabled"); }

BOOL CVOKInfoBlock::IsDataItemNullOrEmpty(const CString& name) const {
  if (name.IsEmpty()) return TRUE;
  const CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name, 0);
  if (record == nullptr || record->GetValueObject() == nullptr) return TRUE;
  return IsNullOrEmpty(record->GetValueObject());
}

CVOKObject* CVOKInfoBlock::GetDataItem(const CString& name) const {
  const CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name, 0);
  return record != nullptr ? record->GetValueObject() : nullptr;
}

BOOL CVOKInfoBlock::SetDataItemValue(const CString& name, const CVOKObject* value) {
  if (value == nullptr) return ErrorFail();
  const CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name, 0);
  CVOKObject* target = record != nullptr ? record->GetValueObject() : nullptr;
  if (target == nullptr) return ErrorFail();
  if (target == value) return TRUE;
  if (!target->SetFrom(value)) return ErrorFail();
  // A block whose name is one of its items (a key) was renamed.
  if (target == &m_name) NoteShapeChanged();
  return TRUE;
}

BOOL CVOKInfoBlock::SetDataItemValueByName(CVOKString name, const CVOKObject* value) {
  return SetDataItemValue(name.GetCString(), value);
}

BOOL CVOKInfoBlock::IsNullOrEmpty(const CVOKObject* value) const {
  return (value == nullptr || value->IsEmpty()) ? TRUE : FALSE;
}

BOOL CVOKInfoBlock::SetDataItemsFromStrings(const CVOKMapStringToString& values) {
  for (INT i = 0; i < values.GetCount(); ++i) {
    const CVOKString text(values.GetValueAt(i));
    if (!SetDataItemValue(values.GetKeyAt(i), &text)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKInfoBlock::IsUniqueKeyEqual(const CVOKObject* value) const {
  const CVOKObject* key = GetDataItem(u"UniqueKey");
  if (key == nullptr || value == nullptr) return FALSE;
  return AreObjectsEqual(key, value);
}

BOOL CVOKInfoBlock::HasSameUniqueKey(const CVOKInfoBlock* other) const {
  if (other == nullptr) return FALSE;
  return IsUniqueKeyEqual(other->GetDataItem(u"UniqueKey"));
}

BOOL CVOKInfoBlock::MatchesKeyAndExternalPath(const CVOKObject* key, const CString& path) const {
  if (!IsUniqueKeyEqual(key)) return FALSE;
  const CVOKObject* item = GetDataItem(u"ExternalConfigFileRelativePath");
  if (item == nullptr || !item->IsKindOf(RUNTIME_CLASS(CVOKString))) return FALSE;
  return VOKIsSameName(static_cast<const CVOKString*>(item)->GetCString(), path);
}

BOOL CVOKInfoBlock::ItemTriggersConfigRead(const CZZVOKInfoBlockDataItemInfo* record) const {
  if (record == nullptr || record->GetValueObject() == nullptr) return FALSE;
  if (m_readingNow != 0 || m_readSuppressed != 0 || m_lazyRead == 0 || m_transient != 0) return FALSE;
  if (m_configHasBeenRead.GetValue()) return FALSE;
  if (m_configReadCache.GetValue() && record->IsRestoredFromCache()) return FALSE;
  const CString& name = record->GetName().GetCString();
  static const char16_t* const kLocating[] = {u"ConfigID",
                                              u"Interface",
                                              u"ExternalConfigFileRelativePath",
                                              u"ExternalMainObjectFilename",
                                              u"ConfigFileServerName",
                                              u"ConfigFileIsExternal"};
  for (const char16_t* locating : kLocating) {
    if (VOKIsSameName(name, locating)) return FALSE;
  }
  if (VOKIsSameName(name, u"UniqueKey") && !record->GetValueObject()->IsEmpty()) return FALSE;
  if (record->GetValueObject()->IsKindOf(RUNTIME_CLASS(CVOKStringDataItemName))) return FALSE;
  return TRUE;
}

// TRUE when the block must read its configuration before a sub-block of
// its tree is used: it reads lazily, has not read it yet, is saved to a
// configuration and is not being read or kept from reading.
BOOL CVOKInfoBlock::NeedsConfigReadFor() const {
  if (m_readingNow != 0 || m_readSuppressed != 0 || m_lazyRead == 0 || m_transient != 0) return FALSE;
  if (m_configHasBeenRead.GetValue()) return FALSE;
  return IsSavedToConfig();
}

// --- Texts -----------------------------------------------------------------------------------------

// Text kinds: 1 display name, 4 short description, 5 delete confirmation,
// 9 logs folder, 15 working text, 16 configuration folder, 17 description
// of a section, 18 description (infoblock/block/infoblock_texts.cpp).
void CVOKInfoBlock::SetTextResourceID(DWORD textKind, DWORD textId) {
  auto& ids = Rare().textResourceIds;
  if (!ids) ids = std::make_unique<CVOKMapDWORDToDWORD>();
  ids->SetAt(textKind, textId);
}

CVOKString CVOKInfoBlock::GetKindResourceFile(DWORD) const { return CVOKString(); }

// --- Reserved names and the enabled state ------------------------------------------------------------

void CVOKInfoBlock::NotifyParent(CVOKObject* notification) {
  if (GetParent() != nullptr) GetParent()->NotifyParent(notification);
}

// The object a reserved name stands for: the block's own name gives the
// block, "Errors" its error list, "SubBlockLastCreated" the last created
// sub-block. TRUE with a null object for any other name; FALSE on failure.
BOOL CVOKInfoBlock::GetNamedObject(const CString& name, CVOKObject*& out) {
  out = nullptr;
  if (name.IsEmpty()) return TRUE;
  if (!m_name.GetCString().IsEmpty() && VOKIsSameName(m_name.GetCString(), name)) {
    out = this;
  } else if (VOKIsSameName(name, u"Errors")) {
    out = ErrorsObject();
  } else if (VOKIsSameName(name, u"SubBlockLastCreated")) {
    out = m_lastCreated;
  }
  return TRUE;
}

BOOL CVOKInfoBlock::IsEnabled() const {
  const CVOKObject* enabled = GetDataItem(u"Enabled");
  if (enabled == nullptr || !enabled->IsKindOf(RUNTIME_CLASS(mBOOL))) return FALSE;
  return static_cast<const mBOOL*>(enabled)->GetValue() ? TRUE : FALSE;
}

CVOKObject* CVOKInfoBlock::ErrorsObject() { return GetErrorsBlock(); }

CVOKReadSuppressScope::CVOKReadSuppressScope(CVOKInfoBlock* block)
    : m_block(block), m_before(block != nullptr ? block->GetReadSuppressed() : 0) {
  if (m_block != nullptr) m_block->SetReadSuppressed(1);
}

CVOKReadSuppressScope::~CVOKReadSuppressScope() {
  if (m_block != nullptr) m_block->SetReadSuppressed(m_before);
}
