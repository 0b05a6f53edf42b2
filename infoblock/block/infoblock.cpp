// The info block: construction, destruction and data items.
#include "infoblock/block/infoblock.h"

#include <algorithm>
#include <utility>

#include "core/containers/array_ptr.h"
#include "core/containers/infoblock_lock.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "infoblock/block/names.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/action.h"
#include "infoblock/seams.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"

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

void LogBlockStillBusy(const CVOKInfoBlock* block) {
  IVOKApplication* app = GetApplication();
  if (app == nullptr) return;
  CString line(u"Info block of class ID ");
  line += FormatUnsignedDecimal(block->GetClassID(), 0).GetCString();
  line += u" is still locked by another thread after ";
  line += FormatUnsignedDecimal(kDestroyWaitSeconds, 0).GetCString();
  line += u" seconds; it is not freed.";
  app->WriteLogLine(line);
}

}  // namespace

// --- Records -------------------------------------------------------------------

CZZVOKInfoBlockDataItemInfo::CZZVOKInfoBlockDataItemInfo() = default;

CZZVOKInfoBlockDataItemInfo::~CZZVOKInfoBlockDataItemInfo() { SetValueObject(nullptr, FALSE); }

void CZZVOKInfoBlockDataItemInfo::SetValueObject(CVOKObject* value, BOOL owns) {
  CVOKObject* before = m_value.GetTyped();
  const bool ownedBefore = m_ownsValue;
  m_value.Clear();
  if (value != nullptr) m_value.Attach(value);
  m_ownsValue = owns != FALSE;
  if (ownedBefore && before != nullptr && before != value) delete before;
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

// --- Construction and destruction -------------------------------------------------

CVOKInfoBlock::CVOKInfoBlock(DWORD classId) {
  m_lastModifiedTime.SetDateTime(1980, 1, 1, 1, 1, 1);
  m_lastModifiedTime.SetStatus(VOK_TIME_INVALID);
  m_classId.SetValue(classId);
  m_dataItems.reserve(9);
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
  AddCopyExcludedName(u"Interface");
}

void* CVOKInfoBlock::operator new(std::size_t size) { return ::operator new(size); }

void CVOKInfoBlock::operator delete(void* memory) noexcept { ::operator delete(memory); }

void CVOKInfoBlock::operator delete(CVOKInfoBlock* block, std::destroying_delete_t) {
  if (block == nullptr) return;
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

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::AddDataItem(CVOKObject* value, CVOKString name, int flags) {
  const CString& text = name.GetCString();
  if (text.IsEmpty()) return nullptr;
  CVOKObject* named = nullptr;
  if (GetNamedObject(text, named)) {
    if (named != nullptr) return nullptr;
    for (const auto& record : m_subBlocks.m_records) {
      const CVOKInfoBlock* child = record->GetBlock();
      if (child != nullptr && VOKIsSameName(child->m_name.GetCString(), text)) return nullptr;
    }
  }
  if (FindDataItem(text, 0) != nullptr) return nullptr;
  auto record = std::make_unique<CZZVOKInfoBlockDataItemInfo>();
  record->m_name = std::move(name);
  record->SetSaved(flags != 0);
  record->SetValueObject(value, FALSE);
  m_dataItems.push_back(std::move(record));
  IndexDataItemAt(GetDataItemCount() - 1);
  return m_dataItems.back().get();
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
  record->m_name = name;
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
  ReplaceDataItem(value, u"Enabled", flags);
  SetDataItemMode(value, 0);
}

void CVOKInfoBlock::SetUniqueKeyDataItem(CVOKObject* value, int flags) {
  if (value == nullptr) return;
  ReplaceDataItem(value, u"UniqueKey", flags);
}

void CVOKInfoBlock::AddIndexDataItem(CVOKObject* value, int flags) { AddDataItem(value, u"Index", flags); }

void CVOKInfoBlock::AdoptDataItemsOf(const CVOKInfoBlock* other) {
  if (other == nullptr || other == this) return;
  for (const auto& source : other->m_dataItems) {
    if (FindDataItem(source->m_name.GetCString(), 0) != nullptr) continue;
    CZZVOKInfoBlockDataItemInfo* record =
        AddDataItem(source->GetValueObject(), source->m_name, source->IsSaved() ? kItemSaved : kItemNotSaved);
    if (record != nullptr && source->GetReadActionClass() != nullptr) {
      record->m_readActionClass.Attach(source->GetReadActionClass());
    }
  }
}

void CVOKInfoBlock::AddCopyExcludedName(const CString& name) {
  if (!m_copyExcludedNames) m_copyExcludedNames = std::make_unique<CVOKMapStringToString>();
  m_copyExcludedNames->SetAt(name, name);
}

void CVOKInfoBlock::RemoveCopyExcludedName(const CString& name) {
  if (m_copyExcludedNames) m_copyExcludedNames->RemoveKey(name);
}

BOOL CVOKInfoBlock::IsCopyExcludedName(const CString& name) const {
  if (!m_copyExcludedNames) return FALSE;
  for (INT i = 0; i < m_copyExcludedNames->GetCount(); ++i) {
    if (VOKIsSameName(m_copyExcludedNames->GetKeyAt(i), name)) return TRUE;
  }
  return FALSE;
}

// --- Changing item records ------------------------------------------------------------------

void CVOKInfoBlock::SetDataItemClass(const CVOKObject* value, const CRuntimeClass* runtimeClass) {
  CZZVOKInfoBlockDataItemInfo* record = FindDataItemByValue(value);
  if (record != nullptr) record->m_readActionClass.Attach(runtimeClass);
}

void CVOKInfoBlock::SetDataItemClassByName(const CString& name, const CRuntimeClass* runtimeClass) {
  CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name, 0);
  if (record != nullptr) record->m_readActionClass.Attach(runtimeClass);
}

void CVOKInfoBlock::SetDataItemSaved(const CString& name, BOOL saved) {
  CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name, 0);
  if (record != nullptr) record->SetSaved(saved);
}

