// The framework's general conditions on info blocks (word lists, amounts,
// counts of sub-blocks and the like) and the two lists that hold conditions and
// exceptions. Each constructor declares the condition's data items in the order
// they are written to a configuration, which is their stored order, and its
// input.
#include "infoblock/rules/framework_conditions.h"

#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/rules/input.h"
#include "infoblock/block/subblock_lists.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// Records CVOKInfoBlock as the class the condition works on. The record only describes the input
// and does not check it: the Evaluate methods of the conditions that call this still cast the
// object themselves and must go on doing so.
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

// Only the word list counts; a match type set without words leaves the condition unconfigured.
BOOL CZCVOKTypeStrings::IsConfigured() const { return m_wordList.GetCount() > 0 ? TRUE : FALSE; }

IMPLEMENT_DYNCREATE(CZCVOKTypeAmount, CVOKCondition)

CZCVOKTypeAmount::CZCVOKTypeAmount(DWORD classId) : CVOKCondition(classId) {
  // "LimitType" is declared third although its member comes first in the class. The stored order
  // follows these calls, so lining them up with the members would change the configuration layout.
  AddDataItem(&m_moreThan, CVOKString(u"MoreThan"), kItemSaved);
  AddDataItem(&m_lessThan, CVOKString(u"LessThan"), kItemSaved);
  AddDataItem(&m_limitType, CVOKString(u"LimitType"), kItemSaved);
  AddDataItem(&m_equals, CVOKString(u"Equals"), kItemSaved);
}

// Reads only the limit that the type selects; the others keep their values unused. Both bounds are
// strict: with the initial limits of 1, "more than" fails for 1 and holds from 2 on, while "less
// than" holds for 0 alone.
BOOL CZCVOKTypeAmount::MatchValue(DWORD value) {
  switch (m_limitType.GetValue()) {
    case kMoreThan: return value > m_moreThan.GetValue() ? TRUE : FALSE;
    case kLessThan: return value < m_lessThan.GetValue() ? TRUE : FALSE;
    case kEquals: return value == m_equals.GetValue() ? TRUE : FALSE;
    default: return FALSE;
  }
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksTotal, CZCVOKTypeAmount)

CZCVOKInfoBlockSubBlocksTotal::CZCVOKInfoBlockSubBlocksTotal(DWORD classId) : CZCVOKTypeAmount(classId) {
  // Comes after the four amount items, because the base constructor has already added those. The
  // flag is not saved, so the derived classes below set it in their constructors.
  AddDataItem(&m_dynamicSubBlocksOnly, CVOKString(u"DynamicSubBlocksOnly"), kItemNotSaved);
  SetIgnoreSubBlockActions(TRUE);
  DeclareInfoBlockInput(*this);
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksTotalDynamic, CZCVOKInfoBlockSubBlocksTotal)

CZCVOKInfoBlockSubBlocksTotalDynamic::CZCVOKInfoBlockSubBlocksTotalDynamic() : CZCVOKInfoBlockSubBlocksTotal(kClassID) {
  // The kClassID passed to the base is this class's own 14000136, which hides the inherited
  // 14000058.
  SetDynamicSubBlocksOnly(TRUE);
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne, CZCVOKInfoBlockSubBlocksTotal)

CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne::CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne()
    : CZCVOKInfoBlockSubBlocksTotal(kClassID) {
  SetDynamicSubBlocksOnly(TRUE);
  // With this type and limit, one counted sub-block gives 1 > 1, which is FALSE, and two give 2 >
  // 1, which is TRUE.
  SetLimitType(kMoreThan);
  SetMoreThan(1);
}

// --- Conditions on one info block ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockEnabled, CVOKCondition)

CZCVOKInfoBlockEnabled::CZCVOKInfoBlockEnabled() : CVOKCondition(kClassID) { DeclareInfoBlockInput(*this); }

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockIsNotNew, CVOKCondition)

CZCVOKInfoBlockIsNotNew::CZCVOKInfoBlockIsNotNew() : CVOKCondition(kClassID) { DeclareInfoBlockInput(*this); }

