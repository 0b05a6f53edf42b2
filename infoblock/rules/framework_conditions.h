// The framework's general conditions on info blocks and the two lists that
// hold conditions and exceptions. Each constructor declares the condition's
// data items, in the order they are written to a configuration, and its input.
#pragma once

#include "core/containers/array.h"
#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "core/values.h"
#include "infoblock/rules/action_condition.h"

// A list of conditions ("Conditions").
class CZIBVOKConditions : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKConditions)

 public:
  static constexpr DWORD kClassID = 13000378;
  explicit CZIBVOKConditions(DWORD classId = kClassID);
};

// A list of exceptions ("Exceptions").
class CZIBVOKExceptions : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKExceptions)

 public:
  static constexpr DWORD kClassID = 13000379;
  explicit CZIBVOKExceptions(DWORD classId = kClassID);
};

// The base of conditions that match text against a list of strings.
class CZCVOKTypeStrings : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKTypeStrings)

 public:
  static constexpr DWORD kClassID = 14000003;
  // "MatchType": any of the strings, or all of them.
  static constexpr DWORD kMatchAny = 0;
  static constexpr DWORD kMatchAll = 1;

  explicit CZCVOKTypeStrings(DWORD classId = kClassID);

  // TRUE when "WordList" holds at least one string.
  BOOL IsConfigured() const override;

  CVOKArrayString& GetWordList() { return m_wordList; }
  DWORD GetMatchType() const { return m_matchType.GetValue(); }
  void SetMatchType(DWORD type) { m_matchType.SetValue(type); }

 private:
  CVOKArrayString m_wordList;
  mDWORD m_matchType;
};

// The base of conditions that compare an amount against a limit.
class CZCVOKTypeAmount : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKTypeAmount)

 public:
  static constexpr DWORD kClassID = 14000059;
  static constexpr DWORD kMoreThan = 0;
  static constexpr DWORD kLessThan = 1;
  static constexpr DWORD kEquals = 2;

  explicit CZCVOKTypeAmount(DWORD classId = kClassID);

  // TRUE when the value passes the test "LimitType" selects: 0 greater than
  // "MoreThan", 1 less than "LessThan", 2 equal to "Equals"; any other type
  // is FALSE. All comparisons are unsigned.
  virtual BOOL MatchValue(DWORD value);

  DWORD GetLimitType() const { return m_limitType.GetValue(); }
  void SetLimitType(DWORD type) { m_limitType.SetValue(type); }
  DWORD GetMoreThan() const { return m_moreThan.GetValue(); }
  void SetMoreThan(DWORD limit) { m_moreThan.SetValue(limit); }
  DWORD GetLessThan() const { return m_lessThan.GetValue(); }
  void SetLessThan(DWORD limit) { m_lessThan.SetValue(limit); }
  DWORD GetEquals() const { return m_equals.GetValue(); }
  void SetEquals(DWORD value) { m_equals.SetValue(value); }

 private:
  mDWORD m_limitType;
  mDWORD m_moreThan{1};
  mDWORD m_lessThan{1};
  mDWORD m_equals;
};

// Compares the number of sub-blocks of an info block.
class CZCVOKInfoBlockSubBlocksTotal : public CZCVOKTypeAmount {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksTotal)

 public:
  static constexpr DWORD kClassID = 14000058;
  explicit CZCVOKInfoBlockSubBlocksTotal(DWORD classId = kClassID);
  // MatchValue of the number of sub-blocks (of the declared class only,
  // with "DynamicSubBlocksOnly").
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  BOOL GetDynamicSubBlocksOnly() const { return m_dynamicSubBlocksOnly.GetValue(); }
  void SetDynamicSubBlocksOnly(BOOL only) { m_dynamicSubBlocksOnly.SetValue(only); }

 private:
  mBOOL m_dynamicSubBlocksOnly;
};

// Counts dynamic sub-blocks only.
class CZCVOKInfoBlockSubBlocksTotalDynamic : public CZCVOKInfoBlockSubBlocksTotal {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksTotalDynamic)

 public:
  static constexpr DWORD kClassID = 14000136;
  CZCVOKInfoBlockSubBlocksTotalDynamic();
};

// TRUE for more than one dynamic sub-block.
class CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne : public CZCVOKInfoBlockSubBlocksTotal {
  DECLARE_DYNCREATE(CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne)

