// Copying info blocks (the one deep copy that walks two trees in step),
// collecting, removing and ordering sub-blocks, and the reset of a block.
#include <deque>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/containers/array_ptr.h"
#include "core/seams.h"
#include "infoblock/block/block_arrays.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/block_values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"
#include "infoblock/block/subblock_lists.h"
#include "infoblock/block/shared_lists.h"

namespace {

CVOKInfoBlock* BlockOf(void* pointer) { return VOKAsInfoBlock(pointer); }

// The class a copy of the block is made of: the block's own run-time class
// when it can be created, else the class the registry gives for its class ID.
// (Several classes carry another class's ID, and some carry 0, so the ID
// alone would make a block of the wrong class.)
const CRuntimeClass* ClassForCopy(const CVOKInfoBlock* block) {
  const CRuntimeClass* runtimeClass = block->GetRuntimeClass();
  if (runtimeClass != nullptr && runtimeClass->m_pfnCreateObject != nullptr) return runtimeClass;
  const CRuntimeClass* registered = ClassRegistryGetClass(block->GetClassID());
  return registered != nullptr ? registered : runtimeClass;
}

}  // namespace

// --- Assignment ------------------------------------------------------------------------

BOOL CVOKInfoBlock::Clear() { return Reset(); }

// From another info block: CopyFrom (source, no missing sub-blocks made,
// with sub-blocks). Any other source: FALSE.
BOOL CVOKInfoBlock::SetFrom(const CVOKObject* source) {
  if (source == nullptr || !source->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) return FALSE;
  return CopyFrom(static_cast<const CVOKInfoBlock*>(source), FALSE, TRUE);
}

// Makes a new block of this block's class in the holder and copies this
// block into it; the copy gets this block's parent link (without being
// added to the parent) and is transient when the settings block's
// "TreatAsAdd" is true (settings may be null).
BOOL CVOKInfoBlock::CreateCopy(CVOKPtrAutoDeleteObjectInfoBlock& holder, const CVOKInfoBlock* settings) {
  holder.CreateObjectOfClass(CVOKPtrRuntimeClass(ClassForCopy(this)));
  CVOKInfoBlock* copy = holder.GetPtr();
  if (copy == nullptr) return ErrorFail();
  if (!copy->CopyFrom(this, TRUE, TRUE)) return ErrorFailFrom(copy);
  if (m_parent != nullptr) copy->m_parent = m_parent;
  if (settings != nullptr) {
    const CVOKObject* treatAsAdd = settings->GetDataItem(u"TreatAsAdd");
    if (treatAsAdd != nullptr && treatAsAdd->IsKindOf(RUNTIME_CLASS(mBOOL)) &&
        static_cast<const mBOOL*>(treatAsAdd)->GetValue()) {
      copy->SetTransient(TRUE);
    }
  }
  return TRUE;
}

// --- The deep copy ---------------------------------------------------------------------

BOOL CVOKInfoBlock::CopyItemValue(CZZVOKInfoBlockDataItemInfo* destination, const CZZVOKInfoBlockDataItemInfo* source) {
  if (destination == nullptr || source == nullptr) return ErrorFail();
  CVOKObject* target = destination->GetValueObject();
  const CVOKObject* value = source->GetValueObject();
  if (target == nullptr || value == nullptr) return ErrorFail();
  if (target == value) return TRUE;
  if (!target->SetFrom(value)) return ErrorFail();
  return TRUE;
}

BOOL CVOKInfoBlock::CopyDataItems(const CVOKInfoBlock* source) {
  if (source == nullptr) return ErrorFail();
  for (INT index = 0; index < source->GetDataItemCount(); ++index) {
    const CZZVOKInfoBlockDataItemInfo* record = source->GetDataItemInfoAt(index);
    if (record == nullptr) return ErrorFail();
    const CString& name = record->GetName().GetCString();
    if (source->IsCopyExcludedName(name)) continue;
    // Owned sub-objects are copied as sub-blocks, not as values.
    const CVOKObject* value = record->GetValueObject();
    if (value != nullptr && value->IsKindOf(RUNTIME_CLASS(CVOKPtrAutoDeleteObjectInfoBlock))) continue;
    CZZVOKInfoBlockDataItemInfo* own = FindDataItem(name, index);
    if (own == nullptr) return ErrorFail();
    if (IsCopyExcludedName(name)) continue;
    if (own->GetValueObject() == nullptr || value == nullptr) return ErrorFail();
    if (!CopyItemValue(own, record)) return ErrorPropagate();
  }
  return TRUE;
}

