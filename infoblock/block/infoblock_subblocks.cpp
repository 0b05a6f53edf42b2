// The info-block tree: sub-block records, attaching, creating, removing,
// ordering, searching and walking.
#include <algorithm>
#include <unordered_set>

#include "core/lock.h"
#include "infoblock/block/applied_classes_internal.h"
#include "core/containers/array_ptr.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"
#include "infoblock/block/infoblock_rare_internal.h"
#include "infoblock/block/shared_lists.h"

// Keeps the tree of info blocks: a parent holds records of its sub-blocks, and a sub-block keeps a
// list of its holders plus one parent link. Adding and creating go through a record and AddHolder,
// while removal goes through RemoveRecordAt or TakeOutSubBlockAt and ForgetHolder, so both ends of
// a link change together under CVOKSharedListChange. Because a block can have several holders,
// links may form loops, and the deep searches and walks carry a visited set. The exclusion sets
// and walk stops steer those walks, and this lock guards the applied-class sets of all blocks.
constinit CVOKLock g_appliedClassesLock{kVOKLockLeaf, "g_appliedClassesLock"};

namespace {

void* Key(const void* pointer) { return const_cast<void*>(pointer); }

CVOKInfoBlock* BlockFromPtr(void* pointer) {
  if (pointer == nullptr) return nullptr;
  // The pointer must have been stored as a CVOKObject*, since a void* keeps no type to adjust
  // from. CollectSubBlocksByClassIDIn casts before AddPtr for the same reason.
  CObject* object = static_cast<CVOKObject*>(pointer);
  if (!object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) return nullptr;
  return static_cast<CVOKInfoBlock*>(object);
}

BOOL IsVisited(CVOKMapPtrToPtr& visited, const CVOKInfoBlock* block) { return visited.HasKey(Key(block)); }
void MarkVisited(CVOKMapPtrToPtr& visited, const void* pointer) {
  // AppendNewKey is only reached for a key known to be absent, so the set holds a pointer once
  // however many times it is marked.
  if (!visited.HasKey(Key(pointer))) visited.AppendNewKey(Key(pointer), Key(pointer));
}

// The pointer sets of a block, made on the first addition.
void AddToSet(std::unique_ptr<CVOKMapPtrToPtr>& set, const void* pointer) {
  // Null is dropped before the map is made, so adding null to an unused set leaves the set unmade.
  if (pointer == nullptr) return;
  if (!set) set = std::make_unique<CVOKMapPtrToPtr>();
  MarkVisited(*set, pointer);
}
BOOL IsInSet(const std::unique_ptr<CVOKMapPtrToPtr>& set, const void* pointer) {
  // A set that was never made counts as empty, so asking does not allocate one.
  return (set && set->HasKey(Key(pointer))) ? TRUE : FALSE;
}

// Gives empty text when the block has no such item, so callers that must tell "missing" from
// "empty" check HasDataItem first.
CString DisplayNameOf(const CVOKInfoBlock* block) {
  const CVOKObject* item = block->GetDataItem(u"DisplayName");
  if (item == nullptr) return CString();
  CVOKString text;
  item->GetDisplayText(text, CString());
  return text.GetCString();
}

}  // namespace

// The visited set of one search: the caller's map (when given) with an index
// beside it, so that a walk over many blocks does not scan the map each time.
struct CVOKInfoBlock::VisitState {
  // Blocks the caller marked earlier are taken into the index, so a search started with a filled
  // map skips them from the beginning.
  explicit VisitState(CVOKMapPtrToPtr* given) : map(given) {
    if (map == nullptr) return;
    for (INT i = 0; i < map->GetCount(); ++i) seen.insert(map->GetKeyAt(i));
  }
  bool Has(const CVOKInfoBlock* block) const { return seen.count(Key(block)) != 0; }
  void Mark(const CVOKInfoBlock* block) {
    // The index decides whether the block is new, and only then is the caller's map extended. The
    // two stay in step, and the map gets no second entry for a block.
    if (seen.insert(Key(block)).second && map != nullptr) map->AppendNewKey(Key(block), Key(block));
  }
  CVOKMapPtrToPtr* map;
  std::unordered_set<void*> seen;
};

// --- Holders of a block ------------------------------------------------------------

void CVOKInfoBlock::AddHolder(CVOKInfoBlock* holder) {
  // The list may name several blocks, of which at most one is m_parent. The caller sets the parent
  // link itself, before calling this.
  m_holders.push_back(holder);
  // It is the holder whose list of sub-blocks changed, so its shape is noted and not this block's.
  // Name memories are stamped with that shape.
  holder->NoteShapeChanged();
}

// Undoes one AddHolder. When the leaving holder was the parent, the parent link becomes null and
// no other holder is promoted in its place.
void CVOKInfoBlock::ForgetHolder(CVOKInfoBlock* holder) {
  auto it = std::find(m_holders.begin(), m_holders.end(), holder);
  if (it != m_holders.end()) m_holders.erase(it);
  if (m_parent == holder) m_parent = nullptr;
  holder->NoteShapeChanged();
}

BOOL CVOKInfoBlock::IsLinkedFrom(const CVOKInfoBlock* holder) const {
  return std::find(m_holders.begin(), m_holders.end(), holder) != m_holders.end() ? TRUE : FALSE;
}

// The one path by which records are deleted here. An index out of range does nothing, which lets
// callers pass on what they computed.
void CVOKInfoBlock::RemoveRecordAt(INT index) {
  auto& records = m_subBlocks.m_records;
  if (index < 0 || index >= static_cast<INT>(records.size())) return;
  std::unique_ptr<CZZVOKInfoBlockSubBlockInfo> record;
  {
    // The scope ends before the record is deleted: the list change covers only the unlinking, and
    // the child's destructor runs after it.
    const CVOKSharedListChange change;
    record = std::move(records[static_cast<size_t>(index)]);
    records.erase(records.begin() + index);
    // The child must forget this holder while it still exists, as a borrowed child lives on and
    // would otherwise keep a link to a block that no longer holds it.
    if (CVOKInfoBlock* child = record->GetBlock()) child->ForgetHolder(this);
  }
  // Compared before the reset below, while the block still exists. Only a block made by
  // CreateSubBlock can be m_lastCreated, hence the ownership test.
  if (record->OwnsBlock() && m_lastCreated == record->GetBlock()) m_lastCreated = nullptr;
  // Deleted once out of every walk's reach, with the lock given back.
  record.reset();
}

