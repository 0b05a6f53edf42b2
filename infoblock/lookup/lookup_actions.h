// Actions that change a data item found by a lookup from the action.
#pragma once

#include "infoblock/rules/action.h"
#include "infoblock/lookup/lookup_value.h"

// Clears the value of the data item "LookupDataItem" leads to.
class CZAVOKDataItemClear : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKDataItemClear)

 public:
  static constexpr DWORD kClassID = 11000022;
  explicit CZAVOKDataItemClear(DWORD classId = kClassID);
  // No data item: 16000115.
  BOOL Execute(CVOKObject* object) override;

  CVOKLookup m_lookupDataItem;
};

// Adds the amount's value to the target's value: an mDWORD target takes an
// mLONG or mDWORD amount (32-bit, wrapping); other kinds fail without an
// error record.
class CZAVOKDataItemAddTo : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKDataItemAddTo)

 public:
  static constexpr DWORD kClassID = 11000021;
  explicit CZAVOKDataItemAddTo(DWORD classId = kClassID);
  // A missing target or amount: 16000115.
  BOOL Execute(CVOKObject* object) override;

  CVOKLookup m_target;
  CVOKLookup m_amount;
};
