// Conditions and exceptions over several objects: the objects are the direct
// sub-blocks, of the declared class, of the block "LookupObjects" finds from
// the form. The lists test each object against their enabled members, all or
// any, and answer for any or every object; a list with no enabled member
// passes, and one with no members at all fails. The object handed to Evaluate
// is not used.
#include "engine/multiple_objects.h"

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/subblock_lists.h"

// Evaluates conditions and exceptions against a set of blocks found by a lookup and folds the
// single answers into one. The single-member classes hand the lookup to a shared helper and fold
// in EvaluateObjects; the list classes call this finder themselves and run two nested loops,
// objects outside and members inside. For conditions TRUE means satisfied, while for exceptions
// TRUE means let through, so the exception classes fold with reversed sense. The finder clears the
// array first and returns FALSE only when no block is found; a block without a declared sub-block
// class gives success with no objects.
BOOL VOKFindMultipleObjects(CVOKInfoBlock* form, const CVOKLookup& lookup, CVOKArrayPtr& objects) {
  objects.Clear();
  auto* found = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKResolveLookupObject(form, &lookup, FALSE));
  if (found == nullptr) return FALSE;
  if (found->GetSubBlockClass() != nullptr) {
    VOKCollectSubBlocksOfClass(*found, found->GetSubBlockClass(), objects, FALSE, TRUE);
  }
  return TRUE;
}

// Takes ownership of the new block and deletes the old one. The equality test is needed: setting
// the same pointer again would otherwise delete the block and keep a dangling pointer. Passing
// null just empties the holder.
void CVOKHeldMember::Set(CVOKInfoBlock* held) {
  if (held == m_held) return;
  delete m_held;
  m_held = held;
}

// --- One held condition ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKConditionMultipleObjects, CVOKCondition)

CVOKConditionMultipleObjects::CVOKConditionMultipleObjects(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_failIfNoObjects, CVOKString(u"FailIfNoObjects"), kItemSaved);
  AddDataItem(&m_lookupObjects, CVOKString(u"LookupObjects"), kItemSaved);
}

BOOL CVOKConditionMultipleObjects::Evaluate(CVOKObject* /*object*/, BOOL& result) {
  return VOKEvaluateOverObjects(*this, m_lookupObjects, m_failIfNoObjects.GetValue(), result);
}

// For objects answering FALSE, TRUE, FALSE, type 1 (every object) stops at the first with FALSE,
// and any other type stops at the second with TRUE.
BOOL CVOKConditionMultipleObjects::EvaluateObjects(const CVOKArrayPtr& objects, BOOL& result) {
  auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, m_held.Get());
  if (condition == nullptr) return ErrorFail();
  result = TRUE;
  // A held condition whose gate is closed passes, whatever the objects are.
  if (!condition->ConditionsCheckBeforeRun()) return TRUE;
  const BOOL every = m_type.GetValue() == 1 ? TRUE : FALSE;
  for (INT i = 0; i < objects.GetCount(); ++i) {
    auto* object = static_cast<CVOKInfoBlock*>(objects.GetAt(i));
    if (object == nullptr) return ErrorFail();
    BOOL holds = FALSE;
    if (!condition->EvaluateObject(object, &holds)) return ErrorFailFrom(condition);
    // Returns with result still TRUE from the preset above.
    if (!every && holds) return TRUE;
    if (every && !holds) {
      result = FALSE;
      return TRUE;
    }
  }
  // Reached when no object decided. An empty array thus gives TRUE for every object and FALSE for
  // any object.
  result = every;
  return TRUE;
}

// --- One held exception ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKExceptionMultipleObjects, CVOKException)

CVOKExceptionMultipleObjects::CVOKExceptionMultipleObjects(DWORD classId) : CVOKException(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_failIfNoObjects, CVOKString(u"FailIfNoObjects"), kItemSaved);
  AddDataItem(&m_lookupObjects, CVOKString(u"LookupObjects"), kItemSaved);
}