// --- Declared sub-block class ----------------------------------------------------------

BOOL CVOKInfoBlock::SetSubBlockClass(const CRuntimeClass* runtimeClass, int flag) {
  // A null class leaves the earlier declaration untouched; otherwise class, flag and mode are all
  // replaced.
  if (runtimeClass == nullptr) return FALSE;
  m_subBlockClass = runtimeClass;
  m_subBlockClassFlag = flag;
  // The mode goes back to 0 on each declaration, which is why the two mode setters below store
  // theirs after this call.
  m_subBlockClassMode = 0;
  return flag != 0 ? TRUE : FALSE;
}

// Mode 1 means that sub-blocks of the declared class have no config file of their own;
// HasOwnConfigFile tests it on the parent.
BOOL CVOKInfoBlock::SetSubBlockClassMode1(const CRuntimeClass* runtimeClass) {
  if (!SetSubBlockClass(runtimeClass, 1)) return FALSE;
  m_subBlockClassMode = 1;
  return TRUE;
}

// Mode 2 makes the block itself count as saved even without a config ID, as IsSavedToConfig shows.
BOOL CVOKInfoBlock::SetSubBlockClassMode2(const CRuntimeClass* runtimeClass) {
  if (!SetSubBlockClass(runtimeClass, 1)) return FALSE;
  m_subBlockClassMode = 2;
  return TRUE;
}

BOOL CVOKInfoBlock::IsOfSubBlockClass(const CObject* object) const {
  if (object == nullptr || m_subBlockClass == nullptr) return FALSE;
  return object->IsKindOf(m_subBlockClass);
}

// An exact match is tried first and a derived class counts only with the flag. Without a declared
// class the answer is FALSE.
BOOL CVOKInfoBlock::HasSubBlocksOfDeclaredClass(BOOL derivedAllowed) const {
  if (m_subBlockClass == nullptr) return FALSE;
  for (const auto& record : m_subBlocks.m_records) {
    const CVOKInfoBlock* child = record->GetBlock();
    if (child == nullptr) continue;
    if (child->GetRuntimeClass() == m_subBlockClass) return TRUE;
    if (derivedAllowed && child->IsKindOf(m_subBlockClass)) return TRUE;
  }
  return FALSE;
}

void CVOKInfoBlock::SetMemberSubBlockClass(const CVOKInfoBlock* block, const CRuntimeClass* runtimeClass) {
  CZZVOKInfoBlockSubBlockInfo* record = FindSubBlockInfo(block);
  if (record == nullptr) return;
  record->m_memberClass.Clear();
  record->m_memberClass.Attach(runtimeClass);
  record->m_memberLookup.Clear();
  // Stored with release order after the record is filled, so a thread that reads true with acquire
  // order also sees the class written above.
  m_memberSubBlocks.store(true, std::memory_order_release);
}

void CVOKInfoBlock::SetMemberSubBlockLookup(const CVOKInfoBlock* block, const CRuntimeClass* runtimeClass,
                                            const CVOKObject* lookup) {
  CZZVOKInfoBlockSubBlockInfo* record = FindSubBlockInfo(block);
  if (record == nullptr) return;
  record->m_memberClass.Clear();
  record->m_memberClass.Attach(runtimeClass);
  // A null or empty lookup is not copied in; the record's lookup then stays as it is, while
  // SetMemberSubBlockClass clears it.
  if (lookup != nullptr && !lookup->IsEmpty()) record->m_memberLookup.SetFrom(lookup);
  m_memberSubBlocks.store(true, std::memory_order_release);
}

void CVOKInfoBlock::SetSubBlockIDMapping(DWORD sourceId, DWORD targetId) {
  auto& ids = Rare().subBlockIdMap;
  if (!ids) ids = std::make_unique<CVOKMapDWORDToDWORD>();
  ids->SetAt(sourceId, targetId);
}

DWORD CVOKInfoBlock::GetSubBlockIDMapping(DWORD sourceId) const {
  DWORD targetId = 0;
  // Reads m_rare directly instead of calling Rare(), so a query does not create the rare parts.
  // Without a map the answer is 0.
  if (m_rare && m_rare->subBlockIdMap) m_rare->subBlockIdMap->Lookup(sourceId, targetId);
  return targetId;
}

// --- Adding -----------------------------------------------------------------------------

void CVOKInfoBlock::AddSubBlock(CVOKInfoBlock* child, int flag) { AddSubBlock(child, flag, CString()); }

void CVOKInfoBlock::AddSubBlock(CVOKInfoBlock* child, int flag, const CString& name) {
  // Refuses null, the block itself, a child already held and a child that holds this block
  // directly. Longer loops get past this test and are handled at the parent link below and by the
  // visited sets of the walks.
  if (child == nullptr || child == this || IsSubBlock(child) || child->IsSubBlock(this)) return;
  if (!name.IsEmpty()) {
    child->SetName(name);
  } else if (child->m_name.GetCString().IsEmpty()) {
    // A child that arrives without a name is named by its class ID in decimal, so that name
    // searches can still find it.
    child->SetName(FormatUnsignedDecimal(child->GetClassID(), 0).GetCString());
  }
  // Where a class is declared, a child of another class is turned away if a sub-block with the
  // same exact class and name is already there. Children of the declared class, and blocks that
  // VOKIsLookupSubBlocks accepts, skip this check.
  if (m_subBlockClass != nullptr && !child->IsKindOf(m_subBlockClass) && !VOKIsLookupSubBlocks(this)) {
    for (const auto& record : m_subBlocks.m_records) {
      const CVOKInfoBlock* existing = record->GetBlock();
      if (existing != nullptr && existing->GetRuntimeClass() == child->GetRuntimeClass() &&
          VOKIsSameName(existing->m_name.GetCString(), child->m_name.GetCString())) {
        return;
      }
    }
  }
  // The first holder becomes the parent, unless the parent chain would then
  // lead back to the child (a walk up the chain would never end).
  auto record = std::make_unique<CZZVOKInfoBlockSubBlockInfo>();
  record->m_block = child;
  // An added child is borrowed: removing its record unlinks the child but does not delete it. Only
  // CreateSubBlock makes owning records.
  record->m_owns = false;
  record->SetSavedWithParent(flag != 0);
  const CVOKSharedListChange change;
  // Say A holds B, B holds C, and C now adds A. C's parent chain runs C, B, A, so A gets a holder
  // but keeps a null parent, and climbing from C still ends at A.
  if (child->m_parent == nullptr && !IsDescendantOf(child)) child->m_parent = this;
  m_subBlocks.m_records.push_back(std::move(record));
  child->AddHolder(this);
}