BOOL CZCVOKInfoBlockIsNotNew::Evaluate(CVOKObject* object, BOOL& result) {
  // Returns without ErrorFail, unlike the failure paths of the other conditions here, so this
  // method records no error of its own.
  if (object == nullptr) return FALSE;
  const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  // The conditional applies to the whole && test: only a transient info block gives FALSE. An
  // object that is no info block counts as not new and gives TRUE.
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
  // Cleared before the checks, so a failing call also leaves FALSE behind.
  result = FALSE;
  auto* block = object != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, object) : nullptr;
  if (block == nullptr) return ErrorFail();
  result = VOKHasExternalConfigFile(*block);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockInputInfoClass, CVOKCondition)

CZCVOKInfoBlockInputInfoClass::CZCVOKInfoBlockInputInfoClass(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_classes, CVOKString(u"Classes"), kItemNotSaved);
  DeclareInfoBlockInput(*this);
}

// The C++ base constructor adds "Classes" and declares the input. Naming that base here as well
// would make IsKindOf and DYNAMIC_DOWNCAST accept this class as the input-class condition.
IMPLEMENT_DYNCREATE(CZCVOKInfoBlockInputInfoClassProcessItem, CVOKCondition)

CZCVOKInfoBlockInputInfoClassProcessItem::CZCVOKInfoBlockInputInfoClassProcessItem(DWORD classId)
    : CZCVOKInfoBlockInputInfoClass(classId) {}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockIsKindOf, CVOKCondition)

CZCVOKInfoBlockIsKindOf::CZCVOKInfoBlockIsKindOf(CVOKPtrTypedRuntimeClass runtimeClass) : CVOKCondition(kClassID) {
  AddDataItem(&m_classes, CVOKString(u"Classes"), kItemSaved);
  AddDataItem(&m_classIds, CVOKString(u"ClassIDs"), kItemSaved);
  // An empty holder, the default, adds nothing; Evaluate then fails until one of the two lists is
  // filled.
  if (runtimeClass.GetTyped() != nullptr) m_classes.Add(CVOKPtrRuntimeClass(runtimeClass));
  DeclareInfoBlockInput(*this);
}

IMPLEMENT_DYNCREATE(CZCVOKUserConfiguredConditionsOrExceptionsEnabled, CVOKCondition)

CZCVOKUserConfiguredConditionsOrExceptionsEnabled::CZCVOKUserConfiguredConditionsOrExceptionsEnabled()
    : CVOKCondition(kClassID) {
  DeclareInfoBlockInput(*this);
}

// --- Tests of one info block -----------------------------------------------------------------

BOOL CZCVOKInfoBlockSubBlocksTotal::Evaluate(CVOKObject* object, BOOL& result) {
  const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  const INT count = GetDynamicSubBlocksOnly() ? block->GetSubBlocksTotal(TRUE) : block->GetSubBlockCount();
  // A negative count becomes 0 first. Cast directly, -1 would turn into 4294967295 and pass nearly
  // every "more than" limit.
  result = MatchValue(static_cast<DWORD>(count < 0 ? 0 : count));
  return TRUE;
}

BOOL CZCVOKInfoBlockEnabled::Evaluate(CVOKObject* object, BOOL& result) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  // A block without the item is an error, not a FALSE answer; the gate is asked only once the item
  // is known to exist.
  if (block == nullptr || !block->HasDataItem(u"Enabled")) return ErrorFail();
  result = block->ConditionsCheckBeforeRun();
  return TRUE;
}

BOOL CZCVOKInfoBlockInterfaceIsOpen::Evaluate(CVOKObject* object, BOOL& result) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr || !block->HasDataItem(u"Interface")) return ErrorFail();
  // An item that exists but is null or empty is a valid FALSE, while a missing item has already
  // failed above.
  result = block->IsDataItemNullOrEmpty(u"Interface") ? FALSE : TRUE;
  return TRUE;
}

// Finds the input declaration of the rule passed in and leaves the comparison to MatchInputClass.
// An object of none of the three kinds leaves the pointer null, which fails there.
BOOL CZCVOKInfoBlockInputInfoClass::Evaluate(CVOKObject* object, BOOL& result) {
  const CVOKInputInfo* input = nullptr;
  if (const auto* action = DYNAMIC_DOWNCAST(CVOKAction, object)) {
    input = action->GetInputInfo();
  } else if (const auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, object)) {
    input = condition->GetInputInfo();
  } else if (const auto* exception = DYNAMIC_DOWNCAST(CVOKException, object)) {
    if (exception->GetCondition() == nullptr) return ErrorFail();
    input = exception->GetCondition()->GetInputInfo();
  }
  return MatchInputClass(input, result);
}