// The direct sub-block that corresponds to a block of another tree: the
// same "UniqueKey" (for a block of the declared class), else the same
// name, else with the fallback the first sub-block of the block's class.
CVOKInfoBlock* CVOKInfoBlock::FindMatchingSubBlock(const CVOKInfoBlock* block, BOOL classFallback,
                                                   INT indexHint) const {
  if (block == nullptr) return nullptr;
  const auto& records = m_subBlocks.m_records;
  const INT count = static_cast<INT>(records.size());
  if (indexHint < 0 || indexHint >= count) indexHint = 0;
  auto at = [&](INT step) {
    INT index = indexHint + step;
    if (index >= count) index -= count;
    return records[static_cast<size_t>(index)]->GetBlock();
  };
  const CVOKObject* key = block->GetUniqueKey();
  if (key != nullptr && !key->IsEmpty() && (IsOfSubBlockClass(block) || VOKIsLookupSubBlocks(this))) {
    for (INT step = 0; step < count; ++step) {
      CVOKInfoBlock* child = at(step);
      if (child != nullptr && child->IsUniqueKeyEqual(key)) return child;
    }
  }
  const CString& name = block->m_name.GetCString();
  if (!name.IsEmpty()) {
    for (INT step = 0; step < count; ++step) {
      CVOKInfoBlock* child = at(step);
      if (child != nullptr && VOKIsSameName(child->m_name.GetCString(), name)) return child;
    }
  }
  if (!classFallback) return nullptr;
  for (INT step = 0; step < count; ++step) {
    CVOKInfoBlock* child = records[static_cast<size_t>(step)]->GetBlock();
    if (child != nullptr && child->GetRuntimeClass() == block->GetRuntimeClass()) return child;
  }
  return nullptr;
}