// Adds a copy, not the block given. The copy is made as the declared class, so without a declared
// class the result is null.
CVOKInfoBlock* CVOKInfoBlock::AddSubBlock(const CVOKInfoBlock* block) {
  if (block == nullptr) return nullptr;
  CVOKInfoBlock* copy = CreateSubBlock(nullptr, 0, CString(), -1);
  if (copy == nullptr) return nullptr;
  // The test runs from the copy to the source: the declared class must be the source's class or
  // derive from it. Otherwise the fresh sub-block is removed again, which also deletes it, as the
  // record owns it.
  if (copy->IsKindOf(block->GetRuntimeClass())) {
    copy->SetFrom(block);
    return copy;
  }
  RemoveSubBlock(copy);
  return nullptr;
}

// Makes an owned sub-block of the given class, or of the declared class when that is null. A
// negative or too large position appends; position 1 in A, B, C gives A, new, B, C.
CVOKInfoBlock* CVOKInfoBlock::CreateSubBlock(const CRuntimeClass* runtimeClass, int flag, const CString& name,
                                             INT position) {
  if (runtimeClass == nullptr) runtimeClass = m_subBlockClass;
  if (runtimeClass == nullptr) return nullptr;
  CObject* created = runtimeClass->CreateObject();
  if (created == nullptr) return nullptr;
  auto record = std::make_unique<CZZVOKInfoBlockSubBlockInfo>();
  record->m_block = created;
  record->m_owns = true;
  // Named and linked before it joins the list, where other threads' walks
  // may meet it. (An object that is no block is held all the same.)
  CVOKInfoBlock* block = record->GetBlock();
  if (block != nullptr) {
    if (!name.IsEmpty()) block->SetName(name);
    record->SetSavedWithParent(flag != 0);
    // No loop test is needed here, unlike in AddSubBlock: the new block has no sub-blocks from
    // this tree that the parent chain could lead back through.
    block->m_parent = this;
  }
  {
    const CVOKSharedListChange change;
    auto& records = m_subBlocks.m_records;
    if (position < 0 || position >= static_cast<INT>(records.size())) {
      records.push_back(std::move(record));
    } else {
      records.insert(records.begin() + position, std::move(record));
    }
    if (block != nullptr) block->AddHolder(this);
  }
  // An object that is no info block stays in the table and is owned by its record, but the caller
  // gets null and m_lastCreated does not change.
  if (block == nullptr) return nullptr;
  m_lastCreated = block;
  return block;
}

CVOKInfoBlock* CVOKInfoBlock::CreateDeclaredSubBlock(const CVOKInfoBlock* prototype, int flag, const CString& name,
                                                     INT position) {
  if (prototype == nullptr) return nullptr;
  const CRuntimeClass* runtimeClass = prototype->GetRuntimeClass();
  // The class registry is asked by class ID only when the prototype reports no runtime class. If
  // that gives null too, CreateSubBlock falls back to the declared class.
  if (runtimeClass == nullptr) runtimeClass = ClassRegistryGetClass(prototype->GetClassID());
  CVOKInfoBlock* block = CreateSubBlock(runtimeClass, flag, name, position);
  if (block == nullptr) return nullptr;
  block->SetFrom(prototype);
  return block;
}

// The sub-block that stands for the assignment: the one with its unique
// key and its "ExternalConfigFileRelativePath". Null for a null
// assignment, a missing or non-text path item, or an empty key.
CVOKInfoBlock* CVOKInfoBlock::FindSubBlockForAssignment(const CVOKInfoBlock* assignment) {
  if (assignment == nullptr) return nullptr;
  // The const_cast serves the cast macro only; the item is just read. A missing item and one of
  // another type both end as null here.
  const auto* path =
      DYNAMIC_DOWNCAST(CVOKString, const_cast<CVOKObject*>(assignment->GetDataItem(u"ExternalConfigFileRelativePath")));
  if (path == nullptr) return nullptr;
  const CVOKObject* key = assignment->GetUniqueKey();
  if (key == nullptr || key->IsEmpty()) return nullptr;
  // Levels is FALSE, so only direct sub-blocks are compared, on key and path together.
  return FindSubBlockByUniqueKey(key, FALSE, nullptr, TRUE, path->GetCString());
}

CVOKInfoBlock* CVOKInfoBlock::GetOrCreateSubBlockOfClass(const CRuntimeClass* runtimeClass, BOOL derivedAllowed) {
  // Asks for a single match, so a sub-block is reused when exactly one fits. A new one is appended
  // with flag 0, not saved with its parent.
  CVOKInfoBlock* found = FindSubBlockOfClass(runtimeClass, TRUE, derivedAllowed);
  if (found != nullptr) return found;
  return CreateSubBlock(runtimeClass, 0, CString(), -1);
}

CVOKInfoBlock* CVOKInfoBlock::AddUserConfiguredSubBlock(CVOKInfoBlock* block, BOOL enabled) {
  if (block == nullptr) return nullptr;
  AddSubBlock(block, 1, CString());
  block->m_userConfigured.SetValue(TRUE);
  // The enabled state is written only to blocks that have such an item; for others the argument
  // has no effect.
  if (block->HasEnabledDataItem()) {
    const mBOOL value(enabled ? TRUE : FALSE);
    block->SetDataItemValue(u"Enabled", &value);
  }
  return block;
}