BOOL CVOKExceptionMultipleObjects::Evaluate(CVOKObject* /*object*/, BOOL& result) {
  return VOKEvaluateOverObjects(*this, m_lookupObjects, m_failIfNoObjects.GetValue(), result);
}

// Mirror of the condition version: an object the exception does not let through is a hit. With
// let-through answers TRUE, FALSE, type 1 ends at the first object with TRUE, since not all are
// hit; any other type ends at the second with FALSE.
BOOL CVOKExceptionMultipleObjects::EvaluateObjects(const CVOKArrayPtr& objects, BOOL& result) {
  auto* exception = DYNAMIC_DOWNCAST(CVOKException, m_held.Get());
  if (exception == nullptr) return ErrorFail();
  result = TRUE;
  if (!exception->ConditionsCheckBeforeRun()) return TRUE;
  const BOOL every = m_type.GetValue() == 1 ? TRUE : FALSE;
  for (INT i = 0; i < objects.GetCount(); ++i) {
    auto* object = static_cast<CVOKInfoBlock*>(objects.GetAt(i));
    if (object == nullptr) return ErrorFail();
    BOOL letsThrough = TRUE;
    if (!VOKEvaluateGated(*exception, object, letsThrough)) return ErrorFailFrom(exception);
    if (!every && !letsThrough) {
      result = FALSE;
      return TRUE;
    }
    if (every && letsThrough) return TRUE;
  }
  result = every ? FALSE : TRUE;
  return TRUE;
}

// --- A condition list -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKConditionsMultipleObjects, CVOKCondition)

CVOKConditionsMultipleObjects::CVOKConditionsMultipleObjects(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_conditionsType, CVOKString(u"ConditionsType"), kItemSaved);
  AddDataItem(&m_objectsType, CVOKString(u"ObjectsType"), kItemSaved);
  AddDataItem(&m_lookupObjects, CVOKString(u"LookupObjects"), kItemSaved);
  // The list is a member registered by address, so the destructor has to take it out again.
  AddSubBlock(&m_conditions, 1);
  AddExcludedSubBlock(&m_conditions);
}

// Members are destroyed before the base class, so without this the base would still refer to a
// list that is already gone.
CVOKConditionsMultipleObjects::~CVOKConditionsMultipleObjects() { RemoveSubBlock(&m_conditions); }

BOOL CVOKConditionsMultipleObjects::Evaluate(CVOKObject* /*object*/, BOOL& result) {
  // The order matters: a list without enabled members passes before the lookup is resolved, so a
  // lookup that finds nothing cannot fail it.
  if (m_conditions.GetSubBlockCount() == 0) return ErrorFail();
  if (!VOKHasEnabledSubBlockOfDeclaredClass(m_conditions)) {
    result = TRUE;
    return TRUE;
  }
  CVOKArrayPtr objects;
  if (!VOKFindMultipleObjects(this, m_lookupObjects, objects)) return ErrorPropagate();
  result = FALSE;
  // No objects means FALSE in both object modes, even for "every object".
  if (objects.GetCount() == 0) return TRUE;
  // The codes run opposite ways: 0 means all for the conditions but any for the objects.
  const BOOL allConditions = m_conditionsType.GetValue() == 0 ? TRUE : FALSE;
  const BOOL anyObject = m_objectsType.GetValue() == 0 ? TRUE : FALSE;
  const INT members = m_conditions.GetSubBlockCount();
  for (INT i = 0; i < objects.GetCount(); ++i) {
    auto* object = static_cast<CVOKInfoBlock*>(objects.GetAt(i));
    if (object == nullptr) return ErrorFail();
    // Starts from the answer that stands if no member decides: TRUE when all must hold, until one
    // fails; FALSE when one is enough, until one holds.
    BOOL satisfied = allConditions;
    for (INT m = 0; m < members; ++m) {
      auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, m_conditions.GetSubBlockAt(m));
      if (condition == nullptr) return ErrorFail();
      // A member with a closed gate is left out of the count, neither satisfying nor failing the
      // object.
      if (!condition->ConditionsCheckBeforeRun()) continue;
      BOOL holds = FALSE;
      if (!condition->EvaluateObject(object, &holds)) return ErrorFailFrom(condition);
      if (allConditions && !holds) {
        satisfied = FALSE;
        break;
      }
      if (!allConditions && holds) {
        satisfied = TRUE;
        break;
      }
    }
    if (anyObject && satisfied) {
      result = TRUE;
      return TRUE;
    }
    // The returned TRUE only reports a completed evaluation; result is still FALSE from before the
    // loop. With all conditions required, objects answering TRUE/FALSE and TRUE/TRUE end here at
    // the first one, while in any-object mode the second gives TRUE.
    if (!anyObject && !satisfied) return TRUE;
  }
  result = anyObject ? FALSE : TRUE;
  return TRUE;
}

