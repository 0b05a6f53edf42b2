// Ready-made conditions on properties every info block has: new, user
// configured, sub-blocks present and counted, display names, data items
// compared with given values, and configured enabled blocks below a block.
// Each implements only its Evaluate; the object has passed the condition's
// input test and gate in CVOKCondition::EvaluateObject.
#pragma once

#include "core/containers/array_owned.h"
#include "core/containers/array_ptr.h"
#include "engine/condition_types.h"
#include "infoblock/lookup/lookup_value.h"

// The object's new flag (a temporary copy or a new dynamic sub-block). A
// null object answers FALSE without an error.
class CZCVOKInfoBlockIsNew : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockIsNew)

 public:
  static constexpr DWORD kClassID = 14000046;
  CZCVOKInfoBlockIsNew();
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The object's "UserConfigured" item.
class CZCVOKInfoBlockIsUserConfigured : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockIsUserConfigured)

 public:
  static constexpr DWORD kClassID = 14000113;
  CZCVOKInfoBlockIsUserConfigured();
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// Any sub-block; with "DynamicSubBlocksOnly" a sub-block of the object's
// declared sub-block class.
class CZCVOKInfoBlockSubBlocksHasAny : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksHasAny)

 public:
  static constexpr DWORD kClassID = 14000095;
  explicit CZCVOKInfoBlockSubBlocksHasAny(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  void SetDynamicSubBlocksOnly(BOOL only) { m_dynamicSubBlocksOnly.SetValue(only); }

 private:
  mBOOL m_dynamicSubBlocksOnly;
};

class CZCVOKInfoBlockSubBlocksHasAnyDynamic : public CZCVOKInfoBlockSubBlocksHasAny {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksHasAnyDynamic)

 public:
  static constexpr DWORD kClassID = 14000097;
  explicit CZCVOKInfoBlockSubBlocksHasAnyDynamic(DWORD classId = kClassID);
};

// TRUE unless a sibling of the declared class shows the same display name
// (ignoring case); the same configuration seen twice (same nonzero
// "ConfigID") does not count.
class CZCVOKInfoBlockSubBlockDisplayNameIsUnique : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlockDisplayNameIsUnique)

 public:
  static constexpr DWORD kClassID = 14000087;
  CZCVOKInfoBlockSubBlockDisplayNameIsUnique();
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when some block below the object (any depth, not into associated
// lists) is user-configured, of one of "Classes" (any when empty), of none of
// "ClassesExclude", has an open gate and, when "ClassesInputOnly" is given,
// is an action or condition taking one of those classes as input.
class CZCVOKInfoBlockSubBlocksUserConfiguredEnabled : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabled)

 public:
  static constexpr DWORD kClassID = 14000134;
  explicit CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CVOKArrayPtrRuntimeClass& GetClasses() { return m_classes; }
  CVOKArrayPtrRuntimeClass& GetClassesExclude() { return m_classesExclude; }
  CVOKArrayPtrRuntimeClass& GetClassesInputOnly() { return m_classesInputOnly; }

 private:
  BOOL Counts(CVOKInfoBlock* block);

  CVOKArrayPtrRuntimeClass m_classes;
  CVOKArrayPtrRuntimeClass m_classesExclude;
  CVOKArrayPtrRuntimeClass m_classesInputOnly;
};

class CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition : public CZCVOKInfoBlockSubBlocksUserConfiguredEnabled {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition)

 public:
  static constexpr DWORD kClassID = 14000133;
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition();
};

class CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction : public CZCVOKInfoBlockSubBlocksUserConfiguredEnabled {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction)

 public:
  static constexpr DWORD kClassID = 14000137;
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction();
};

class CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException : public CZCVOKInfoBlockSubBlocksUserConfiguredEnabled {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException)

 public:
  static constexpr DWORD kClassID = 14000135;
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException();
};