// --- Removing and ordering -----------------------------------------------------------------

BOOL CVOKInfoBlock::RemoveSubBlock(CVOKInfoBlock* block) {
  const INT index = IndexOfSubBlock(block);
  if (index < 0) return FALSE;
  RemoveRecordAt(index);
  return TRUE;
}

BOOL CVOKInfoBlock::RemoveSubBlockByName(const CString& name) {
  auto& records = m_subBlocks.m_records;
  for (size_t i = 0; i < records.size(); ++i) {
    const CVOKInfoBlock* child = records[i]->GetBlock();
    if (child != nullptr && VOKIsSameName(child->m_name.GetCString(), name)) {
      // Returns right after the removal, since the erase shifts the records behind it. Only the
      // first sub-block of that name goes.
      RemoveRecordAt(static_cast<INT>(i));
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CVOKInfoBlock::RemoveSubBlockOfClass(const CRuntimeClass* runtimeClass, BOOL derivedAllowed) {
  // With two or more matches the single search gives null, so nothing is removed instead of an
  // arbitrary one.
  CVOKInfoBlock* found = FindSubBlockOfClass(runtimeClass, TRUE, derivedAllowed);
  if (found == nullptr) return FALSE;
  return RemoveSubBlock(found);
}

BOOL CVOKInfoBlock::RemoveSubBlockAt(INT index) {
  // An index out of range is reported through ErrorFail here, whereas RemoveSubBlock simply
  // answers FALSE for an unknown block.
  if (index < 0 || index >= m_subBlocks.GetCount()) return ErrorFail();
  RemoveRecordAt(index);
  return TRUE;
}

// Takes the sub-block at the index out of the table without deleting it:
// the caller owns it afterwards when this block owned it (answered in
// *owned). Null for an index out of range or a record that holds no block.
CVOKInfoBlock* CVOKInfoBlock::TakeOutSubBlockAt(INT index, BOOL* owned) {
  if (owned != nullptr) *owned = FALSE;
  auto& records = m_subBlocks.m_records;
  if (index < 0 || index >= static_cast<INT>(records.size())) return nullptr;
  CVOKInfoBlock* child = records[static_cast<size_t>(index)]->GetBlock();
  if (child == nullptr) return nullptr;
  std::unique_ptr<CZZVOKInfoBlockSubBlockInfo> record;
  {
    const CVOKSharedListChange change;
    record = std::move(records[static_cast<size_t>(index)]);
    records.erase(records.begin() + index);
    child->ForgetHolder(this);
  }
  // Ownership has to be read before the next line clears it, as that flag is the only trace of who
  // must delete the block.
  if (owned != nullptr) *owned = record->m_owns ? TRUE : FALSE;
  record->m_owns = false;  // the record no longer deletes the block
  if (m_lastCreated == child) m_lastCreated = nullptr;
  return child;
}

// Takes records from the end, so no erase has to shift others, and reads the count anew on each
// pass.
BOOL CVOKInfoBlock::RemoveAllSubBlocks() {
  while (m_subBlocks.GetCount() > 0) RemoveRecordAt(m_subBlocks.GetCount() - 1);
  return TRUE;
}

BOOL CVOKInfoBlock::ClearSubBlocks() {
  // Runs backwards so that removing record i does not move the ones still to be looked at. Without
  // a declared class nothing matches and nothing is removed.
  for (INT i = m_subBlocks.GetCount() - 1; i >= 0; --i) {
    if (IsOfSubBlockClass(m_subBlocks.GetAt(i)->GetBlock())) RemoveRecordAt(i);
  }
  return TRUE;
}

// All or nothing: one entry that is null, no info block or not a direct sub-block makes the answer
// FALSE. The indices come in the order of the array, so the movers sort them.
BOOL CVOKInfoBlock::GetSubBlockIndices(const CVOKArrayPtr& blocks, std::vector<INT>& indices) const {
  indices.clear();
  for (INT i = 0; i < blocks.GetCount(); ++i) {
    const INT index = IndexOfSubBlock(BlockFromPtr(blocks.GetAt(i)));
    if (index < 0) return FALSE;
    indices.push_back(index);
  }
  return TRUE;
}

BOOL CVOKInfoBlock::MoveSubBlocks(const CVOKArrayPtr& blocks) {
  std::vector<INT> indices;
  if (!GetSubBlockIndices(blocks, indices)) return FALSE;
  // Ascending order lets neighbours move up as a group. In A, B, C, D with indices 2 and 3, C
  // swaps with B, then D swaps with B, giving A, C, D, B.
  std::sort(indices.begin(), indices.end());
  auto& records = m_subBlocks.m_records;
  const CVOKSharedListChange change;
  for (INT index : indices) {
    // Index 0 sorts first, so a group that already touches the top is refused before anything was
    // swapped.
    if (index == 0) return FALSE;
    std::swap(records[static_cast<size_t>(index)], records[static_cast<size_t>(index - 1)]);
  }
  return TRUE;
}

BOOL CVOKInfoBlock::MoveSubBlocksDown(const CVOKArrayPtr& blocks) {
  std::vector<INT> indices;
  if (!GetSubBlockIndices(blocks, indices)) return FALSE;
  // Descending order is the mirror case. In A, B, C, D with indices 1 and 2, C swaps with D, then
  // B swaps with D, giving A, D, B, C.
  std::sort(indices.rbegin(), indices.rend());
  auto& records = m_subBlocks.m_records;
  const INT last = static_cast<INT>(records.size()) - 1;
  const CVOKSharedListChange change;
  for (INT index : indices) {
    // The largest index comes first, so a group at the bottom is refused with the order still
    // unchanged.
    if (index >= last) return FALSE;
    std::swap(records[static_cast<size_t>(index)], records[static_cast<size_t>(index + 1)]);
  }
  return TRUE;
}

// --- Querying -----------------------------------------------------------------------------------

INT CVOKInfoBlock::GetSubBlockCount() const { return m_subBlocks.GetCount(); }

CZZVOKInfoBlockSubBlockInfo* CVOKInfoBlock::GetSubBlock(INT index) const { return m_subBlocks.GetAt(index); }

CVOKInfoBlock* CVOKInfoBlock::GetSubBlockAt(INT index) const {
  const CZZVOKInfoBlockSubBlockInfo* record = m_subBlocks.GetAt(index);
  return record != nullptr ? record->GetBlock() : nullptr;
}

BOOL CVOKInfoBlock::IsSubBlock(const CVOKInfoBlock* block) const { return IndexOfSubBlock(block) >= 0; }

CZZVOKInfoBlockSubBlockInfo* CVOKInfoBlock::FindSubBlockInfo(const CVOKInfoBlock* block) const {
  // An unknown block gives index -1, which GetAt turns into null, so no separate check is needed.
  return m_subBlocks.GetAt(IndexOfSubBlock(block));
}

INT CVOKInfoBlock::IndexOfSubBlock(const CVOKInfoBlock* block) const {
  if (block == nullptr) return -1;
  const auto& records = m_subBlocks.m_records;
  for (size_t i = 0; i < records.size(); ++i) {
    // Compares identity, not name or key. The cast brings both sides to CObject*, the type the
    // record stores.
    if (records[i]->m_block == static_cast<const CObject*>(block)) return static_cast<INT>(i);
  }
  return -1;
}

BOOL CVOKInfoBlock::GetSubBlockFlag(const CVOKInfoBlock* block) const {
  const CZZVOKInfoBlockSubBlockInfo* record = FindSubBlockInfo(block);
  return record != nullptr ? record->IsSavedWithParent() : FALSE;
}

CVOKInfoBlock* CVOKInfoBlock::GetDeclaredSubBlockAt(INT n) const {
  if (n < 0) return nullptr;
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    // The count drops only for sub-blocks of the declared class. With X, D1, Y, D2 and n = 1, D1
    // lowers n to 0, Y is passed over and D2 is returned.
    if (IsOfSubBlockClass(child) && n-- == 0) return child;
  }
  return nullptr;
}

CVOKInfoBlock* CVOKInfoBlock::FindAncestorOfClass(const CRuntimeClass* runtimeClass) const {
  if (runtimeClass == nullptr) return nullptr;
  // Starts at the parent, so the block itself is not a candidate. The climb ends because
  // AddSubBlock refuses parent links that would close a loop.
  for (CVOKInfoBlock* block = m_parent; block != nullptr; block = block->m_parent) {
    if (block->IsKindOf(runtimeClass)) return block;
  }
  return nullptr;
}

BOOL CVOKInfoBlock::IsDescendantOf(const CVOKInfoBlock* block) const {
  if (block == nullptr) return FALSE;
  for (const CVOKInfoBlock* up = m_parent; up != nullptr; up = up->m_parent) {
    if (up == block) return TRUE;
  }
  return FALSE;
}

CVOKInfoBlock* CVOKInfoBlock::FindInAncestorSubBlockOfClass(const CRuntimeClass* ancestorClass,
                                                            const CRuntimeClass* subBlockClass) const {
  CVOKInfoBlock* ancestor = FindAncestorOfClass(ancestorClass);
  if (ancestor == nullptr || subBlockClass == nullptr) return nullptr;
  return ancestor->FindSubBlockOfClass(subBlockClass, TRUE, TRUE);
}

// True only when this block is reached by climbing from the given one and all links up to here are
// marked as saved with the parent. One unsaved link on the way gives FALSE, and so does passing
// the block itself.
BOOL CVOKInfoBlock::IsChainAncestorOf(const CVOKInfoBlock* block) const {
  if (block == nullptr) return FALSE;
  for (const CVOKInfoBlock* child = block; child->m_parent != nullptr; child = child->m_parent) {
    const CVOKInfoBlock* parent = child->m_parent;
    const CZZVOKInfoBlockSubBlockInfo* record = parent->FindSubBlockInfo(child);
    if (record == nullptr || !record->IsSavedWithParent()) return FALSE;
    if (parent == this) return TRUE;
  }
  return FALSE;
}

// --- Searches --------------------------------------------------------------------------------------

CVOKObject* CVOKInfoBlock::FindSubBlock(const CString& name, BOOL levels, CVOKMapPtrToPtr* visited, INT startIndex) {
  VisitState state(visited);
  return FindSubBlockImpl(name, levels, state, startIndex);
}

// Start index 0 asks GetNamedObject before the direct sub-blocks. A start from 1 to the count
// looks through the sub-blocks first and asks afterwards. The result need not be an info block, so
// callers that want one check it with BlockFromPtr.
CVOKObject* CVOKInfoBlock::FindSubBlockImpl(const CString& name, BOOL levels, VisitState& visited, INT startIndex) {
  CVOKObject* named = nullptr;
  if (startIndex == 0) {
    // FALSE from GetNamedObject ends the search at once, unlike TRUE with a null object, which
    // lets it go on.
    if (!GetNamedObject(name, named)) return nullptr;
    if (named != nullptr) return named;
  }
  const INT count = m_subBlocks.GetCount();
  if (startIndex < 0 || startIndex > count) startIndex = 0;
  for (INT step = 0; step < count; ++step) {
    INT index = startIndex + step;
    // Wraps round the end so all sub-blocks are tried once: with 4 of them and start 3 the order
    // is 3, 0, 1, 2.
    if (index >= count) index -= count;
    CVOKInfoBlock* child = m_subBlocks.GetAt(index)->GetBlock();
    if (child != nullptr && VOKIsSameName(child->m_name.GetCString(), name)) return child;
  }
  if (startIndex != 0) {
    if (!GetNamedObject(name, named)) return nullptr;
    if (named != nullptr) return named;
  }
  if (!levels) return nullptr;
  // Marked before going deeper, so a loop that leads back here is skipped instead of being entered
  // without end.
  visited.Mark(this);
  for (INT i = 0; i < m_subBlocks.GetCount(); ++i) {
    CVOKInfoBlock* child = m_subBlocks.GetAt(i)->GetBlock();
    if (child == nullptr || visited.Has(child)) continue;
    CVOKObject* found = child->FindSubBlockImpl(name, levels, visited, 0);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// Looks at the names of direct sub-blocks only and does not ask GetNamedObject, so FindSubBlock
// can find a name for which this answers FALSE.
BOOL CVOKInfoBlock::HasSubBlockNamed(const CString& name) {
  for (const auto& record : m_subBlocks.m_records) {
    const CVOKInfoBlock* child = record->GetBlock();
    if (child != nullptr && VOKIsSameName(child->m_name.GetCString(), name)) return TRUE;
  }
  return FALSE;
}

CVOKInfoBlock* CVOKInfoBlock::FindSubBlockOfClass(const CRuntimeClass* runtimeClass, BOOL single,
                                                  BOOL derivedAllowed) const {
  if (runtimeClass == nullptr) return nullptr;
  // Held for the whole scan, so another thread's list change cannot move the records during the
  // loop.
  const CVOKSharedListsRead reading(this);
  CVOKInfoBlock* match = nullptr;
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    if (child == nullptr) continue;
    if (child->GetRuntimeClass() != runtimeClass && !(derivedAllowed && child->IsKindOf(runtimeClass))) continue;
    if (!single) return child;
    // With the single flag a second match makes the answer null: the caller wants the one
    // sub-block of that class, not the first of several. Without the flag the first match returns
    // above.
    if (match != nullptr) return nullptr;
    match = child;
  }
  return match;
}

// The shape of the searches below: this block, then the direct sub-blocks,
// then with the levels flag each not yet visited sub-block's own search
// (`step` runs it on one sub-block).
template <class Step>
CVOKInfoBlock* CVOKInfoBlock::SearchDeeper(BOOL levels, VisitState& state, Step step) {
  // Callers have already tested this block and its direct sub-blocks. If this holds A and B, and A
  // holds C, then A and B are tested before C, as C is only reached through A's own search.
  if (!levels) return nullptr;
  state.Mark(this);
  for (INT i = 0; i < m_subBlocks.GetCount(); ++i) {
    CVOKInfoBlock* child = m_subBlocks.GetAt(i)->GetBlock();
    if (child == nullptr || state.Has(child)) continue;
    CVOKInfoBlock* found = step(child);
    if (found != nullptr) return found;
  }
  return nullptr;
}

CVOKInfoBlock* CVOKInfoBlock::FindBlockOfClass(const CRuntimeClass* runtimeClass, BOOL levels,
                                               CVOKMapPtrToPtr* visited) {
  VisitState state(visited);
  return FindBlockOfClassIn(runtimeClass, levels, state);
}

CVOKInfoBlock* CVOKInfoBlock::FindBlockOfClassIn(const CRuntimeClass* runtimeClass, BOOL levels, VisitState& state) {
  if (runtimeClass == nullptr) return nullptr;
  if (IsKindOf(runtimeClass)) return this;
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    if (child != nullptr && child->IsKindOf(runtimeClass)) return child;
  }
  return SearchDeeper(levels, state,
                      [&](CVOKInfoBlock* child) { return child->FindBlockOfClassIn(runtimeClass, levels, state); });
}

CVOKInfoBlock* CVOKInfoBlock::FindBlockForSubBlockClass(const CRuntimeClass* runtimeClass, BOOL levels,
                                                        CVOKMapPtrToPtr* visited) {
  VisitState state(visited);
  return FindBlockForSubBlockClassIn(runtimeClass, levels, state);
}

CVOKInfoBlock* CVOKInfoBlock::FindBlockForSubBlockClassIn(const CRuntimeClass* runtimeClass, BOOL levels,
                                                          VisitState& state) {
  if (runtimeClass == nullptr) return nullptr;
  // This block qualifies when the class is its declared one or derives from it, while the direct
  // sub-blocks below must declare exactly that class. With levels, a sub-block's own search then
  // applies the wider test to it.
  if (m_subBlockClass != nullptr && runtimeClass->IsDerivedFrom(m_subBlockClass)) return this;
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    if (child != nullptr && child->m_subBlockClass == runtimeClass) return child;
  }
  return SearchDeeper(levels, state, [&](CVOKInfoBlock* child) {
    return child->FindBlockForSubBlockClassIn(runtimeClass, levels, state);
  });
}

CVOKInfoBlock* CVOKInfoBlock::FindBlockForSubBlockClassOrBase(const CRuntimeClass* runtimeClass, BOOL levels) {
  for (const CRuntimeClass* c = runtimeClass; c != nullptr; c = c->m_pBaseClass) {
    // Tries the class itself first and then its bases, nearest first. Passing no map gives each
    // round a fresh visited set; a shared one would make later rounds skip the blocks already
    // seen.
    CVOKInfoBlock* found = FindBlockForSubBlockClass(c, levels, nullptr);
    if (found != nullptr) return found;
  }
  return nullptr;
}

CVOKInfoBlock* CVOKInfoBlock::FindBlockByConfigID(DWORD configId, BOOL levels, CVOKMapPtrToPtr* visited) {
  VisitState state(visited);
  return FindBlockByConfigIDIn(configId, levels, state);
}

CVOKInfoBlock* CVOKInfoBlock::FindBlockByConfigIDIn(DWORD configId, BOOL levels, VisitState& state) {
  // Zero stands for "no config ID"; without this test the search would match the first block that
  // has none.
  if (configId == 0) return nullptr;
  if (GetConfigID() == configId) return this;
  // An associated list can be found itself, but the search does not go into its members.
  if (VOKIsAssociatedList(this)) return nullptr;
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    if (child != nullptr && child->GetConfigID() == configId) return child;
  }
  return SearchDeeper(levels, state,
                      [&](CVOKInfoBlock* child) { return child->FindBlockByConfigIDIn(configId, levels, state); });
}