// --- An exception list ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKExceptionsMultipleObjects, CVOKException)

CVOKExceptionsMultipleObjects::CVOKExceptionsMultipleObjects(DWORD classId) : CVOKException(classId) {
  AddDataItem(&m_exceptionsType, CVOKString(u"ExceptionsType"), kItemSaved);
  AddDataItem(&m_objectsType, CVOKString(u"ObjectsType"), kItemSaved);
  AddDataItem(&m_lookupObjects, CVOKString(u"LookupObjects"), kItemSaved);
  SetEnabledDataItem(&m_enabled, kItemSaved);
  AddSubBlock(&m_exceptions, 1);
  AddExcludedSubBlock(&m_exceptions);
}

CVOKExceptionsMultipleObjects::~CVOKExceptionsMultipleObjects() { RemoveSubBlock(&m_exceptions); }

// Result starts as TRUE, let through, so no enabled exception and no objects both leave the form
// unaffected by this list.
BOOL CVOKExceptionsMultipleObjects::Evaluate(CVOKObject* /*object*/, BOOL& result) {
  if (m_exceptions.GetSubBlockCount() == 0) return ErrorFail();
  result = TRUE;
  if (!VOKHasEnabledSubBlockOfDeclaredClass(m_exceptions)) return TRUE;
  CVOKArrayPtr objects;
  if (!VOKFindMultipleObjects(this, m_lookupObjects, objects)) return ErrorFail();
  if (objects.GetCount() == 0) return TRUE;
  // Here 1 selects every exception and other values any, whereas the condition list uses 0 for
  // all. The object type is coded the same way in both.
  const BOOL everyException = m_exceptionsType.GetValue() == 1 ? TRUE : FALSE;
  const BOOL anyObject = m_objectsType.GetValue() == 0 ? TRUE : FALSE;
  const INT members = m_exceptions.GetSubBlockCount();
  for (INT i = 0; i < objects.GetCount(); ++i) {
    auto* object = static_cast<CVOKInfoBlock*>(objects.GetAt(i));
    if (object == nullptr) return ErrorFail();
    // Starts as TRUE when every exception must apply and is cleared by the first that does not;
    // otherwise starts as FALSE and is set by the first that applies.
    BOOL caught = everyException;
    for (INT m = 0; m < members; ++m) {
      auto* exception = DYNAMIC_DOWNCAST(CVOKException, m_exceptions.GetSubBlockAt(m));
      if (exception == nullptr) return ErrorFail();
      if (!m_exceptions.IsMemberActive(exception)) continue;
      BOOL letsThrough = TRUE;
      if (!VOKEvaluateGated(*exception, object, letsThrough)) return ErrorFailFrom(exception);
      // Turns the sense round: an exception applies when it does not let the object through.
      const BOOL applies = letsThrough ? FALSE : TRUE;
      if (everyException && !applies) {
        caught = FALSE;
        break;
      }
      if (!everyException && applies) {
        caught = TRUE;
        break;
      }
    }
    if (anyObject && caught) {
      result = FALSE;
      return TRUE;
    }
    // One object that is not caught settles the every-object mode, and result is still TRUE from
    // the start.
    if (!anyObject && !caught) return TRUE;
  }
  // In any-object mode nothing was caught, so the answer is let through; in every-object mode all
  // were caught, so it is FALSE.
  result = anyObject ? TRUE : FALSE;
  return TRUE;
}
