// The condition and exception bases of the rule engine, the lists and sets that
// group them, the input description of conditions and actions, and the
// source-and-destination pair some take as input. EvaluateObject checks the
// object against the input declaration and the condition's gate before Evaluate
// sees it, and the objects held for an evaluation are let go however it ends.
// An exception answers the negation of its condition.
#include "infoblock/rules/action_condition.h"

#include "infoblock/block/block_display.h"

#include <utility>

#include "core/containers/array_ptr.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/names.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/block_rules.h"

namespace {

// Empties the object holders of a condition however its evaluation ends.
class CConditionObjectsScope {
 public:
  // The references bind to the condition's own pointer members, so the scope must not outlive the
  // condition. Clearing on entry as well means that a lookup cannot start from an object left by
  // earlier use.
  CConditionObjectsScope(CVOKInfoBlock*& current, CVOKInfoBlock*& caller) : m_current(current), m_caller(caller) {
    m_current = nullptr;
    m_caller = nullptr;
  }
  ~CConditionObjectsScope() {
    m_current = nullptr;
    m_caller = nullptr;
  }
  // A copy would clear the same two holders when it went, while the first scope still needed them.
  CConditionObjectsScope(const CConditionObjectsScope&) = delete;
  CConditionObjectsScope& operator=(const CConditionObjectsScope&) = delete;

 private:
  CVOKInfoBlock*& m_current;
  CVOKInfoBlock*& m_caller;
};

}  // namespace

// --- CVOKCondition ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKCondition, CVOKInfoBlock)

CVOKCondition::CVOKCondition(DWORD classId) : CVOKInfoBlock(classId), m_inputInfo(new CVOKInputInfo) {
  AddDataItem(&m_sectionIndex, CVOKString(u"SectionIndex"), kItemNotSaved);
  // A condition is identified by its class: the unique key is the block's
  // own class ID member.
  SetUniqueKeyDataItem(const_cast<mDWORDID*>(&GetClassIDValue()), kItemNotSaved);
  // Of the items registered here, the redirect lookup and the enabled flag are the saved ones; the
  // section index, the key and the two option flags are not.
  AddDataItem(&m_intensive, CVOKString(u"Intensive"), kItemNotSaved);
  AddDataItem(&m_ignoreSubBlockActions, CVOKString(u"IgnoreSubBlockActions"), kItemNotSaved);
  AddDataItem(&m_lookupRedirect, CVOKString(u"LookupRedirect"), kItemSaved);
  SetEnabledDataItem(&m_enabled, kItemSaved);
}

CVOKCondition::~CVOKCondition() { delete m_inputInfo; }

// The base has nothing to test and fails, so a usable condition class must override this.
BOOL CVOKCondition::Evaluate(CVOKObject* /*object*/, BOOL& /*result*/) { return ErrorFail(); }

BOOL CVOKCondition::EvaluateValue(CVOKObject* /*object*/, BOOL* folded, BOOL* flag) {
  if (folded != nullptr) *folded = FALSE;
  if (flag != nullptr) *flag = TRUE;
  return TRUE;
}

BOOL CVOKCondition::EvaluateAssociated(CVOKObject* /*listOrObject*/) { return ErrorFail(); }

// A section index above 0 replaces the text of kind 17 alone. With an index of 0 or less, or for
// another kind, the base class chooses the text.
DWORD CVOKCondition::GetTextResourceID(DWORD textKind) const {
  constexpr DWORD kSectionTextKind = 17;
  constexpr DWORD kSectionText = 15000542;
  if (textKind == kSectionTextKind && m_sectionIndex.GetValue() > 0) return kSectionText;
  return CVOKInfoBlock::GetTextResourceID(textKind);
}