CVOKInfoBlock* CVOKInfoBlock::FindSubBlockByUniqueKey(const CVOKObject* key, BOOL levels, CVOKMapPtrToPtr* visited,
                                                      BOOL withPath, const CString& path) {
  VisitState state(visited);
  return FindSubBlockByUniqueKeyIn(key, levels, state, withPath, path);
}

CVOKInfoBlock* CVOKInfoBlock::FindSubBlockByUniqueKeyIn(const CVOKObject* key, BOOL levels, VisitState& state,
                                                        BOOL withPath, const CString& path) {
  // A block may be passed in place of a key, and its own unique key is then used. The null test
  // has to follow, because that key may be null.
  if (key != nullptr && key->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) key = key->GetUniqueKey();
  if (key == nullptr) return nullptr;
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    if (child == nullptr) continue;
    // With a path both key and path must fit, otherwise the key alone decides. This block itself
    // is not compared, unlike in the searches by class, config ID or display name.
    if (withPath ? !child->MatchesKeyAndExternalPath(key, path) : !child->IsUniqueKeyEqual(key)) continue;
    return child;
  }
  return SearchDeeper(levels, state, [&](CVOKInfoBlock* child) {
    return child->FindSubBlockByUniqueKeyIn(key, levels, state, withPath, path);
  });
}

