// The collection of blocks a lookup found ("SubBlocks" and its filters).
//
// Members are blocks that live elsewhere: the collection keeps plain
// pointers, never becomes their parent or holder and never deletes them, so
// two threads may collect the same blocks at once without touching them. A
// collection lives as long as the lookup that made it (see lookup.h); its
// members must outlive that resolution, as the blocks of a tree being walked
// do.
#pragma once

#include <unordered_set>
#include <vector>

#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_data.h"

class CVOKLookup;
class CVOKLookupItem;

class CZIBVOKLookupSubBlocks : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKLookupSubBlocks)

 public:
  static constexpr DWORD kClassID = 13000117;
  CZIBVOKLookupSubBlocks();
  ~CZIBVOKLookupSubBlocks() override;

  INT GetMemberCount() const { return static_cast<INT>(m_members.size()); }
  CVOKInfoBlock* GetMember(INT index) const {
    return index >= 0 && index < GetMemberCount() ? m_members[static_cast<size_t>(index)] : nullptr;
  }
  const std::vector<CVOKInfoBlock*>& GetMembers() const { return m_members; }
  // Appends the block (nothing for null).
  virtual void AddMember(CVOKInfoBlock* block);
  void RemoveAllMembers();
  // Removes every block of the array from its parent, then from the
  // collection; the first failure ends it (16000115 for a block without a
  // parent).
  virtual BOOL RemoveFromOwners(const std::vector<CVOKInfoBlock*>& blocks);
  INT GetSubBlockCount() const override { return GetMemberCount(); }

  // The class of the members; CVOKInfoBlock unless a filter or step set it.
  const CRuntimeClass* GetMemberClass() const { return m_memberClass; }
  void SetMemberClass(const CRuntimeClass* runtimeClass) { m_memberClass = runtimeClass; }
  CVOKLookupDataItems& GetValues() { return m_values; }

  // A step applied to each member; the collection is rebuilt from the
  // results. Null when a member yields nothing.
  CZIBVOKLookupSubBlocks* ApplyStep(CVOKLookup& lookup, BOOL noAncestor, CVOKLookupItem* step);
  // The value list of the step over the members of the member class.
  CVOKLookupDataItems* CollectValues(CVOKLookup& lookup, BOOL noAncestor, CVOKLookupItem* step);

 private:
  std::vector<CVOKInfoBlock*> m_members;
  const CRuntimeClass* m_memberClass;
  CVOKLookupDataItems m_values;
};

// Appends every descendant of the block, level by level, that walks may
// enter and that is not in `seen` yet (and records it there).
void VOKCollectDescendants(CVOKInfoBlock* block, std::vector<CVOKInfoBlock*>& out,
                           std::unordered_set<const void*>& seen);
