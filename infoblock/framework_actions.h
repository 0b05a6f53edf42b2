// The framework's general actions on info blocks. Each constructor declares
// the action's data items, in the order they are written to a configuration,
// and its input.
#pragma once

#include "core/values.h"
#include "infoblock/action.h"
#include "infoblock/block_pointers.h"

// Resets an info block.
class CZAVOKInfoBlockReset : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockReset)

 public:
  static constexpr DWORD kClassID = 11000019;
  explicit CZAVOKInfoBlockReset(DWORD classId = kClassID);
};

// Creates a sub-block of a chosen class in an info block.
class CZAVOKInfoBlockSubBlockCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockSubBlockCreate)

 public:
  static constexpr DWORD kClassID = 11000142;
  explicit CZAVOKInfoBlockSubBlockCreate(DWORD classId = kClassID);
  CVOKPtrRuntimeClass& GetCreateType() { return m_createType; }
  CVOKPtrInfoBlock& GetResult() { return m_result; }

 private:
  CVOKPtrRuntimeClass m_createType;
  CVOKPtrInfoBlock m_result;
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