CVOKInfoBlock* CVOKInfoBlock::FindSubBlockByUniqueKeyOf(const CVOKInfoBlock* block, BOOL levels) {
  if (block == nullptr) return nullptr;
  const CVOKObject* key = block->GetDataItem(u"UniqueKey");
  if (key == nullptr) return nullptr;
  return FindSubBlockByUniqueKey(key, levels, nullptr, FALSE, CString());
}

CVOKInfoBlock* CVOKInfoBlock::FindSubBlockByDisplayName(const CString& text, BOOL levels, CVOKMapPtrToPtr* visited) {
  VisitState state(visited);
  return FindSubBlockByDisplayNameIn(text, levels, state);
}

CVOKInfoBlock* CVOKInfoBlock::FindSubBlockByDisplayNameIn(const CString& text, BOOL levels, VisitState& state) {
  // Empty text is refused, as DisplayNameOf also gives empty text for an item that shows nothing,
  // and such blocks would match.
  if (text.IsEmpty()) return nullptr;
  if (HasDataItem(u"DisplayName") && VOKIsSameName(DisplayNameOf(this), text)) return this;
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    if (child != nullptr && child->HasDataItem(u"DisplayName") && VOKIsSameName(DisplayNameOf(child), text)) {
      return child;
    }
  }
  return SearchDeeper(levels, state,
                      [&](CVOKInfoBlock* child) { return child->FindSubBlockByDisplayNameIn(text, levels, state); });
}