// Makes this block a deep copy of the source: data items (except the
// copy-excluded names), and with the flag the sub-blocks to any depth.
// Sub-blocks of the declared class are recreated from the source's; other
// sub-blocks are matched (unique key, name, class) and, with createMissing,
// created when unmatched. Each source block is copied once.
BOOL CVOKInfoBlock::CopyFrom(const CVOKInfoBlock* source, BOOL createMissing, BOOL withSubBlocks) {
  if (source == nullptr) return ErrorFail();
  if (source == this) return TRUE;
  std::deque<std::pair<CVOKInfoBlock*, const CVOKInfoBlock*>> queue;
  std::unordered_set<const CVOKInfoBlock*> visited;
  std::unordered_set<const CVOKInfoBlock*> paired;
  queue.emplace_back(this, source);
  visited.insert(source);
  while (!queue.empty()) {
    auto [destination, from] = queue.front();
    queue.pop_front();
    if (destination == from) continue;
    if (!destination->CopyDataItems(from)) {
      if (destination != this) ErrorFailFrom(destination);
      return ErrorFail();
    }
    destination->m_transient = from->m_transient;
    destination->CopyOwnTextsFrom(*from);
    if (destination->m_subBlockClass == nullptr && from->m_subBlockClass != nullptr) {
      destination->m_subBlockClass = from->m_subBlockClass;
      destination->m_subBlockClassFlag = from->m_subBlockClassFlag;
      destination->m_subBlockClassMode = from->m_subBlockClassMode;
    }
    if (!withSubBlocks || VOKIsAssociatedList(destination)) continue;
    if (destination->m_subBlockClass != nullptr) destination->ClearSubBlocks();
    for (INT index = 0; index < from->m_subBlocks.GetCount(); ++index) {
      const CZZVOKInfoBlockSubBlockInfo* record = from->m_subBlocks.GetAt(index);
      const CVOKInfoBlock* child = record->GetBlock();
      if (child == nullptr || visited.count(child) != 0 || from->IsCopyExcludedSubBlock(child)) continue;
      visited.insert(child);
      if (destination->IsOfSubBlockClass(child)) {
        CVOKInfoBlock* made =
            destination->CreateSubBlock(ClassForCopy(child), destination->m_subBlockClassFlag, CString(), -1);
        if (made == nullptr) return ErrorFail();
        if (destination->IsCopyExcludedSubBlock(made)) continue;
        paired.insert(made);
        queue.emplace_back(made, child);
        made->SetName(child->m_name.GetCString());
        if (destination->m_subBlockClassFlag == 0 && record->IsSavedWithParent()) {
          destination->FindSubBlockInfo(made)->SetSavedWithParent(TRUE);
        }
        continue;
      }
      // A destination block takes one source block: two sources of one class
      // never land in the same block.
      CVOKInfoBlock* match = destination->FindMatchingSubBlock(child, FALSE, index);
      if (match != nullptr && paired.count(match) != 0) match = nullptr;
      for (INT i = 0; match == nullptr && i < destination->m_subBlocks.GetCount(); ++i) {
        CVOKInfoBlock* candidate = destination->m_subBlocks.GetAt(i)->GetBlock();
        if (candidate != nullptr && candidate->GetRuntimeClass() == child->GetRuntimeClass() &&
            paired.count(candidate) == 0) {
          match = candidate;
        }
      }
      if (match == nullptr) {
        if (!createMissing) return ErrorFail();
        // Named as its source, so that copying back finds it by name.
        match = destination->CreateSubBlock(child->GetRuntimeClass(), record->IsSavedWithParent() ? 1 : 0,
                                            child->m_name.GetCString(), -1);
        if (match == nullptr) return ErrorFail();
      }
      paired.insert(match);
      queue.emplace_back(match, child);
    }
  }
  return TRUE;
}

// Copies the configuration of the source without touching "Interface";
// visited is shared by the recursive calls (null: a fresh one).
BOOL CVOKInfoBlock::CopyFromKeepInterface(const CVOKInfoBlock* source, CVOKMapPtrToPtr* visited) {
  if (source == nullptr) return ErrorFail();
  CVOKMapPtrToPtr fresh;
  if (visited == nullptr) visited = &fresh;
  // A block reached a second time (a cycle of links) is copied once.
  if (visited->HasKey(this)) return TRUE;
  visited->SetAt(this, this);
  for (const auto& record : m_dataItems) {
    const CString& name = record->GetName().GetCString();
    if (VOKIsSameName(name, u"Interface")) continue;
    const CZZVOKInfoBlockDataItemInfo* from = source->FindDataItem(name, 0);
    if (from == nullptr || record->GetValueObject() == nullptr || from->GetValueObject() == nullptr) {
      return ErrorFail();
    }
    if (!CopyItemValue(record, from)) return ErrorPropagate();
  }
  if (m_subBlockClass != nullptr) VOKRemoveSubBlocksOfClass(*this, m_subBlockClass);
  for (INT index = 0; index < m_subBlocks.GetCount(); ++index) {
    CVOKInfoBlock* child = m_subBlocks.GetAt(index)->GetBlock();
    if (child == nullptr || IsCopyExcludedSubBlock(child)) continue;
    const CVOKInfoBlock* counterpart = source->FindMatchingSubBlock(child, TRUE, index);
    if (counterpart == nullptr) return ErrorFail();
    if (!child->CopyFromKeepInterface(counterpart, visited)) return ErrorFailFrom(child);
  }
  if (m_subBlockClass != nullptr && source->m_subBlockClass != nullptr) {
    for (INT index = 0; index < source->m_subBlocks.GetCount(); ++index) {
      const CVOKInfoBlock* from = source->m_subBlocks.GetAt(index)->GetBlock();
      if (from == nullptr || !from->IsKindOf(source->m_subBlockClass)) continue;
      CVOKInfoBlock* made = CreateSubBlock(nullptr, m_subBlockClassFlag, CString(), -1);
      if (made == nullptr) return ErrorFail();
      if (!made->CopyFromKeepInterface(from, visited)) return ErrorFailFrom(made);
    }
  }
  return TRUE;
}

