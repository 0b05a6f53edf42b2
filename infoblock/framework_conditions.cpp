/*
 * Builds the framework's conditions and the lists that hold conditions or exceptions, and
 * evaluates the tests that can be read straight from a block or a number. Constructors register
 * the data items and the input class, and CompareAmount judges a number against the limit that the
 * amount conditions share. Where Evaluate is defined here, its return value says whether the test
 * could be made and the result parameter carries the answer, so the return has to be checked
 * first.
 */
#include "infoblock/framework_conditions.h"

#include "infoblock/input.h"

namespace {

// Gives the condition CVOKInfoBlock as its input class. It is called from constructor bodies, when
// the CVOKCondition base is already built.
void DeclareInfoBlockInput(CVOKCondition& condition) {
  CVOKInputInfo::SetInputInfoClass(condition.GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

}  // namespace

// --- Lists ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKConditions, CVOKInfoBlock)

CZIBVOKConditions::CZIBVOKConditions(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClassMode1(RUNTIME_CLASS(CVOKCondition));
}

IMPLEMENT_DYNCREATE(CZIBVOKExceptions, CVOKInfoBlock)

CZIBVOKExceptions::CZIBVOKExceptions(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClassMode1(RUNTIME_CLASS(CVOKException));
}

// --- Amounts ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKTypeStrings, CVOKCondition)

CZCVOKTypeStrings::CZCVOKTypeStrings(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_wordList, CVOKString(u"WordList"), kItemSaved);
  AddDataItem(&m_matchType, CVOKString(u"MatchType"), kItemSaved);
}

// Only the word list decides: a match type set with an empty list still counts as unconfigured.
BOOL CZCVOKTypeStrings::IsConfigured() const { return m_wordList.GetCount() > 0 ? TRUE : FALSE; }

IMPLEMENT_DYNCREATE(CZCVOKTypeAmount, CVOKCondition)

CZCVOKTypeAmount::CZCVOKTypeAmount(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_moreThan, CVOKString(u"MoreThan"), kItemSaved);
  AddDataItem(&m_lessThan, CVOKString(u"LessThan"), kItemSaved);
  AddDataItem(&m_limitType, CVOKString(u"LimitType"), kItemSaved);
  AddDataItem(&m_equals, CVOKString(u"Equals"), kItemSaved);
}

// Reads only the bound that the limit type selects. Both inequalities are strict and unsigned:
// with MoreThan 1, a value of 1 gives FALSE and 2 gives TRUE, while LessThan 0 can never be met. A
// limit type outside the three cases gives FALSE.
BOOL CZCVOKTypeAmount::CompareAmount(DWORD value) {
  switch (m_limitType.GetValue()) {
    case kMoreThan: return value > m_moreThan.GetValue() ? TRUE : FALSE;
    case kLessThan: return value < m_lessThan.GetValue() ? TRUE : FALSE;
    case kEquals: return value == m_equals.GetValue() ? TRUE : FALSE;
    default: return FALSE;
  }
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksTotal, CZCVOKTypeAmount)

CZCVOKInfoBlockSubBlocksTotal::CZCVOKInfoBlockSubBlocksTotal(DWORD classId) : CZCVOKTypeAmount(classId) {
  // Not saved, so a stored condition does not carry this choice; the derived classes below set it
  // in their constructors.
  AddDataItem(&m_dynamicSubBlocksOnly, CVOKString(u"DynamicSubBlocksOnly"), kItemNotSaved);
  SetIgnoreSubBlockActions(TRUE);
  DeclareInfoBlockInput(*this);
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksTotalDynamic, CZCVOKInfoBlockSubBlocksTotal)

CZCVOKInfoBlockSubBlocksTotalDynamic::CZCVOKInfoBlockSubBlocksTotalDynamic() : CZCVOKInfoBlockSubBlocksTotal(kClassID) {
  SetDynamicSubBlocksOnly(TRUE);
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne, CZCVOKInfoBlockSubBlocksTotal)

CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne::CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne()
    : CZCVOKInfoBlockSubBlocksTotal(kClassID) {
  SetDynamicSubBlocksOnly(TRUE);
  // With this limit CompareAmount turns down a count of 1 and accepts 2.
  SetLimitType(kMoreThan);
  SetMoreThan(1);
}

// --- Conditions on one info block ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockEnabled, CVOKCondition)

CZCVOKInfoBlockEnabled::CZCVOKInfoBlockEnabled() : CVOKCondition(kClassID) { DeclareInfoBlockInput(*this); }

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockIsNotNew, CVOKCondition)

CZCVOKInfoBlockIsNotNew::CZCVOKInfoBlockIsNotNew() : CVOKCondition(kClassID) { DeclareInfoBlockInput(*this); }

// A null object fails without an error record and leaves result untouched. An object that is no
// info block counts as not new, because only a transient block gives FALSE.
BOOL CZCVOKInfoBlockIsNotNew::Evaluate(CVOKObject* object, BOOL& result) {
  if (object == nullptr) return FALSE;
  const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  result = block != nullptr && block->IsTransient() ? FALSE : TRUE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockInterfaceIsOpen, CVOKCondition)

CZCVOKInfoBlockInterfaceIsOpen::CZCVOKInfoBlockInterfaceIsOpen(DWORD classId) : CVOKCondition(classId) {
  DeclareInfoBlockInput(*this);
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockConfigFileIsExternal, CVOKCondition)

CZCVOKInfoBlockConfigFileIsExternal::CZCVOKInfoBlockConfigFileIsExternal(DWORD classId) : CVOKCondition(classId) {
  DeclareInfoBlockInput(*this);
}

BOOL CZCVOKInfoBlockConfigFileIsExternal::Evaluate(CVOKObject* object, BOOL& result) {
  // Set before the checks, so a failed evaluation still leaves a defined answer.
  result = FALSE;
  auto* block = object != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, object) : nullptr;
  if (block == nullptr) return ErrorFail();
  result = block->HasExternalConfigFile();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockInputInfoClass, CVOKCondition)

CZCVOKInfoBlockInputInfoClass::CZCVOKInfoBlockInputInfoClass(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_classes, CVOKString(u"Classes"), kItemNotSaved);
  DeclareInfoBlockInput(*this);
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockInputInfoClassProcessItem, CVOKCondition)

CZCVOKInfoBlockInputInfoClassProcessItem::CZCVOKInfoBlockInputInfoClassProcessItem(DWORD classId)
    : CZCVOKInfoBlockInputInfoClass(classId) {}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockIsKindOf, CVOKCondition)

CZCVOKInfoBlockIsKindOf::CZCVOKInfoBlockIsKindOf(CVOKPtrTypedRuntimeClass runtimeClass) : CVOKCondition(kClassID) {
  AddDataItem(&m_classes, CVOKString(u"Classes"), kItemSaved);
  AddDataItem(&m_classIds, CVOKString(u"ClassIDs"), kItemSaved);
  // A null class is allowed and leaves the list empty, so the condition can be made first and
  // given its classes later.
  if (runtimeClass.GetTyped() != nullptr) m_classes.Add(CVOKPtrRuntimeClass(runtimeClass));
  DeclareInfoBlockInput(*this);
}

IMPLEMENT_DYNCREATE(CZCVOKUserConfiguredConditionsOrExceptionsEnabled, CVOKCondition)

CZCVOKUserConfiguredConditionsOrExceptionsEnabled::CZCVOKUserConfiguredConditionsOrExceptionsEnabled()
    : CVOKCondition(kClassID) {
  DeclareInfoBlockInput(*this);
}