CVOKInfoBlock* CVOKInfoBlock::FindSubBlockByDataItemValue(const CString& name, const CVOKObject* value, BOOL levels,
                                                          CVOKMapPtrToPtr* visited) {
  VisitState state(visited);
  return FindSubBlockByDataItemValueIn(name, value, levels, state);
}

CVOKInfoBlock* CVOKInfoBlock::FindSubBlockByDataItemValueIn(const CString& name, const CVOKObject* value, BOOL levels,
                                                            VisitState& state) {
  if (name.IsEmpty() || value == nullptr) return nullptr;
  if (AreObjectsEqual(GetDataItem(name), value)) return this;
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    if (child != nullptr && AreObjectsEqual(child->GetDataItem(name), value)) return child;
  }
  return SearchDeeper(levels, state, [&](CVOKInfoBlock* child) {
    return child->FindSubBlockByDataItemValueIn(name, value, levels, state);
  });
}

void CVOKInfoBlock::CollectSubBlocksByClassID(DWORD classId, CVOKArrayPtr& blocks, const CRuntimeClass* excludedClass,
                                              BOOL levels, CVOKMapPtrToPtr* visited) {
  VisitState state(visited);
  CollectSubBlocksByClassIDIn(classId, blocks, excludedClass, levels, state);
}

void CVOKInfoBlock::CollectSubBlocksByClassIDIn(DWORD classId, CVOKArrayPtr& blocks, const CRuntimeClass* excludedClass,
                                                BOOL levels, VisitState& state) {
  for (INT i = 0; i < m_subBlocks.GetCount(); ++i) {
    CVOKInfoBlock* child = m_subBlocks.GetAt(i)->GetBlock();
    if (child == nullptr || state.Has(child)) continue;
    // Marked before any filter, so a block held by two parents is collected once. The caller's
    // map, when given, therefore also lists blocks that were looked at but not collected.
    state.Mark(child);
    // Skips the sub-block together with all below it, as the descent comes after this line.
    if (excludedClass != nullptr && child->IsKindOf(excludedClass)) continue;
    if (child->GetClassID() == classId) blocks.AddPtr(static_cast<CVOKObject*>(child));
    if (levels) child->CollectSubBlocksByClassIDIn(classId, blocks, excludedClass, levels, state);
  }
}

// --- Related blocks -------------------------------------------------------------------------------

// The walks of other threads read the exclusions under the lists' shared
// hold, as they read the lists (shared_lists.h).
void CVOKInfoBlock::AddExcludedSubBlock(const CVOKInfoBlock* block) {
  RareParts& rare = Rare();
  const CVOKSharedListChange change;
  AddToSet(rare.walkExcluded, block);
}

void CVOKInfoBlock::RemoveExcludedSubBlock(const CVOKInfoBlock* block) {
  const CVOKSharedListChange change;
  // Removing does not create the rare parts; a block that never excluded anything has nothing to
  // remove.
  if (m_rare && m_rare->walkExcluded) m_rare->walkExcluded->RemoveKey(Key(block));
}

void CVOKInfoBlock::AddCopyExcludedSubBlock(const CVOKInfoBlock* block) {
  AddToSet(Rare().copyExcludedSubBlocks, block);
}

void CVOKInfoBlock::AddAppliedClass(const void* pointer) {
  // The guard covers the making of the set as well as the insertion, so two threads marking first
  // cannot both create it.
  const CVOKLockGuard marks(g_appliedClassesLock);
  AddToSet(m_appliedClasses, pointer);
}