// --- Counting ----------------------------------------------------------------------------------

INT CVOKInfoBlock::GetSubBlocksTotal(BOOL derived) const {
  if (m_subBlockClass == nullptr) return 0;
  INT count = 0;
  for (const auto& record : m_subBlocks.m_records) {
    if (VOKIsOfClass(record->GetBlock(), m_subBlockClass, derived)) ++count;
  }
  return count;
}

// --- Ordering ---------------------------------------------------------------------------------

BOOL CVOKInfoBlock::SetSubBlockOrder(const CVOKArrayPtr& blocks) {
  auto& records = m_subBlocks.m_records;
  std::vector<size_t> order;
  order.reserve(static_cast<size_t>(blocks.GetCount()));
  std::vector<bool> taken(records.size(), false);
  bool permutation = static_cast<size_t>(blocks.GetCount()) == records.size();
  for (INT i = 0; i < blocks.GetCount(); ++i) {
    const INT index = IndexOfSubBlock(BlockOf(blocks.GetAt(i)));
    if (index < 0) return FALSE;
    if (taken[static_cast<size_t>(index)]) permutation = false;
    taken[static_cast<size_t>(index)] = true;
    order.push_back(static_cast<size_t>(index));
  }
  if (!permutation) return ErrorFail();
  std::vector<std::unique_ptr<CZZVOKInfoBlockSubBlockInfo>> reordered;
  reordered.reserve(records.size());
  const CVOKSharedListChange change;
  for (size_t index : order) reordered.push_back(std::move(records[index]));
  records = std::move(reordered);
  return TRUE;
}

// --- Reset and the interface -------------------------------------------------------------------

BOOL CVOKInfoBlock::ClearInterface() {
  CVOKObject* item = GetDataItem(u"Interface");
  if (item == nullptr) return FALSE;
  item->Clear();
  return TRUE;
}

BOOL VOKInterfaceClose(CVOKInfoBlock& block, BOOL force) {
  if (force) {
    block.RemoveDataItem(u"InterfaceLockOpen");
  } else {
    const CVOKObject* lock = block.GetDataItem(u"InterfaceLockOpen");
    if (lock != nullptr && lock->IsKindOf(RUNTIME_CLASS(mBOOL)) && static_cast<const mBOOL*>(lock)->GetValue()) {
      return TRUE;
    }
  }
  return block.ClearInterface();
}

// Closes the interface (unless held open), empties the temporary area and
// copies a new block of the class (the application's prototype when it
// has one) into this block.
BOOL CVOKInfoBlock::Reset() {
  if (HasDataItem(u"Interface")) VOKInterfaceClose(*this, FALSE);
  CVOKObject* named = nullptr;
  GetNamedObject(u"TempArea", named);
  CVOKInfoBlock* area = named != this ? BlockOf(named) : nullptr;
  if (area == nullptr) area = BlockOf(FindSubBlock(u"TempArea", FALSE));
  if (area != nullptr && area != this) area->RemoveAllSubBlocks();
  const CRuntimeClass* runtimeClass = ClassForCopy(this);
  const CVOKInfoBlock* prototype = nullptr;
  std::unique_ptr<CVOKInfoBlock> made;
  if (IVOKApplication* app = GetApplication()) prototype = BlockOf(app->GetClassPrototype(runtimeClass));
  if (prototype == nullptr && runtimeClass != nullptr) {
    CVOKObject* created = VOKCreateObjectOfClass(runtimeClass, RUNTIME_CLASS(CVOKInfoBlock));
    made.reset(static_cast<CVOKInfoBlock*>(created));
    prototype = made.get();
  }
  if (prototype == nullptr) return ErrorFail();
  if (!CopyFrom(prototype, FALSE, TRUE)) return ErrorFail();
  return TRUE;
}
