// The framework's general actions on info blocks. Each constructor declares
// the action's data items, in the order they are written to a configuration,
// and its input.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/block/block_pointers.h"

// Resets an info block.
class CZAVOKInfoBlockReset : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockReset)

 public:
  static constexpr DWORD kClassID = 11000019;
  explicit CZAVOKInfoBlockReset(DWORD classId = kClassID);
  // Resets the input block; its errors on failure.
  BOOL Execute(CVOKObject* object) override;
};

// Reads the configuration of an info block unless it was read already.
class CZAVOKInfoBlockConfigRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockConfigRead)

 public:
  static constexpr DWORD kClassID = 11000298;
  explicit CZAVOKInfoBlockConfigRead(DWORD classId = kClassID);
  // The input needs a "ConfigID" other than 0 (else 16000115).
  BOOL Execute(CVOKObject* object) override;
};

// Saves the configuration file of an info block (not its cache).
class CZAVOKInfoBlockConfigSave : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockConfigSave)

 public:
  static constexpr DWORD kClassID = 11000248;
  explicit CZAVOKInfoBlockConfigSave(DWORD classId = kClassID);
  // The input needs a "ConfigID" other than 0 (else 16000115); a failed
  // save takes over the block's errors.
  BOOL Execute(CVOKObject* object) override;
};

// Creates a sub-block of a chosen class in an info block.
class CZAVOKInfoBlockSubBlockCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockSubBlockCreate)

 public:
  static constexpr DWORD kClassID = 11000142;
  explicit CZAVOKInfoBlockSubBlockCreate(DWORD classId = kClassID);
  // Creates a sub-block of the class in "CreateType" (or, when it holds
  // none, of the input's declared sub-block class) at the end of the input
  // and keeps it in "Result"; no class or no new block: 16000115.
  BOOL Execute(CVOKObject* object) override;
  CVOKPtrRuntimeClass& GetCreateType() { return m_createType; }
  CVOKPtrInfoBlock& GetResult() { return m_result; }

 private:
  CVOKPtrRuntimeClass m_createType;
  CVOKPtrInfoBlock m_result;
};

// Reverses the order of the sub-blocks of an info block.
class CZAVOKInfoBlockSubBlocksOrderReverse : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockSubBlocksOrderReverse)

 public:
  static constexpr DWORD kClassID = 11000187;
  explicit CZAVOKInfoBlockSubBlocksOrderReverse(DWORD classId = kClassID);
  // A block with fewer than two sub-blocks stays as it is. A block that
  // also holds sub-blocks of a class other than its declared one keeps its
  // order, and the action fails (16000115).
  BOOL Execute(CVOKObject* object) override;
};

// Sorts the sub-blocks of an info block by their index.
class CZAVOKInfoBlockSubBlocksOrderSortByIndex : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKInfoBlockSubBlocksOrderSortByIndex)

 public:
  static constexpr DWORD kClassID = 11000179;
  explicit CZAVOKInfoBlockSubBlocksOrderSortByIndex(DWORD classId = kClassID);
  // As the reversal, sorted by "Index": smallest first with "MinimumFirst".
  BOOL Execute(CVOKObject* object) override;
  BOOL GetMinimumFirst() const { return m_minimumFirst.GetValue(); }

 private:
  mBOOL m_minimumFirst{TRUE};
};