// The return value tells whether the evaluation worked, and the answer tells whether the condition
// holds. A failure before the gate leaves the caller's answer untouched; from the gate on it is
// FALSE until Evaluate has succeeded. A closed gate is a success with the answer FALSE.
BOOL CVOKCondition::EvaluateObject(CVOKObject* object, BOOL* answer) {
  BOOL ignored = FALSE;
  BOOL& result = answer != nullptr ? *answer : ignored;
  CConditionObjectsScope objects(m_currentObject, m_callerObject);
  CVOKInfoBlock* given = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  // The given object has to be current before the redirect is resolved, because GetNamedObject and
  // GetLookupObject of this condition answer from m_currentObject when the lookup asks them.
  m_currentObject = given;
  if (m_lookupRedirect.GetStepCount() > 0) {
    m_lookupRedirect.SetNoReadActions(m_ignoreSubBlockActions.GetValue());
    CVOKObject* found = VOKResolveLookupObject(this, &m_lookupRedirect, FALSE);
    // The lookup's own errors, if any, stay before the general failure.
    if (found == nullptr) {
      ErrorAdd(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK);
      return FALSE;
    }
    // After a redirect the given object is the caller and the found one is current. A found object
    // that is no info block leaves m_currentObject null but is still passed on to Evaluate.
    m_callerObject = given;
    m_currentObject = DYNAMIC_DOWNCAST(CVOKInfoBlock, found);
    object = found;
  }
  // Null is refused only after the redirect, so a call without an object can still succeed when
  // the lookup finds one.
  if (object == nullptr || m_inputInfo == nullptr) return ErrorFail();
  const CRuntimeClass* inputClass = m_inputInfo->GetInputClass();
  if (inputClass != nullptr && !object->IsKindOf(inputClass)) return ErrorFail();
  result = FALSE;
  if (!ConditionsCheckBeforeRun()) return TRUE;
  CVOKErrorScope scope(this);
  // Evaluate writes to a local, so a condition that sets its result and then fails does not change
  // the caller's answer.
  BOOL evaluated = FALSE;
  if (!Evaluate(object, evaluated)) return ErrorPropagate();
  result = evaluated;
  return TRUE;
}

BOOL CVOKCondition::EvaluateSourceAndDestination(CVOKInfoBlock* source, CVOKInfoBlock* destination, BOOL* answer) {
  // The pair lives on the stack for this one call. The scope inside EvaluateObject clears
  // m_currentObject before the pair goes, so the condition keeps no pointer to it there.
  CZIBVOKSourceAndDestination pair;
  pair.SetParentLink(this);
  pair.SetSource(source);
  pair.SetDestination(destination);
  return EvaluateObject(&pair, answer);
}

BOOL CVOKCondition::IsInException() const {
  return GetParent() != nullptr && GetParent()->IsKindOf(RUNTIME_CLASS(CVOKException)) ? TRUE : FALSE;
}

BOOL CVOKCondition::SetLookup(CVOKLookup lookup) {
  m_lookupRedirect.Assign(lookup);
  return TRUE;
}

BOOL CVOKCondition::GetNamedObject(const CString& name, CVOKObject*& out) {
  // The name gives the object after any redirect. Outside EvaluateObject it is still a known name,
  // answered with TRUE and a null object.
  if (VOKIsSameName(name, u"ConditionObject")) {
    out = m_currentObject;
    return TRUE;
  }
  return CVOKInfoBlock::GetNamedObject(name, out);
}

CVOKObject* CVOKCondition::GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) {
  // The current object is the one candidate for a step, so outside EvaluateObject a step finds
  // nothing here.
  if (step == nullptr || m_currentObject == nullptr) return nullptr;
  return step->Matches(m_currentObject, lookup != nullptr ? lookup->GetExactClass() : FALSE) ? m_currentObject
                                                                                             : nullptr;
}

// --- Lists and sets --------------------------------------------------------------------

