// The condition and exception bases of the rule engine, the lists and sets
// that group them, the input description of conditions and actions, and the
// source-and-destination pair some of them take as input.
#pragma once

#include <memory>
#include <vector>

#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/rules/input.h"
#include "infoblock/lookup/lookup_value.h"

class CVOKCondition : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKCondition)

 public:
  static constexpr DWORD kClassID = 14000090;
  // The registered class ID; the factory gives class ID 0.
  explicit CVOKCondition(DWORD classId = 0);
  ~CVOKCondition() override;

  // The condition's decision on the object; the base fails (16000115).
  // Called only through EvaluateObject and the gated evaluation.
  virtual BOOL Evaluate(CVOKObject* object, BOOL& result);
  // Folds the condition into a search description before any object is
  // fetched: the base answers TRUE with *folded FALSE and *flag TRUE; null
  // pointers are skipped.
  virtual BOOL EvaluateValue(CVOKObject* object, BOOL* folded, BOOL* flag);
  // Evaluation against a list of associated objects, which kinds that can
  // list their objects fill; the base fails (16000115).
  virtual BOOL EvaluateAssociated(CVOKObject* listOrObject);
  // Text kind 17 of a condition with a section index above 0 is 15000542;
  // every other kind as for any info block.
  DWORD GetTextResourceID(DWORD textKind) const override;
  // The one entry by which the system evaluates a condition on an object.
  // With "LookupRedirect" set the condition runs on the object the lookup
  // finds (the given one reachable as "ConditionObject"). A missing object,
  // a missing input description or an object of another class than the
  // input class fails (16000115); a closed gate answers FALSE with success.
  // The condition's error list holds only this run's errors afterwards.
  BOOL EvaluateObject(CVOKObject* object, BOOL* answer);
  // Two-object conditions: the pair is built for the call only.
  BOOL EvaluateSourceAndDestination(CVOKInfoBlock* source, CVOKInfoBlock* destination, BOOL* answer);
  // TRUE when the condition is the one an exception wraps.
  BOOL IsInException() const;
  // Assigns the lookup to "LookupRedirect".
  BOOL SetLookup(CVOKLookup lookup) override;

  CVOKInfoBlock* GetConditionObject() const { return m_currentObject; }
  void SetConditionObject(CVOKInfoBlock* object) { m_currentObject = object; }
  CVOKInfoBlock* GetCallerObject() const { return m_callerObject; }
  CVOKInputInfo* GetInputInfo() const { return m_inputInfo; }
  BOOL IsEnabledValue() const { return m_enabled.GetValue(); }
  void SetEnabledValue(BOOL enabled) { m_enabled.SetValue(enabled); }
  BOOL IsIntensive() const { return m_intensive.GetValue(); }
  void SetIntensive(BOOL intensive) { m_intensive.SetValue(intensive); }
  BOOL GetIgnoreSubBlockActions() const { return m_ignoreSubBlockActions.GetValue(); }
  void SetIgnoreSubBlockActions(BOOL ignore) { m_ignoreSubBlockActions.SetValue(ignore); }
  const CVOKLookup& GetLookupRedirect() const { return m_lookupRedirect; }

  // "ConditionObject" answers the object under evaluation.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  // The object under evaluation when the step matches it; else null.
  CVOKObject* GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) override;

 private:
  mINT m_sectionIndex{-1};
  mBOOL m_intensive;
  mBOOL m_ignoreSubBlockActions;
  CVOKLookup m_lookupRedirect;
  CVOKString m_text;
  CVOKInfoBlock* m_currentObject = nullptr;  // not owned; set while evaluating
  CVOKInfoBlock* m_callerObject = nullptr;   // not owned; set while redirected
  CVOKInputInfo* m_inputInfo;
  mBOOL m_enabled{TRUE};
};

