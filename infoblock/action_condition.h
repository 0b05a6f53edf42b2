// The condition and exception bases of the rule engine, the lists and sets
// that group them, the input description of conditions and actions, and the
// source-and-destination pair some of them take as input.
#pragma once

#include "core/values.h"
#include "infoblock/infoblock.h"
#include "infoblock/input.h"

class CVOKCondition : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKCondition)

 public:
  static constexpr DWORD kClassID = 14000090;
  // The registered class ID; the factory gives class ID 0.
  explicit CVOKCondition(DWORD classId = 0);
  ~CVOKCondition() override;

  // The condition's decision on the object; the base fails (16000115).
  virtual BOOL Evaluate(CVOKObject* object, BOOL& result);
  // The value form of the evaluation: the base answers TRUE with the result
  // FALSE and the flag TRUE; null pointers are skipped.
  virtual BOOL EvaluateValue(CVOKObject* object, BOOL* result, BOOL* flag);
  // Text kind 17 of a condition with a section index above 0 is 15000542;
  // every other kind as for any info block.
  DWORD GetTextResourceID(DWORD textKind) const override;
  // Evaluates unless the condition's own gate is closed ("Enabled" FALSE):
  // then the result is FALSE and the call succeeds. A null object fails.
  BOOL EvaluateGated(CVOKObject* object, BOOL& result);
  // The one entry by which the system evaluates a condition on an object:
  // *answer is FALSE when the condition's gate is closed. This first form
  // is the gated evaluation; the rule engine completes it.
  BOOL EvaluateObject(CVOKObject* object, BOOL* answer);
  // TRUE when the condition is the one an exception wraps.
  BOOL IsInException() const;

  CVOKInfoBlock* GetConditionObject() const { return m_currentObject; }
  void SetConditionObject(CVOKInfoBlock* object) { m_currentObject = object; }
  CVOKInputInfo* GetInputInfo() const { return m_inputInfo; }
  BOOL IsEnabledValue() const { return m_enabled.GetValue(); }
  void SetEnabledValue(BOOL enabled) { m_enabled.SetValue(enabled); }
  BOOL GetIgnoreSubBlockActions() const { return m_ignoreSubBlockActions.GetValue(); }
  void SetIgnoreSubBlockActions(BOOL ignore) { m_ignoreSubBlockActions.SetValue(ignore); }

  // "ConditionObject" answers the object under evaluation.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  // The object under evaluation when the step matches it; else null.
  CVOKObject* GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) override;

 private:
  mINT m_sectionIndex{-1};
  mBOOL m_intensive;
  mBOOL m_ignoreSubBlockActions;
  CVOKString m_text;
  CVOKInfoBlock* m_currentObject = nullptr;  // not owned
  CVOKInputInfo* m_inputInfo;
  mBOOL m_enabled{TRUE};
};

class CVOKArrayCondition : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKArrayCondition)

 public:
  static constexpr DWORD kClassID = 13000095;
  CVOKArrayCondition();
  INT GetType() const { return m_type.GetValue(); }

 private:
  mINT m_type;
};

class CVOKException : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKException)

 public:
  static constexpr DWORD kClassID = 14000091;
  // The registered class ID; the factory gives class ID 0.
  explicit CVOKException(DWORD classId = 0);

  CVOKCondition* GetCondition() const { return m_condition; }
  // Attaches the wrapped condition (not owned here) and takes over its data
  // items.
  void AttachCondition(CVOKCondition* condition);

 private:
  mINT m_sectionIndex{-1};
  CVOKCondition* m_condition = nullptr;
};

class CVOKArrayException : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKArrayException)

 public:
  static constexpr DWORD kClassID = 13000098;
  explicit CVOKArrayException(DWORD classId = kClassID);
  INT GetType() const { return m_type.GetValue(); }

 private:
  mINT m_type;
};

// The set of conditions and exceptions that gates an action or window item.
class CVOKConditionsAndExceptions : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKConditionsAndExceptions)

 public:
  static constexpr DWORD kClassID = 13000099;
  CVOKConditionsAndExceptions();
  ~CVOKConditionsAndExceptions() override;

  CVOKArrayCondition& GetConditions() { return m_conditions; }
  CVOKArrayException& GetExceptions() { return m_exceptions; }

 private:
  CVOKArrayCondition m_conditions;
  CVOKArrayException m_exceptions;
  mBOOL m_enabled{TRUE};
};

// TRUE when the source and destination of a source-and-destination pair have
// equal unique keys (texts compare ignoring case).
class CZCVOKInfoBlockUniqueKeysMatch : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKInfoBlockUniqueKeysMatch)

 public:
  static constexpr DWORD kClassID = 14000126;
  // Takes a source-and-destination pair of info blocks as input.
  CZCVOKInfoBlockUniqueKeysMatch();
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