namespace {

// What a member's test answers besides TRUE (counted) and FALSE (failed).
constexpr BOOL kWalkPassOver = 2;

// The walk of a list's members: at the first member whose test gives
// stopAt, the answer is stopAt; past the last member it is endAnswer (an
// empty list answers TRUE); with kNoStop every member is tested. A test
// that fails ends the walk with its failure; one that answers kWalkPassOver
// leaves its member out.
constexpr INT kNoStop = -1;

// For example, three members with stopAt FALSE and endAnswer TRUE: the tests TRUE, passed over,
// FALSE end at the third member with FALSE, while TRUE, passed over, TRUE run to the end and give
// TRUE. Members passed over still belong to count, so a list made up of them takes endAnswer and
// not the TRUE of an empty list.
template <class Test>
BOOL WalkMembers(INT count, INT stopAt, BOOL endAnswer, BOOL* answer, Test test) {
  BOOL ignored = FALSE;
  BOOL& result = answer != nullptr ? *answer : ignored;
  // A test can fail only when count is above 0, so a failed walk leaves FALSE as the answer.
  result = count == 0 ? TRUE : FALSE;
  for (INT i = 0; i < count; ++i) {
    BOOL holds = FALSE;
    const BOOL tested = test(i, holds);
    if (tested == FALSE) return FALSE;
    if (tested == kWalkPassOver) continue;
    // A test may set any nonzero value for true. It is brought to TRUE first, since a 2 compared
    // directly would never equal stopAt.
    if (stopAt != kNoStop && (holds ? TRUE : FALSE) == stopAt) {
      result = stopAt;
      return TRUE;
    }
  }
  if (count > 0) result = endAnswer;
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNCREATE(CVOKArrayCondition, CVOKInfoBlock)

CVOKArrayCondition::CVOKArrayCondition() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  SetSubBlockClass(RUNTIME_CLASS(CVOKCondition), 1);
}

BOOL CVOKArrayCondition::EvaluateConditions(CVOKObject* object, BOOL* answer, BOOL withIntensive) {
  // "Any" (0) holds when one condition holds, "all" (1) when each does; a
  // condition left out as intensive does not hold.
  const INT type = GetType();
  // With the members FALSE, TRUE, type 0 stops at the second with TRUE, and type 1 stops at the
  // first with FALSE. For another type each member is evaluated, and the answer is TRUE unless one
  // fails.
  const INT stopAt = type == 0 ? TRUE : type == 1 ? FALSE : kNoStop;
  return WalkMembers(GetSubBlockCount(), stopAt, type == 0 ? FALSE : TRUE, answer, [&](INT i, BOOL& holds) {
    auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, GetSubBlockAt(i));
    if (condition == nullptr) return ErrorFail();
    holds = FALSE;
    // Without withIntensive an "all" list that reaches an intensive condition ends there with
    // FALSE, and an "any" list goes on to the next member. The condition itself is not run in
    // either case.
    if (withIntensive || !condition->IsIntensive()) {
      if (!condition->EvaluateObject(object, &holds)) return ErrorFailFrom(condition);
    }
    return TRUE;
  });
}

IMPLEMENT_DYNCREATE(CVOKException, CVOKInfoBlock)

CVOKException::CVOKException(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_sectionIndex, CVOKString(u"SectionIndex"), kItemNotSaved);
}

CVOKException::~CVOKException() { ReleaseCondition(); }

// Takes back the table entries and exclusions that SetCondition made, the adopted sub-blocks first
// and the condition last. Clearing m_condition makes a second call do nothing, so the call in the
// destructor does no harm after an earlier release.
void CVOKException::ReleaseCondition() {
  if (m_condition == nullptr) return;
  for (CVOKInfoBlock* adopted : m_adoptedSubBlocks) {
    RemoveExcludedSubBlock(adopted);
    RemoveSubBlock(adopted);
  }
  m_adoptedSubBlocks.clear();
  RemoveExcludedSubBlock(m_condition);
  RemoveSubBlock(m_condition);
  m_condition = nullptr;
}

// The exception keeps a plain pointer, so the condition must stay alive until ReleaseCondition. A
// null argument is ignored and leaves the present condition in place.
void CVOKException::SetCondition(CVOKCondition* condition) {
  if (condition == nullptr) return;
  m_condition = condition;
  if (CZZVOKInfoBlockDataItemInfo* enabled = condition->FindDataItem(u"Enabled")) {
    // The exception is given the condition's own value object and not a copy, so both read one
    // enabled flag and cannot disagree about it.
    if (auto* value = DYNAMIC_DOWNCAST(mBOOL, enabled->GetValueObject())) SetEnabledDataItem(value, kItemSaved);
  }
  AddSubBlock(condition, 0, u"ExceptionCondition");
  AddExcludedSubBlock(condition);
  AdoptDataItemsOf(condition);
  // Without these a saved exception would lose its condition's selection
  // (its listed objects), and a read one would fail on an empty list.
  for (INT i = 0; i < condition->GetSubBlockCountDirect(); ++i) {
    const CZZVOKInfoBlockSubBlockInfo* record = condition->GetSubBlockInfo(i);
    CVOKInfoBlock* child = record != nullptr ? record->GetBlock() : nullptr;
    // Passed over are empty records, children that the condition does not save with itself,
    // children held through a member lookup, and children already in the exception's table, which
    // must not be entered twice.
    if (child == nullptr || !record->IsSavedWithParent() || record->GetMemberLookup().GetPtr() != nullptr ||
        IsSubBlock(child)) {
      continue;
    }
    AddSubBlock(child, 1, child->GetName().GetCString());
    // The table is asked whether it took the child. Only a child that was really entered is
    // remembered, so ReleaseCondition removes no more than was added here.
    if (!IsSubBlock(child)) continue;
    // Walks still see the selection only through the condition, as before.
    AddExcludedSubBlock(child);
    m_adoptedSubBlocks.push_back(child);
  }
}

