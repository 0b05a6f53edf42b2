// CVOKPtrInfoBlock: a non-owning holder of an info block.
#pragma once

#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "infoblock/block/infoblock.h"

class CVOKPtrInfoBlock : public CVOKPtrTyped<CVOKInfoBlock, VOKAttachRule::kReplace> {
  DECLARE_DYNCREATE(CVOKPtrInfoBlock)

 public:
  CVOKPtrInfoBlock() = default;
  explicit CVOKPtrInfoBlock(CVOKInfoBlock* block) { Attach(block); }

  // With the empty format, the held block's display text (empty without a
  // block), TRUE; any other format answers FALSE and leaves the text.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  // Cleared first. Another CVOKPtrInfoBlock hands over its block (an empty
  // one leaves this holder empty, TRUE); other sources go to the root rule.
  BOOL SetFrom(const CVOKObject* source) override;
};

// The owning holder of an info block. Assigning a block makes the holder own
// a deep copy of it (a new block of the block's class).
class CVOKPtrAutoDeleteObjectInfoBlock : public CVOKPtrAutoDeleteObjectBase<CVOKInfoBlock> {
  DECLARE_DYNCREATE(CVOKPtrAutoDeleteObjectInfoBlock)

 public:
  CVOKPtrAutoDeleteObjectInfoBlock() = default;
  // With the copy option the holder owns a copy of the block; without it the
  // holder refers to the block and does not own it.
  CVOKPtrAutoDeleteObjectInfoBlock(CVOKInfoBlock* block, BOOL copy);
  // The holder owns a new block of the class (a plain info block when the
  // class holder is empty).
  explicit CVOKPtrAutoDeleteObjectInfoBlock(CVOKPtrRuntimeClass classHolder);
  // The class registered under the ID, as above.
  explicit CVOKPtrAutoDeleteObjectInfoBlock(DWORD classId);

  // Cleared first; FALSE for a null source. Another holder of this kind
  // hands over a copy of its block (TRUE when it holds none); an info block
  // is copied (CreateAndLoad with the copy option); anything else: FALSE.
  BOOL SetFrom(const CVOKObject* source) override;
  // Owns a new block of the block's class and copies the block into it;
  // FALSE when no block could be made or the copy fails.
  BOOL CreateAndLoad(const CVOKInfoBlock* block, BOOL copy);
  BOOL Assign(const CVOKInfoBlock* block) { return CreateAndLoad(block, TRUE); }
};

// Maps whose keys or values point to info blocks (not owned).
template <>
struct VOKMapSlot<CVOKPtrInfoBlock> : VOKMapPointerSlot<CVOKPtrInfoBlock, CVOKInfoBlock, false> {};

using CVOKMapDWORDToPtrInfoBlock = CVOKMap<mDWORD, CVOKPtrInfoBlock>;

class CVOKArrayPtr;

// A set of info blocks: each block is stored as the pair (block, block).
class CVOKInfoBlockSet : public CVOKMap<CVOKPtrInfoBlock, CVOKPtrInfoBlock> {
 public:
  CVOKInfoBlockSet() = default;
  // Removes every pair, then stores each info block of the array as the
  // pair (block, block); null elements (and other objects) are passed over.
  // Answers the array's count.
  INT SetFromPointerArray(const CVOKArrayPtr& blocks);
};