BOOL CZCVOKInfoBlockInputInfoClass::MatchInputClass(const CVOKInputInfo* input, BOOL& result) {
  // The null tests must come first, since the later ones dereference the input and its class. A
  // source-and-destination input is refused because it stands for two classes, not one.
  if (input == nullptr || input->GetInputClass() == nullptr ||
      input->GetInputClass()->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKSourceAndDestination)) || m_classes.GetCount() == 0) {
    return ErrorFail();
  }
  result = FALSE;
  for (INT i = 0; i < m_classes.GetCount(); ++i) {
    const CRuntimeClass* listed = m_classes.GetClassAt(i);
    // An empty entry fails the whole test, but only when it is reached: a match earlier in the
    // list ends the loop first.
    if (listed == nullptr) return ErrorFail();
    // The direction matters: an input class of CZIBVOKExceptions matches a listed CVOKInfoBlock,
    // but an input class of CVOKInfoBlock does not match a listed CZIBVOKExceptions.
    if (input->GetInputClass()->IsDerivedFrom(listed)) {
      result = TRUE;
      break;
    }
  }
  return TRUE;
}

BOOL CZCVOKInfoBlockInputInfoClassProcessItem::Evaluate(CVOKObject* object, BOOL& result) {
  const auto* process = DYNAMIC_DOWNCAST(CVOKProcess, object);
  // Any object other than a process is passed on as null, so MatchInputClass reports the failure.
  return MatchInputClass(process != nullptr ? &process->GetItemInputInfo() : nullptr, result);
}

BOOL CZCVOKInfoBlockIsKindOf::Evaluate(CVOKObject* object, BOOL& result) {
  const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr || (m_classes.GetCount() == 0 && m_classIds.GetCount() == 0)) return ErrorFail();
  result = FALSE;
  const CRuntimeClass* own = block->GetRuntimeClass();
  for (INT i = 0; i < m_classes.GetCount(); ++i) {
    const CRuntimeClass* listed = m_classes.GetClassAt(i);
    // Empty entries are skipped here, whereas MatchInputClass fails on them.
    if (listed == nullptr) continue;
    // With the kind test, a CZIBVOKExceptions block matches a listed CVOKInfoBlock; without it,
    // only a listed CZIBVOKExceptions matches, by comparing the class records' addresses.
    if (m_kindTest.GetValue() ? own->IsDerivedFrom(listed) : own == listed) {
      result = TRUE;
      return TRUE;
    }
  }
  // Reached only when no listed class matched. IDs are compared for equality whatever the kind
  // test says, so a derived class with its own ID does not match its base's ID.
  for (INT i = 0; i < m_classIds.GetCount(); ++i) {
    if (m_classIds.GetAt(i) == block->GetClassID()) {
      result = TRUE;
      return TRUE;
    }
  }
  return TRUE;
}

BOOL CZCVOKUserConfiguredConditionsOrExceptionsEnabled::Evaluate(CVOKObject* object, BOOL& result) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  CVOKArrayPtr found;
  VOKCollectSubBlocksTree(*block, found, TRUE);
  result = FALSE;
  for (INT i = 0; i < found.GetCount(); ++i) {
    // The cast is unchecked and relies on the collector storing CVOKInfoBlock pointers.
    auto* sub = static_cast<CVOKInfoBlock*>(found.GetAt(i));
    // Skips the object itself, so a condition or exception passed in is not counted as its own
    // sub-block.
    if (sub == nullptr || sub == block) continue;
    if (!sub->IsKindOf(RUNTIME_CLASS(CVOKCondition)) && !sub->IsKindOf(RUNTIME_CLASS(CVOKException))) continue;
    // The gate is asked only for user-configured entries, and the first open one settles the
    // answer.
    if (sub->IsUserConfigured() && sub->ConditionsCheckBeforeRun()) {
      result = TRUE;
      break;
    }
  }
  return TRUE;
}