void CVOKInfoBlock::SetDataItemMode(const CVOKObject* value, int mode) {
  CZZVOKInfoBlockDataItemInfo* record = FindDataItemByValue(value);
  if (record == nullptr) return;
  record->m_cached = true;
  record->m_cacheMode = mode;
  if (mode != 0 && record->m_cacheHolder.GetPtr() == nullptr) {
    record->m_cacheHolder.Refer(record->GetValueObject());
  }
}

void CVOKInfoBlock::ClearDataItemReadActions() {
  for (auto& record : m_dataItems) record->m_readActionClass.Clear();
}

void CVOKInfoBlock::RemoveDataItem(const CString& name) {
  for (size_t i = 0; i < m_dataItems.size(); ++i) {
    if (VOKIsSameName(m_dataItems[i]->m_name.GetCString(), name)) {
      std::unique_ptr<CZZVOKInfoBlockDataItemInfo> record = std::move(m_dataItems[i]);
      m_dataItems.erase(m_dataItems.begin() + static_cast<std::ptrdiff_t>(i));
      RebuildDataItemIndex();
      return;
    }
  }
}

// --- Finding items and values ------------------------------------------------------------------

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::GetDataItemInfoAt(INT index) const {
  if (index < 0 || index >= GetDataItemCount()) return nullptr;
  return m_dataItems[static_cast<size_t>(index)].get();
}

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::FindDataItem(const CString& name, INT startIndex) const {
  const INT count = GetDataItemCount();
  if (startIndex < 0 || startIndex > count) startIndex = 0;
  if (m_dataItemSlots.empty()) {
    for (INT step = 0; step < count; ++step) {
      INT index = startIndex + step;
      if (index >= count) index -= count;
      CZZVOKInfoBlockDataItemInfo* record = m_dataItems[static_cast<size_t>(index)].get();
      if (VOKIsSameName(record->m_name.GetCString(), name)) return record;
    }
    return nullptr;
  }
  // Every item of the name sits in the probe run of its hash; the one the
  // scan from the start index would meet first wins.
  const size_t mask = m_dataItemSlots.size() - 1;
  INT best = -1;
  INT bestDistance = count;
  for (size_t slot = platform::HashNoCaseAscii(name.view()) & mask; m_dataItemSlots[slot] >= 0;
       slot = (slot + 1) & mask) {
    const INT position = m_dataItemSlots[slot];
    if (!VOKIsSameName(m_dataItems[static_cast<size_t>(position)]->m_name.GetCString(), name)) continue;
    const INT distance = (position - startIndex + count) % count;
    if (distance < bestDistance) {
      best = position;
      bestDistance = distance;
    }
  }
  return best >= 0 ? m_dataItems[static_cast<size_t>(best)].get() : nullptr;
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
      platform::HashNoCaseAscii(m_dataItems[static_cast<size_t>(position)]->m_name.GetCString().view()) & mask;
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
    size_t slot = platform::HashNoCaseAscii(m_dataItems[i]->m_name.GetCString().view()) & mask;
    while (m_dataItemSlots[slot] >= 0) slot = (slot + 1) & mask;
    m_dataItemSlots[slot] = static_cast<INT>(i);
  }
}