class CZCVOKInfoBlockSubBlocksUserConfiguredEnabledConditionOrExceptionOrAction
    : public CZCVOKInfoBlockSubBlocksUserConfiguredEnabled {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledConditionOrExceptionOrAction)

 public:
  static constexpr DWORD kClassID = 14000190;
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabledConditionOrExceptionOrAction();
};

// The words test on the object's display name.
class CZCVOKInfoBlockWordsDisplayName : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKInfoBlockWordsDisplayName)

 public:
  static constexpr DWORD kClassID = 14000199;
  CZCVOKInfoBlockWordsDisplayName();
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The value "DataItemLookup" names against "DataItemValues": "CompareType" 0
// any value equal, 1 every value equal (typed equality; strings ignore case;
// listed values of another class are converted first).
class CZCVOKDataItemEquals : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKDataItemEquals)

 public:
  static constexpr DWORD kClassID = 14000022;
  explicit CZCVOKDataItemEquals(DWORD classId = kClassID);
  // Preset with a lookup and, when the holder holds one, a value.
  CZCVOKDataItemEquals(const CVOKLookup& lookup, const CVOKPtrAutoDeleteObject& value);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  // The value the lookup names: one step is a data item of the object, more
  // steps are resolved from the condition. An info block, or nothing, fails.
  BOOL GetDataItemValue(CVOKObject* object, CVOKPtrAutoDeleteObject& holder, CVOKObject*& value);

  // Appends a copy of the held value to the comparison values, except an
  // mDWORD holding the condition's own class ID; an empty holder adds
  // nothing. The list keeps its own copy.
  void AddValue(CVOKPtrAutoDeleteObject value);

  CVOKLookup& GetDataItemLookup() { return m_dataItemLookup; }
  CVOKArrayObject& GetDataItemValues() { return m_dataItemValues; }
  void SetCompareType(DWORD type) { m_compareType.SetValue(type); }

 private:
  CVOKLookup m_dataItemLookup;
  CVOKArrayObject m_dataItemValues;
  mDWORD m_compareType;
};

class CZCVOKDataItemEqualsDWORD : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKDataItemEqualsDWORD)

 public:
  static constexpr DWORD kClassID = 14000163;
  CZCVOKDataItemEqualsDWORD();
};

class CZCVOKDataItemEqualsBOOL : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKDataItemEqualsBOOL)

 public:
  static constexpr DWORD kClassID = 14000164;
  CZCVOKDataItemEqualsBOOL();
};

// TRUE exactly when the named value is an mBOOL holding 1; another kind of
// value fails.
class CZCVOKDataItemEqualsTRUE : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKDataItemEqualsTRUE)

 public:
  CZCVOKDataItemEqualsTRUE();
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The mailbox assignment's selection switches: conditions with their own
// class IDs and persisted names whose comparison comes wholly from their
// configuration.
class CZCVOKExchangeMailboxesSelectedAllOnServer : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKExchangeMailboxesSelectedAllOnServer)

 public:
  static constexpr DWORD kClassID = 14000110;
  CZCVOKExchangeMailboxesSelectedAllOnServer() : CZCVOKDataItemEquals(kClassID) {}
};

class CZCVOKExchangeMailboxesSelectedOnlySpecified : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKExchangeMailboxesSelectedOnlySpecified)

 public:
  static constexpr DWORD kClassID = 14000111;
  CZCVOKExchangeMailboxesSelectedOnlySpecified() : CZCVOKDataItemEquals(kClassID) {}
};

class CZCVOKExchangeMailboxesSelectedAnyExcluded : public CZCVOKInfoBlockSubBlocksHasAnyDynamic {
  DECLARE_DYNCREATE(CZCVOKExchangeMailboxesSelectedAnyExcluded)

 public:
  static constexpr DWORD kClassID = 14000112;
  CZCVOKExchangeMailboxesSelectedAnyExcluded() : CZCVOKInfoBlockSubBlocksHasAnyDynamic(kClassID) {}
};