BOOL CVOKException::Evaluate(CVOKObject* object, BOOL& result) {
  if (m_condition == nullptr) return ErrorFail();
  BOOL holds = FALSE;
  if (!m_condition->EvaluateObject(object, &holds)) return ErrorFailFrom(m_condition);
  // A condition that holds keeps the object out, so TRUE becomes FALSE. A condition with a closed
  // gate answers FALSE in EvaluateObject, which turns into TRUE here: the object is let through.
  result = holds ? FALSE : TRUE;
  return TRUE;
}

BOOL CVOKException::EvaluateValue(CVOKObject* object, BOOL* folded, BOOL* flag) {
  if (m_condition == nullptr) return ErrorFail();
  // Unlike in Evaluate, the condition's two answers are passed on as they are, without negation.
  if (!m_condition->EvaluateValue(object, folded, flag)) return ErrorFailFrom(m_condition);
  return TRUE;
}

BOOL CVOKException::SetLookup(CVOKLookup lookup) {
  if (m_condition == nullptr) return ErrorFail();
  return m_condition->SetLookup(std::move(lookup));
}

BOOL CVOKException::IsEnabled() const {
  if (m_condition == nullptr) return CVOKInfoBlock::IsEnabled();
  // The gate of every block ends in IsEnabled, so by asking the condition's whole gate the
  // exception is also closed by the condition's own set, and not just by the shared flag.
  return m_condition->ConditionsCheckBeforeRun();
}

DWORD CVOKException::GetTextResourceID(DWORD textKind) const {
  constexpr DWORD kSectionTextKind = 17;
  constexpr DWORD kSectionText = 15000543;
  // The exception's own section text comes first; only then is the condition asked, which may
  // answer with the text for its own section index.
  if (textKind == kSectionTextKind && m_sectionIndex.GetValue() > 0) return kSectionText;
  if (m_condition != nullptr) return m_condition->GetTextResourceID(textKind);
  return CVOKInfoBlock::GetTextResourceID(textKind);
}

IMPLEMENT_DYNCREATE(CVOKArrayException, CVOKInfoBlock)

CVOKArrayException::CVOKArrayException(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  SetSubBlockClass(RUNTIME_CLASS(CVOKException), 1);
}

CVOKArrayException::~CVOKArrayException() = default;

// Switching a member off is kept in this list alone and leaves the member's enabled value as it
// is. The map is keyed by the member's address and made at the first switch-off, so a list without
// a map has every member on.
void CVOKArrayException::SetMemberActive(const CVOKInfoBlock* member, BOOL active) {
  if (member == nullptr) return;
  CVOKPtrVoid key(const_cast<CVOKInfoBlock*>(member));
  if (active) {
    if (m_switchedOff) m_switchedOff->RemoveKey(key);
    return;
  }
  if (!m_switchedOff) m_switchedOff = std::make_unique<CVOKMapPtrToPtr>();
  m_switchedOff->SetAt(key, key);
}

BOOL CVOKArrayException::IsMemberSwitchedOn(const CVOKInfoBlock* member) const {
  if (!m_switchedOff || member == nullptr) return TRUE;
  void* value = nullptr;
  // Only the presence of the key counts; the value found is not used.
  return m_switchedOff->Lookup(CVOKPtrVoid(const_cast<CVOKInfoBlock*>(member)), value) ? FALSE : TRUE;
}