CZZVOKInfoBlockDataItemInfo* CVOKInfoBlock::FindDataItemByValue(const CVOKObject* value) const {
  if (value == nullptr) return nullptr;
  for (const auto& record : m_dataItems) {
    if (record->GetValueObject() == value) return record.get();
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
  const CString& name = record->m_name.GetCString();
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

BOOL CVOKInfoBlock::NeedsConfigReadFor() const {
  if (m_readingNow != 0 || m_readSuppressed != 0 || m_lazyRead == 0 || m_transient != 0) return FALSE;
  if (m_configHasBeenRead.GetValue()) return FALSE;
  return IsSavedToConfig();
}

BOOL CVOKInfoBlock::GetDataItemObject(const CString& name, CVOKObject*& out) {
  out = nullptr;
  if (VOKIsSameName(name, u"UniqueKey")) {
    const CVOKObject* key = GetUniqueKey();
    if (key != nullptr) {
      out = const_cast<CVOKObject*>(key);
      return TRUE;
    }
  }
  CZZVOKInfoBlockDataItemInfo* record = FindDataItem(name, 0);
  if (record == nullptr) return FALSE;
  if (ItemTriggersConfigRead(record) && IsSavedToConfig()) {
    if (!ConfigReadIfNeeded(CString(), FALSE)) return FALSE;
  }
  out = record->GetValueObject();
  if (record->GetReadActionClass() != nullptr && m_readSuppressed == 0) {
    if (!RunDataItemReadAction(record)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKInfoBlock::RunDataItemReadAction(CZZVOKInfoBlockDataItemInfo* record) {
  if (record == nullptr) return ErrorFail();
  CVOKObject* value = record->GetValueObject();
  if (!m_beingRead) m_beingRead = std::make_unique<CVOKMapPtrToPtr>();
  if (m_beingRead->HasKey(value)) return TRUE;
  CVOKPtrAutoDeleteObject holder;
  if (!holder.CreateObjectOfClass(CVOKPtrRuntimeClass(record->GetReadActionClass()))) return ErrorFail();
  CVOKAction* action = DYNAMIC_DOWNCAST(CVOKAction, holder.GetPtr());
  const auto runner = InfoBlockHooks().runReadAction;
  if (runner == nullptr && action == nullptr) return ErrorFail();
  m_beingRead->SetAt(value, value);
  BOOL isAction = TRUE;
  // The action runs inline on this block, on the calling thread.
  const BOOL ran = runner != nullptr ? runner(holder.GetPtr(), this, &isAction) : action->Run(this, FALSE);
  m_beingRead->RemoveKey(value);
  if (!isAction) return ErrorFail();
  if (!ran) {
    const CVOKObject* action = holder.GetPtr();
    if (action != nullptr && action->IsKindOf(RUNTIME_CLASS(CVOKErrors))) {
      return ErrorFailFrom(static_cast<const CVOKErrors*>(action));
    }
    return ErrorFail();
  }
  return TRUE;
}

// --- Texts -----------------------------------------------------------------------------------------

void CVOKInfoBlock::SetTextResourceID(DWORD textKind, DWORD textId) {
  if (!m_textResourceIds) m_textResourceIds = std::make_unique<CVOKMapDWORDToDWORD>();
  m_textResourceIds->SetAt(textKind, textId);
}

CVOKString CVOKInfoBlock::GetKindResourceFile(DWORD) const { return CVOKString(); }

// --- Reserved names and the enabled state ------------------------------------------------------------

void CVOKInfoBlock::NotifyParent(CVOKObject* notification) {
  if (GetParent() != nullptr) GetParent()->NotifyParent(notification);
}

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
  if (enabled == nullptr || !enabled->IsKindOf(RUNTIME_CLASS(mBOOL))) return TRUE;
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