// A list of conditions: "Type" 0 holds when any member holds, 1 when all do.
class CVOKArrayCondition : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKArrayCondition)

 public:
  static constexpr DWORD kClassID = 13000095;
  CVOKArrayCondition();
  INT GetType() const { return m_type.GetValue(); }
  void SetType(INT type) { m_type.SetValue(type); }

  // Empty: TRUE. Members in order; a member that is not a condition fails;
  // without withIntensive an intensive member counts as not holding and is
  // not evaluated; a member's failure becomes the list's. The walk stops at
  // the first member that settles the answer.
  BOOL EvaluateConditions(CVOKObject* object, BOOL* answer, BOOL withIntensive);

 private:
  mINT m_type;
};

class CVOKException : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKException)

 public:
  static constexpr DWORD kClassID = 14000091;
  // The registered class ID; the factory gives class ID 0.
  explicit CVOKException(DWORD classId = 0);
  ~CVOKException() override;

  // The negation of the embedded condition through its EvaluateObject: TRUE
  // means the exception does not keep the object out. No condition fails;
  // the condition's failure becomes the exception's.
  virtual BOOL Evaluate(CVOKObject* object, BOOL& result);
  // Forwards to the embedded condition unchanged.
  virtual BOOL EvaluateValue(CVOKObject* object, BOOL* folded, BOOL* flag);

  CVOKCondition* GetCondition() const { return m_condition; }
  // Wraps the condition (not owned here; null does nothing): its "Enabled"
  // becomes the exception's, it becomes the sub-block "ExceptionCondition"
  // that walks skip, and its data items and the sub-blocks it saves with
  // itself (selection lists) become the exception's too (the same objects),
  // so the exception saves and reads everything its condition keeps.
  void SetCondition(CVOKCondition* condition);
  // Hands the lookup to the embedded condition; none fails (16000115).
  BOOL SetLookup(CVOKLookup lookup) override;
  // Without a window named by the settings or an editor window of its own,
  // the exception is shown as its embedded condition, in the condition's
  // window; the condition's failure becomes the exception's.
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;

  // The gate of the embedded condition; without one the "Enabled" item.
  BOOL IsEnabled() const override;
  // Kind 17 with a section index above 0 gives 15000543; otherwise the
  // embedded condition's answer (the inherited one without a condition).
  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  // Takes the embedded condition out of the sub-block table before the
  // member that holds it goes.
  void ReleaseCondition();

 private:
  mINT m_sectionIndex{-1};
  CVOKCondition* m_condition = nullptr;
  // The condition's saved sub-blocks held by the exception as well.
  std::vector<CVOKInfoBlock*> m_adoptedSubBlocks;
};

// A list of exceptions: "Type" 0 keeps the object out when any counted
// member applies, 1 only when every counted member applies.
class CVOKArrayException : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKArrayException)

 public:
  static constexpr DWORD kClassID = 13000098;
  explicit CVOKArrayException(DWORD classId = kClassID);
  ~CVOKArrayException() override;
  INT GetType() const { return m_type.GetValue(); }
  void SetType(INT type) { m_type.SetValue(type); }

  // The per-member switch: a member switched off does not count.
  void SetMemberActive(const CVOKInfoBlock* member, BOOL active);
  BOOL IsMemberSwitchedOn(const CVOKInfoBlock* member) const;
  // A member counts when its gate is open and it is not switched off.
  BOOL IsMemberActive(CVOKInfoBlock* member) const;

  // Empty: TRUE. See the class comment; any other "Type" evaluates every
  // counted member and answers FALSE.
  BOOL EvaluateExceptions(CVOKObject* object, BOOL* answer, BOOL withIntensive);

 private:
  mINT m_type;
  std::unique_ptr<CVOKMapPtrToPtr> m_switchedOff;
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

  // Holds when the conditions hold and the exceptions let the object
  // through; the exceptions are evaluated only when the conditions hold.
  BOOL EvaluateSet(CVOKObject* object, BOOL* answer, BOOL withIntensive);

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
