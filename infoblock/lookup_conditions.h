// Conditions that test a value or a sub-block found by a lookup. The lookup
// is resolved through the services of the lookup language
// (infoblock/lookup_services.h).
#pragma once

#include "infoblock/action_condition.h"
#include "infoblock/lookup.h"

// TRUE when the value that "LookupDataItem" leads to is empty. Built with
// class ID 0, as the system registers it under 14000063 only.
class CZCVOKDataItemEmpty : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKDataItemEmpty)

 public:
  static constexpr DWORD kRegisteredClassID = 14000063;
  CZCVOKDataItemEmpty();
  explicit CZCVOKDataItemEmpty(const CVOKLookup& lookup);

  // No value: general failure. Otherwise the value's IsEmpty.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CVOKLookup m_lookupDataItem;
};

// The exception that keeps an object out when the value "LookupDataItem"
// leads to is empty: it wraps a data-item-empty condition built the same way
// (class ID 0) and shares its items.
class CZEVOKDataItemEmpty : public CVOKException {
  DECLARE_DYNCREATE(CZEVOKDataItemEmpty)

 public:
  static constexpr DWORD kClassID = 14000184;
  CZEVOKDataItemEmpty();
  explicit CZEVOKDataItemEmpty(CVOKLookup lookup);

  CZCVOKDataItemEmpty& GetDataItemEmpty() { return m_dataItemEmpty; }

 private:
  CZCVOKDataItemEmpty m_dataItemEmpty;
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