BOOL CVOKArrayException::IsMemberActive(CVOKInfoBlock* member) const {
  // Two switches must agree: the one of this list and the member's own gate. The list's switch is
  // asked first because it is a plain map search, while the gate may evaluate a whole condition
  // set.
  if (member == nullptr || !IsMemberSwitchedOn(member)) return FALSE;
  return member->ConditionsCheckBeforeRun();
}

BOOL CVOKArrayException::EvaluateExceptions(CVOKObject* object, BOOL* answer, BOOL withIntensive) {
  // "Any" (0) lets the object through when no exception stops it, that is
  // when each lets it through; "all" (1) when one does. An exception switched
  // off is passed over; one left out as intensive lets it through.
  const INT type = GetType();
  // The mirror of the condition list, since here TRUE means that the object passes. Where the
  // first exception lets it through and the second stops it, type 0 ends at the second with FALSE
  // and type 1 at the first with TRUE. Another type tests each active member and gives FALSE for a
  // list that is not empty.
  const INT stopAt = type == 0 ? FALSE : type == 1 ? TRUE : kNoStop;
  return WalkMembers(GetSubBlockCount(), stopAt, type == 0 ? TRUE : FALSE, answer, [&](INT i, BOOL& letsThrough) {
    auto* exception = DYNAMIC_DOWNCAST(CVOKException, GetSubBlockAt(i));
    if (exception == nullptr) return ErrorFail();
    // This comes before the check for a condition, so an inactive exception without one is passed
    // over instead of failing the walk.
    if (!IsMemberActive(exception)) return kWalkPassOver;
    CVOKCondition* condition = exception->GetCondition();
    if (condition == nullptr) return ErrorFail();
    letsThrough = TRUE;
    if (withIntensive || !condition->IsIntensive()) {
      // The call ends in CVOKException::Evaluate, which negates, so the value is already in the
      // sense of "lets through". A null object fails the walk here.
      if (!VOKEvaluateGated(*exception, object, letsThrough)) return ErrorFailFrom(exception);
    }
    return TRUE;
  });
}

IMPLEMENT_DYNCREATE(CVOKConditionsAndExceptions, CVOKInfoBlock)

CVOKConditionsAndExceptions::CVOKConditionsAndExceptions() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_enabled, CVOKString(u"Enabled"), kItemSaved);
  AddSubBlock(&m_conditions, 1);
  AddSubBlock(&m_exceptions, 1);
}

CVOKConditionsAndExceptions::~CVOKConditionsAndExceptions() {
  // The lists are members: take them out of the table before they go.
  RemoveSubBlock(&m_exceptions);
  RemoveSubBlock(&m_conditions);
}

// The exceptions are asked only when the conditions hold, and their answer is then the answer of
// the set. Two empty lists each answer TRUE, so an empty set lets every object through. After a
// failure in either list the answer is FALSE.
BOOL CVOKConditionsAndExceptions::EvaluateSet(CVOKObject* object, BOOL* answer, BOOL withIntensive) {
  BOOL ignored = FALSE;
  BOOL& result = answer != nullptr ? *answer : ignored;
  result = FALSE;
  BOOL conditionsHold = FALSE;
  if (!m_conditions.EvaluateConditions(object, &conditionsHold, withIntensive)) return ErrorFailFrom(&m_conditions);
  if (!conditionsHold) return TRUE;
  if (!m_exceptions.EvaluateExceptions(object, &result, withIntensive)) return ErrorFailFrom(&m_exceptions);
  return TRUE;
}

// --- The evaluations every block offers ---------------------------------------------------

// The gate of any block: TRUE when the block's own conditions-and-exceptions
// set (if any) holds for the block and the block is enabled. A failing set
// closes the gate (its errors stay recorded on the set). Defined with the
// condition sets (infoblock/rules/action_condition.cpp).
BOOL CVOKInfoBlock::ConditionsCheckBeforeRun() {
  if (!m_conditionSet) return IsEnabled();
  auto* set = DYNAMIC_DOWNCAST(CVOKConditionsAndExceptions, m_conditionSet.get());
  if (set == nullptr) return ErrorFail();
  BOOL holds = FALSE;
  // The block itself is the object that the set judges, with intensive conditions included. The
  // caller cannot tell a failed evaluation from an answer of FALSE by the return value.
  if (!set->EvaluateSet(this, &holds, TRUE) || !holds) return FALSE;
  return IsEnabled();
}

