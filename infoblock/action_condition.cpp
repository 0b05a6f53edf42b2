/*
 * Implements conditions that answer yes or no about an object, the blocks that group them with
 * their exceptions, and one concrete condition that compares unique keys. EvaluateObject goes
 * through EvaluateGated, which settles the disabled and null cases before it calls Evaluate, where
 * a concrete condition puts its test. Throughout, the return value says whether the evaluation
 * worked, and the answer itself travels in an out parameter, so a caller must not take a failure
 * for a "no".
 */
#include "infoblock/action_condition.h"

#include "infoblock/lookup.h"
#include "infoblock/names.h"

// --- CVOKCondition ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKCondition, CVOKInfoBlock)

CVOKCondition::CVOKCondition(DWORD classId) : CVOKInfoBlock(classId), m_inputInfo(new CVOKInputInfo) {
  AddDataItem(&m_sectionIndex, CVOKString(u"SectionIndex"), 0);
  // A condition is identified by its class: the unique key is the block's
  // own class ID member.
  SetUniqueKeyDataItem(const_cast<mDWORDID*>(&GetClassIDValue()), 0);
  AddDataItem(&m_intensive, CVOKString(u"Intensive"), 0);
  AddDataItem(&m_ignoreSubBlockActions, CVOKString(u"IgnoreSubBlockActions"), 0);
  SetEnabledDataItem(&m_enabled, 1);
}

// Frees the input information that the constructor allocated.
CVOKCondition::~CVOKCondition() { delete m_inputInfo; }

// The base has no test of its own, so it fails instead of answering and leaves the result
// unwritten.
BOOL CVOKCondition::Evaluate(CVOKObject* /*object*/, BOOL& /*result*/) { return ErrorFail(); }

// Succeeds with fixed answers and does not go through Evaluate; either pointer may be null.
BOOL CVOKCondition::EvaluateValue(CVOKObject* /*object*/, BOOL* result, BOOL* flag) {
  if (result != nullptr) *result = FALSE;
  if (flag != nullptr) *flag = TRUE;
  return TRUE;
}

DWORD CVOKCondition::GetTextResourceID(DWORD textKind) const {
  constexpr DWORD kSectionTextKind = 17;
  constexpr DWORD kSectionText = 15000542;
  // A section index of 0 falls through to the base class, as does any other text kind.
  if (textKind == kSectionTextKind && m_sectionIndex.GetValue() > 0) return kSectionText;
  return CVOKInfoBlock::GetTextResourceID(textKind);
}

// The enabled check comes first: a disabled condition answers FALSE successfully even for a null
// object, whereas an enabled one fails on null.
BOOL CVOKCondition::EvaluateGated(CVOKObject* object, BOOL& result) {
  if (!IsEnabled()) {
    result = FALSE;
    return TRUE;
  }
  if (object == nullptr) return ErrorFail();
  return Evaluate(object, result);
}

BOOL CVOKCondition::EvaluateObject(CVOKObject* object, BOOL* answer) {
  BOOL result = FALSE;
  const BOOL ok = EvaluateGated(object, result);
  // After a failure the caller gets FALSE, even if Evaluate had already set the result to TRUE.
  if (answer != nullptr) *answer = ok ? result : FALSE;
  return ok;
}

BOOL CVOKCondition::IsInException() const {
  // Looks at the direct parent only; a condition without a parent gives FALSE.
  return GetParent() != nullptr && GetParent()->IsKindOf(RUNTIME_CLASS(CVOKException)) ? TRUE : FALSE;
}

BOOL CVOKCondition::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (VOKIsSameName(name, u"ConditionObject")) {
    // The name counts as found even while no object is set, so a TRUE return can come with a null
    // pointer.
    out = m_currentObject;
    return TRUE;
  }
  return CVOKInfoBlock::GetNamedObject(name, out);
}

CVOKObject* CVOKCondition::GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) {
  if (step == nullptr || m_currentObject == nullptr) return nullptr;
  // Without a lookup the step is matched with the exact-class option off.
  return step->Matches(m_currentObject, lookup != nullptr ? lookup->GetExactClass() : FALSE) ? m_currentObject
                                                                                             : nullptr;
}

// --- Lists and sets --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKArrayCondition, CVOKInfoBlock)

CVOKArrayCondition::CVOKArrayCondition() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_type, CVOKString(u"Type"), 1);
  SetSubBlockClass(RUNTIME_CLASS(CVOKCondition), 1);
}

IMPLEMENT_DYNCREATE(CVOKException, CVOKInfoBlock)

CVOKException::CVOKException(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_sectionIndex, CVOKString(u"SectionIndex"), 0);
}

void CVOKException::AttachCondition(CVOKCondition* condition) {
  m_condition = condition;
  // A null condition only clears the stored pointer; there are no items to adopt.
  if (condition != nullptr) AdoptDataItemsOf(condition);
}

IMPLEMENT_DYNCREATE(CVOKArrayException, CVOKInfoBlock)

CVOKArrayException::CVOKArrayException(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), 1);
}

IMPLEMENT_DYNCREATE(CVOKConditionsAndExceptions, CVOKInfoBlock)

CVOKConditionsAndExceptions::CVOKConditionsAndExceptions() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_enabled, CVOKString(u"Enabled"), 1);
  AddSubBlock(&m_conditions, 1);
  AddSubBlock(&m_exceptions, 1);
}

CVOKConditionsAndExceptions::~CVOKConditionsAndExceptions() {
  // The lists are members: take them out of the table before they go.
  RemoveSubBlock(&m_exceptions);
  RemoveSubBlock(&m_conditions);
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockUniqueKeysMatch, CVOKCondition)

CZCVOKInfoBlockUniqueKeysMatch::CZCVOKInfoBlockUniqueKeysMatch() : CVOKCondition(kClassID) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CVOKInfoBlock));
}

BOOL CZCVOKInfoBlockUniqueKeysMatch::Evaluate(CVOKObject* object, BOOL& result) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  // The downcast gives null for an object of another class, so a wrong type, a missing source and
  // a missing destination all fail alike.
  if (pair == nullptr || pair->GetSource() == nullptr || pair->GetDestination() == nullptr) return ErrorFail();
  const CVOKObject* sourceKey = pair->GetSource()->GetUniqueKey();
  const CVOKObject* destinationKey = pair->GetDestination()->GetUniqueKey();
  // A block without a unique key is a failure, not a mismatch, so two blocks without keys never
  // count as equal.
  if (sourceKey == nullptr || destinationKey == nullptr) return ErrorFail();
  // The result is written only on this path; the failing returns above leave the caller's value as
  // it was.
  result = AreObjectsEqual(sourceKey, destinationKey);
  return TRUE;
}
