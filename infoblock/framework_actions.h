// The framework's general actions on info blocks. Each constructor declares
// the action's data items, in the order they are written to a configuration,
// and its input.
#pragma once

#include "core/values.h"
#include "infoblock/action.h"

// Resets an info block.
class CZAVOKInfoBlockReset : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockReset)

 public:
  static constexpr DWORD kClassID = 11000019;
  explicit CZAVOKInfoBlockReset(DWORD classId = kClassID);
};

// Sorts the sub-blocks of an info block by their index.
class CZAVOKInfoBlockSubBlocksOrderSortByIndex : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockSubBlocksOrderSortByIndex)

 public:
  static constexpr DWORD kClassID = 11000179;
  explicit CZAVOKInfoBlockSubBlocksOrderSortByIndex(DWORD classId = kClassID);
  BOOL GetMinimumFirst() const { return m_minimumFirst.GetValue(); }

 private:
  mBOOL m_minimumFirst{TRUE};
};

// Collects the objects of a process into a list of associated blocks.
class CZAVOKObjectsCollect : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKObjectsCollect)

 public:
  static constexpr DWORD kClassID = 11000259;
  explicit CZAVOKObjectsCollect(DWORD classId = kClassID);
};
