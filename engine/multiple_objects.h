// Conditions and exceptions over several objects. Each finds its objects the
// same way: "LookupObjects" is resolved from the form itself (ancestors
// allowed) and the objects are the found block's direct sub-blocks of its
// declared sub-block class. The object handed to Evaluate is not used.
#pragma once

#include "core/containers/array_ptr.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/block_rules.h"

// Finds the objects of a multiple-object form into `objects`; FALSE (with
// the errors on the form) when the lookup finds nothing.
BOOL VOKFindMultipleObjects(CVOKInfoBlock* form, const CVOKLookup& lookup, CVOKArrayPtr& objects);

// The member a single multiple-object form holds and owns.
class CVOKHeldMember {
 public:
  CVOKHeldMember() = default;
  ~CVOKHeldMember() { Set(nullptr); }
  CVOKHeldMember(const CVOKHeldMember&) = delete;
  CVOKHeldMember& operator=(const CVOKHeldMember&) = delete;
  // Takes ownership (the member before is deleted).
  void Set(CVOKInfoBlock* held);
  CVOKInfoBlock* Get() const { return m_held; }
  // The held member's gate; FALSE without one.
  BOOL IsGateOpen() const { return m_held != nullptr ? m_held->ConditionsCheckBeforeRun() : FALSE; }

 private:
  CVOKInfoBlock* m_held = nullptr;
};

// The evaluation both single forms share: the objects are found; none
// answers the negation of "FailIfNoObjects"; else the form's own
// EvaluateObjects answers.
template <class Form>
BOOL VOKEvaluateOverObjects(Form& form, const CVOKLookup& lookup, BOOL failIfNoObjects, BOOL& result) {
  CVOKArrayPtr objects;
  if (!VOKFindMultipleObjects(&form, lookup, objects)) return form.ErrorFail();
  if (objects.GetCount() == 0) {
    result = failIfNoObjects ? FALSE : TRUE;
    return TRUE;
  }
  if (!form.EvaluateObjects(objects, result)) return form.ErrorPropagate();
  return TRUE;
}

// One held condition over the objects: "Type" 0 any object, 1 every object.
class CVOKConditionMultipleObjects : public CVOKCondition {
  DECLARE_DYNCREATE(CVOKConditionMultipleObjects)

 public:
  static constexpr DWORD kClassID = 14000121;
  explicit CVOKConditionMultipleObjects(DWORD classId = kClassID);

  // No objects: the negation of "FailIfNoObjects".
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  virtual BOOL EvaluateObjects(const CVOKArrayPtr& objects, BOOL& result);
  // The held condition's gate; FALSE without one.
  BOOL IsEnabled() const override { return m_held.IsGateOpen(); }

  // Takes ownership of the held member (the one before is deleted).
  void SetHeld(CVOKInfoBlock* held) { m_held.Set(held); }
  CVOKInfoBlock* GetHeld() const { return m_held.Get(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  void SetFailIfNoObjects(BOOL fail) { m_failIfNoObjects.SetValue(fail); }
  CVOKLookup& GetLookupObjects() { return m_lookupObjects; }

 private:
  mDWORD m_type;
  mBOOL m_failIfNoObjects{TRUE};
  CVOKLookup m_lookupObjects;
  CVOKHeldMember m_held;
};

// One held exception over the objects: "Type" 0 keeps the object out when
// the exception applies to any found object, 1 only when to every one.
class CVOKExceptionMultipleObjects : public CVOKException {
  DECLARE_DYNCREATE(CVOKExceptionMultipleObjects)

 public:
  static constexpr DWORD kClassID = 14000122;
  explicit CVOKExceptionMultipleObjects(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  virtual BOOL EvaluateObjects(const CVOKArrayPtr& objects, BOOL& result);
  BOOL IsEnabled() const override { return m_held.IsGateOpen(); }

  void SetHeld(CVOKInfoBlock* held) { m_held.Set(held); }
  CVOKInfoBlock* GetHeld() const { return m_held.Get(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  void SetFailIfNoObjects(BOOL fail) { m_failIfNoObjects.SetValue(fail); }
  CVOKLookup& GetLookupObjects() { return m_lookupObjects; }

 private:
  mDWORD m_type;
  mBOOL m_failIfNoObjects;
  CVOKLookup m_lookupObjects;
  CVOKHeldMember m_held;
};

// A condition list over the objects: "ConditionsType" 0 all enabled
// conditions, other any; "ObjectsType" 0 any object, other every object.
class CVOKConditionsMultipleObjects : public CVOKCondition {
  DECLARE_DYNCREATE(CVOKConditionsMultipleObjects)

 public:
  static constexpr DWORD kClassID = 14000139;
  explicit CVOKConditionsMultipleObjects(DWORD classId = kClassID);
  ~CVOKConditionsMultipleObjects() override;

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CVOKArrayCondition& GetConditions() { return m_conditions; }
  void SetConditionsType(DWORD type) { m_conditionsType.SetValue(type); }
  void SetObjectsType(DWORD type) { m_objectsType.SetValue(type); }
  CVOKLookup& GetLookupObjects() { return m_lookupObjects; }

 private:
  mDWORD m_conditionsType;
  mDWORD m_objectsType;
  CVOKLookup m_lookupObjects;
  CVOKArrayCondition m_conditions;
};

// An exception list over the objects: an object is caught when every
// counted exception applies ("ExceptionsType" 1) or any does (other); the
// answer is FALSE when any object ("ObjectsType" 0) or every object (other)
// is caught.
class CVOKExceptionsMultipleObjects : public CVOKException {
  DECLARE_DYNCREATE(CVOKExceptionsMultipleObjects)

 public:
  static constexpr DWORD kClassID = 14000140;
  explicit CVOKExceptionsMultipleObjects(DWORD classId = kClassID);
  ~CVOKExceptionsMultipleObjects() override;

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CVOKArrayException& GetExceptions() { return m_exceptions; }
  void SetExceptionsType(DWORD type) { m_exceptionsType.SetValue(type); }
  void SetObjectsType(DWORD type) { m_objectsType.SetValue(type); }
  CVOKLookup& GetLookupObjects() { return m_lookupObjects; }

 private:
  mDWORD m_exceptionsType;
  mDWORD m_objectsType;
  CVOKLookup m_lookupObjects;
  mBOOL m_enabled{TRUE};
  CVOKArrayException m_exceptions;
};