void CVOKInfoBlock::RemoveAppliedClass(const void* pointer) {
  const CVOKLockGuard marks(g_appliedClassesLock);
  if (m_appliedClasses) m_appliedClasses->RemoveKey(const_cast<void*>(pointer));
}

BOOL CVOKInfoBlock::IsWalkExcluded(const CVOKInfoBlock* block) const {
  return m_rare ? IsInSet(m_rare->walkExcluded, block) : FALSE;
}

BOOL CVOKInfoBlock::IsCopyExcludedSubBlock(const CVOKInfoBlock* block) const {
  return m_rare ? IsInSet(m_rare->copyExcludedSubBlocks, block) : FALSE;
}

BOOL CVOKInfoBlock::HasAppliedClass(const void* pointer) const {
  // Needed for a mere read too, since another thread may be creating or changing the set at that
  // moment.
  const CVOKLockGuard marks(g_appliedClassesLock);
  return IsInSet(m_appliedClasses, pointer);
}

void CVOKInfoBlock::CollectRelatedBlocks(CVOKMapPtrToPtr& blocks) {
  // An associated list contributes nothing, not even itself.
  if (VOKIsAssociatedList(this)) return;
  MarkVisited(blocks, this);
  for (const auto& record : m_subBlocks.m_records) {
    CVOKInfoBlock* child = record->GetBlock();
    // Goes one level deep only. Sub-blocks with a walk stop are left out here, whereas CollectDown
    // adds them without entering them.
    if (child == nullptr || IsWalkExcluded(child) || child->GetWalkStop() != 0) continue;
    MarkVisited(blocks, child);
  }
}

namespace {

// Adds the block and enters its sub-blocks (see CollectTreeUpward). The
// declared-class filter is off only at the starting block with its flag.
void CollectDown(CVOKInfoBlock* block, CVOKMapPtrToPtr& blocks, BOOL skipDeclared) {
  // Marked before the loop over the sub-blocks, so a loop in the tree finds this block visited and
  // ends there.
  MarkVisited(blocks, block);
  if (block->GetWalkStop() != 0) return;
  for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* child = block->GetSubBlockAt(i);
    if (child == nullptr || IsVisited(blocks, child) || block->IsWalkExcluded(child)) continue;
    // Declared sub-blocks are passed over without being marked, so they stay out of the result
    // unless reached by another way.
    if (skipDeclared && block->IsOfSubBlockClass(child)) continue;
    if (child->GetWalkStop() != 0) {
      MarkVisited(blocks, child);
      continue;
    }
    CollectDown(child, blocks, TRUE);
  }
}

}  // namespace

void CVOKInfoBlock::CollectTreeUpward(CVOKMapPtrToPtr& blocks, BOOL includeDeclared) {
  // This block's own subtree comes first. The parent's walk then finds this block visited and adds
  // only what lies beside it: for P holding A and B, starting at A gives A's part, then P, then
  // B's part.
  CollectDown(this, blocks, includeDeclared ? FALSE : TRUE);
  for (CVOKInfoBlock* block = this; !VOKIsAssociatedList(block);) {
    CVOKInfoBlock* parent = block->m_parent;
    // Stops at the top, or at a parent already in the set. The loop condition also stops the climb
    // at an associated list, so its parent is not added from here.
    if (parent == nullptr || IsVisited(blocks, parent)) break;
    CollectDown(parent, blocks, TRUE);
    block = parent;
  }
}

BOOL CVOKInfoBlock::IsSavedToConfig() const {
  if (m_transient != 0) return FALSE;
  if (GetConfigID() != 0 || (m_subBlockClass != nullptr && m_subBlockClassMode == 2)) return TRUE;
  // The parent is the first block the chain test reaches, so only the one link between parent and
  // this block is checked, not the links above it.
  if (m_parent != nullptr) return m_parent->IsChainAncestorOf(this);
  return FALSE;
}

BOOL CVOKInfoBlock::HasOwnConfigFile() const {
  if (m_transient != 0 || GetConfigID() == 0) return FALSE;
  // A parent in mode 1 takes away the file of its declared-class sub-blocks, even when they have a
  // config ID.
  if (m_parent != nullptr && m_parent->m_subBlockClass != nullptr && m_parent->m_subBlockClassMode == 1 &&
      IsKindOf(m_parent->m_subBlockClass)) {
    return FALSE;
  }
  return GetConfigFileName().GetCString().IsEmpty() ? FALSE : TRUE;
}

// Empty text means "no file", so with this answer HasOwnConfigFile comes out FALSE.
CVOKString CVOKInfoBlock::GetConfigFileName() const { return CVOKString(); }

CVOKInfoBlock* CVOKInfoBlock::GetTempSubBlock(const CString& name, CVOKInfoBlock* target) {
  if (target == nullptr) target = this;
  // FindSubBlock may answer with an object that is no info block; BlockFromPtr turns that into
  // null, and a new area is made.
  CVOKInfoBlock* area = BlockFromPtr(target->FindSubBlock(u"TempArea", FALSE));
  if (area == nullptr) {
    area = target->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"TempArea", -1);
    if (area == nullptr) return nullptr;
    area->SetSubBlockClass(RUNTIME_CLASS(CVOKInfoBlock), 1);
    // The exclusions are set once, when the area is made. They keep it out of copies and walks,
    // and since walks do not enter the area, the scratch blocks below need no exclusion of their
    // own.
    target->AddCopyExcludedSubBlock(area);
    target->AddExcludedSubBlock(area);
  }
  // An empty name asks for the area itself. Otherwise a scratch block of that name is made on
  // first use and found again on later calls.
  if (name.IsEmpty()) return area;
  CVOKInfoBlock* scratch = BlockFromPtr(area->FindSubBlock(name, FALSE));
  if (scratch == nullptr) {
    scratch = area->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, name, -1);
    if (scratch != nullptr) scratch->SetSubBlockClass(RUNTIME_CLASS(CVOKInfoBlock), 1);
  }
  return scratch;
}