 public:
  static constexpr DWORD kClassID = 14000142;
  CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne();
};

// Conditions on one info block that declare nothing but their input class.
class CZCVOKInfoBlockEnabled : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockEnabled)

 public:
  static constexpr DWORD kClassID = 14000021;
  CZCVOKInfoBlockEnabled();
  // The object's gate; an object without an "Enabled" item fails.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

class CZCVOKInfoBlockIsNotNew : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockIsNotNew)

 public:
  static constexpr DWORD kClassID = 14000061;
  CZCVOKInfoBlockIsNotNew();

  // A null object fails and leaves the result alone; otherwise the result
  // is TRUE exactly when the object is not transient (a temporary copy or a
  // class prototype).
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

class CZCVOKInfoBlockInterfaceIsOpen : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockInterfaceIsOpen)

 public:
  static constexpr DWORD kClassID = 14000101;
  explicit CZCVOKInfoBlockInterfaceIsOpen(DWORD classId = kClassID);
  // Whether the object's "Interface" holds an open interface; an object
  // without that item fails.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

class CZCVOKInfoBlockConfigFileIsExternal : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockConfigFileIsExternal)

 public:
  static constexpr DWORD kClassID = 14000270;
  explicit CZCVOKInfoBlockConfigFileIsExternal(DWORD classId = kClassID);
  // Holds when the block declares "ExternalConfigFileRelativePath"; a null
  // or non-block object fails (16000115).
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// Tests the class of the input object against a list of classes.
class CZCVOKInfoBlockInputInfoClass : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockInputInfoClass)

 public:
  static constexpr DWORD kClassID = 14000210;
  explicit CZCVOKInfoBlockInputInfoClass(DWORD classId = kClassID);
  // The object must be an action, a condition or an exception (answering
  // for its condition) with a single input class, and "Classes" must hold a
  // class; TRUE when a listed class is the input class or one it derives
  // from.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  CVOKArrayPtrRuntimeClass& GetClasses() { return m_classes; }

 protected:
  // The test on the input information found (null fails).
  BOOL MatchInputClass(const CVOKInputInfo* input, BOOL& result);

 private:
  CVOKArrayPtrRuntimeClass m_classes;
};

// Tests the class of a process's current item against a list of classes. It
// shares the members of the input-class condition; its record names
// CVOKCondition as its base, so it is no kind of that condition.
class CZCVOKInfoBlockInputInfoClassProcessItem : public CZCVOKInfoBlockInputInfoClass {
  DECLARE_DYNCREATE(CZCVOKInfoBlockInputInfoClassProcessItem)

 public:
  static constexpr DWORD kClassID = 14000211;
  explicit CZCVOKInfoBlockInputInfoClassProcessItem(DWORD classId = kClassID);
  // The object must be a process; its item input class is tested.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// Tests the class of an info block, by class or by class ID.
class CZCVOKInfoBlockIsKindOf : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockIsKindOf)

 public:
  static constexpr DWORD kClassID = 14000081;
  // A holder that holds a class makes it the first of "Classes".
  explicit CZCVOKInfoBlockIsKindOf(CVOKPtrTypedRuntimeClass runtimeClass = CVOKPtrTypedRuntimeClass());
  // Both lists empty fails; TRUE when the object is of a listed class (or
  // derived from one, with the kind test) or has a listed class ID.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CVOKArrayPtrRuntimeClass& GetClasses() { return m_classes; }
  CVOKArrayDWORD& GetClassIDs() { return m_classIds; }
  // TRUE: derived classes match; FALSE: only the exact class.
  BOOL GetKindTest() const { return m_kindTest.GetValue(); }
  void SetKindTest(BOOL kindTest) { m_kindTest.SetValue(kindTest); }

 private:
  CVOKArrayPtrRuntimeClass m_classes;
  CVOKArrayDWORD m_classIds;
  mBOOL m_kindTest{TRUE};
};

class CZCVOKUserConfiguredConditionsOrExceptionsEnabled : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKUserConfiguredConditionsOrExceptionsEnabled)

 public:
  static constexpr DWORD kClassID = 14000083;
  CZCVOKUserConfiguredConditionsOrExceptionsEnabled();
  // TRUE when a condition or exception at any depth below the object is
  // user-configured and its gate is open.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  BOOL GetFlag() const { return m_flag.GetValue(); }

 private:
  mBOOL m_flag{TRUE};
};
