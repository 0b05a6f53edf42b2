// Conditions that test a value or a sub-block found by a lookup
// (infoblock/lookup/lookup_resolution.h resolves it).
#pragma once

#include "infoblock/rules/action_condition.h"
#include "infoblock/lookup/lookup_value.h"

// TRUE when the value that "LookupDataItem" leads to is empty. Built with
// class ID 0, as the system registers it under 14000063 only.
class CZCVOKDataItemEmpty : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKDataItemEmpty)

 public:
  static constexpr DWORD kRegisteredClassID = 14000063;
  CZCVOKDataItemEmpty();
  // Built from a lookup (by the exception that embeds it, which passes the
  // registered class ID).
  explicit CZCVOKDataItemEmpty(const CVOKLookup& lookup, DWORD classId = 0);

  // No value: general failure. Otherwise the value's IsEmpty.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CVOKLookup m_lookupDataItem;
};

// TRUE when the object has a direct sub-block whose unique key equals the
// key that "LookupUniqueKey" leads to (a block's unique key, or the value).
class CZCVOKInfoBlockSubBlockExistsWithUniqueKey : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlockExistsWithUniqueKey)

 public:
  static constexpr DWORD kClassID = 14000099;
  CZCVOKInfoBlockSubBlockExistsWithUniqueKey();

  // The object must declare a sub-block class and the lookup must have
  // steps (else general failure); the lookup runs no read actions.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CVOKLookup m_lookupUniqueKey;
};