BOOL VOKEvaluateGated(CVOKInfoBlock& block, CVOKObject* object, BOOL& result) {
  auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, &block);
  auto* exception = condition == nullptr ? DYNAMIC_DOWNCAST(CVOKException, &block) : nullptr;
  if (condition == nullptr && exception == nullptr) return block.ErrorFail();
  // The gate is checked before the object, so a closed gate answers FALSE with success even for a
  // null object.
  if (!block.ConditionsCheckBeforeRun()) {
    result = FALSE;
    return TRUE;
  }
  if (object == nullptr) return block.ErrorFail();
  // A condition is called directly here, without the redirect, the input class check and the
  // current object that EvaluateObject supplies. For an exception these still apply to its inner
  // condition, because CVOKException::Evaluate goes through EvaluateObject.
  return condition != nullptr ? condition->Evaluate(object, result) : exception->Evaluate(object, result);
}

BOOL VOKEvaluateCondition(CVOKInfoBlock& block, CVOKCondition* condition, CVOKObject* object, BOOL* answer) {
  if (condition == nullptr || object == nullptr) return block.ErrorFail();
  BOOL ignored = FALSE;
  BOOL& result = answer != nullptr ? *answer : ignored;
  // A condition that is switched off must not hold anything back, so a closed gate gives TRUE
  // here. EvaluateObject alone would answer FALSE for it, which is why the gate is asked
  // beforehand.
  if (!condition->ConditionsCheckBeforeRun()) {
    result = TRUE;
    return TRUE;
  }
  if (!condition->EvaluateObject(object, &result)) return block.ErrorFailFrom(condition);
  return TRUE;
}

BOOL VOKEvaluateConditionDirect(CVOKInfoBlock& block, CVOKInfoBlock* conditionOrException, CVOKObject* object,
                                BOOL* answer) {
  if (conditionOrException == nullptr || object == nullptr) return block.ErrorFail();
  BOOL ignored = FALSE;
  BOOL& result = answer != nullptr ? *answer : ignored;
  // VOKEvaluateGated would answer FALSE for a closed gate; this check turns that case into TRUE,
  // for conditions and exceptions alike.
  if (!conditionOrException->ConditionsCheckBeforeRun()) {
    result = TRUE;
    return TRUE;
  }
  if (!VOKEvaluateGated(*conditionOrException, object, result)) return block.ErrorFailFrom(conditionOrException);
  return TRUE;
}

BOOL VOKEvaluateConditionSourceAndDestination(CVOKInfoBlock& block, CVOKCondition* condition, CVOKInfoBlock* source,
                                              CVOKInfoBlock* destination, BOOL* answer) {
  // Both ends are required here; EvaluateSourceAndDestination itself puts them into the pair
  // unchecked.
  if (condition == nullptr || source == nullptr || destination == nullptr) return block.ErrorFail();
  BOOL ignored = FALSE;
  BOOL& result = answer != nullptr ? *answer : ignored;
  if (!condition->ConditionsCheckBeforeRun()) {
    result = TRUE;
    return TRUE;
  }
  if (!condition->EvaluateSourceAndDestination(source, destination, &result)) return block.ErrorFailFrom(condition);
  return TRUE;
}

namespace {

// The temporary condition of the class under the block's "TempConditions",
// made on first use, with the block as its parent; null when there is none.
CVOKCondition* TempCondition(CVOKInfoBlock* block, const CRuntimeClass* runtimeClass) {
  CVOKInfoBlock* temp = block->GetTempSubBlock(CVOKString(u"TempConditions"));
  if (temp == nullptr || runtimeClass == nullptr) return nullptr;
  // The condition is kept under "TempConditions" and found again by its class, so what a call
  // leaves set on it is still there at the next. Callers must not delete it.
  auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, temp->GetOrCreateSubBlockOfClass(runtimeClass, FALSE));
  if (condition != nullptr) condition->SetParentLink(block);
  return condition;
}

}  // namespace

BOOL VOKEvaluateTempCondition(CVOKInfoBlock& block, const CRuntimeClass* runtimeClass, CVOKObject* object,
                              BOOL* answer) {
  CVOKCondition* condition = TempCondition(&block, runtimeClass);
  // TempCondition gives a plain null without recording an error of its own, so the failure is
  // recorded on the block here.
  if (condition == nullptr) return block.ErrorFail();
  return VOKEvaluateCondition(block, condition, object, answer);
}

BOOL VOKEvaluateTempConditionSourceAndDestination(CVOKInfoBlock& block, const CRuntimeClass* runtimeClass,
                                                  CVOKInfoBlock* source, CVOKInfoBlock* destination, BOOL* answer) {
  CVOKCondition* condition = TempCondition(&block, runtimeClass);
  if (condition == nullptr) return block.ErrorFail();
  return VOKEvaluateConditionSourceAndDestination(block, condition, source, destination, answer);
}

BOOL VOKHasEnabledSubBlockOfDeclaredClass(CVOKInfoBlock& block) {
  if (block.GetSubBlockClass() == nullptr) return FALSE;
  const INT count = block.GetSubBlockCount();
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* sub = block.GetSubBlockAt(i);
    // The gate is asked last, as it may run a whole condition set. The first match ends the
    // search.
    if (sub != nullptr && block.IsOfSubBlockClass(sub) && sub->ConditionsCheckBeforeRun()) return TRUE;
  }
  return FALSE;
}

CVOKInfoBlock* VOKGetFirstEnabledSubBlock(CVOKInfoBlock& block) {
  const INT count = block.GetSubBlockCount();
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* sub = block.GetSubBlockAt(i);
    // The sub-block's class does not matter here, unlike in VOKHasEnabledSubBlockOfDeclaredClass.
    if (sub != nullptr && sub->ConditionsCheckBeforeRun()) return sub;
  }
  return nullptr;
}

// Appends to the array without clearing it. Each level is collected before the one below: for
// sub-blocks A, holding A1, and B, all of them configured and enabled, the order is A, B, A1. The
// second pass also goes into sub-blocks that were not collected themselves, so a configured block
// under a disabled one is still found.
void VOKCollectUserConfiguredEnabled(CVOKInfoBlock& block, CVOKArrayPtr& out, BOOL allLevels) {
  const INT count = block.GetSubBlockCount();
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* sub = block.GetSubBlockAt(i);
    if (sub != nullptr && sub->IsUserConfigured() && sub->ConditionsCheckBeforeRun()) out.AddPtr(sub);
  }
  if (!allLevels) return;
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* sub = block.GetSubBlockAt(i);
    // An associated list can be collected itself in the first pass, but its members are not
    // searched.
    if (sub != nullptr && !sub->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) {
      VOKCollectUserConfiguredEnabled(*sub, out, TRUE);
    }
  }
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockUniqueKeysMatch, CVOKCondition)

CZCVOKInfoBlockUniqueKeysMatch::CZCVOKInfoBlockUniqueKeysMatch() : CVOKCondition(kClassID) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CVOKInfoBlock));
}

BOOL CZCVOKInfoBlockUniqueKeysMatch::Evaluate(CVOKObject* object, BOOL& result) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  // The pair and both its ends are checked again because VOKEvaluateGated can reach Evaluate
  // without the input check of EvaluateObject.
  if (pair == nullptr || pair->GetSource() == nullptr || pair->GetDestination() == nullptr) return ErrorFail();
  const CVOKObject* sourceKey = pair->GetSource()->GetUniqueKey();
  const CVOKObject* destinationKey = pair->GetDestination()->GetUniqueKey();
  // A block without a key is a failure and not a mismatch, so two blocks without keys never count
  // as equal.
  if (sourceKey == nullptr || destinationKey == nullptr) return ErrorFail();
  result = AreObjectsEqual(sourceKey, destinationKey);
  return TRUE;
}

BOOL CVOKException::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  if (settings == nullptr) return ErrorFail();
  // The exception is displayed as a block of its own when it has no condition, has its own editor
  // window class, or the settings already name a window class or hold a window. Otherwise the
  // condition's display stands for it, and errors are taken over from there.
  if (m_condition == nullptr || GetEditorWindowClassID() != 0 || settings->GetWindowClassID() != 0 ||
      settings->GetWindowHolder().GetPtr() != nullptr) {
    return CVOKInfoBlock::Display(settings);
  }
  if (m_condition->Display(settings)) return TRUE;
  return ErrorFailFrom(m_condition);
}
