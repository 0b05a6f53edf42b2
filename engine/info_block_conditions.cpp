// Ready-made conditions on what every info block has: new, user configured,
// sub-blocks present and counted, unique display names, display-name words,
// data items compared with given values, and configured enabled blocks below a
// block. Each implements only its Evaluate; the object has already passed the
// condition's input test and gate. A value that cannot be read fails the
// condition with the block's errors instead of answering.
#include "engine/info_block_conditions.h"

#include "infoblock/associated/associated.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/input.h"
#include "infoblock/block/subblock_lists.h"

namespace {

// Answers yes/no questions about a configuration block through two channels: the return value says
// whether the question could be answered, and result carries the answer. The Evaluate methods
// downcast the object first, then read a flag, count or search sub-blocks, or compare a value.
// Several classes are presets that only fill settings in their constructors and inherit the
// evaluation. The data item conditions share GetDataItemValue, which must succeed before any
// comparison starts. Constructors register settings as named data items, so those names tie stored
// configuration to the members.
void DeclareInfoBlockInput(CVOKCondition& condition) {
  CVOKInputInfo::SetInputInfoClass(condition.GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

// TRUE when the class is one of the listed classes or derives from one.
BOOL IsOfListedClass(const CRuntimeClass* runtimeClass, const CVOKArrayPtrRuntimeClass& classes) {
  // Without a class there is no match. An empty list also gives FALSE, so a caller that wants an
  // empty list to mean "no restriction" has to test the count itself, as Counts does for two of
  // its three lists.
  if (runtimeClass == nullptr) return FALSE;
  for (INT i = 0; i < classes.GetCount(); ++i) {
    const CRuntimeClass* listed = classes.GetClassAt(i);
    if (listed != nullptr && runtimeClass->IsDerivedFrom(listed)) return TRUE;
  }
  return FALSE;
}

}  // namespace

// --- Flags of the object ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockIsNew, CVOKCondition)

CZCVOKInfoBlockIsNew::CZCVOKInfoBlockIsNew() : CVOKCondition(kClassID) { DeclareInfoBlockInput(*this); }

BOOL CZCVOKInfoBlockIsNew::Evaluate(CVOKObject* object, BOOL& result) {
  const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return FALSE;
  result = block->IsTransient();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockIsUserConfigured, CVOKCondition)

CZCVOKInfoBlockIsUserConfigured::CZCVOKInfoBlockIsUserConfigured() : CVOKCondition(kClassID) {}

// Unlike the new-flag condition above, an object that is not an info block is recorded as an error
// here, and result is left untouched.
BOOL CZCVOKInfoBlockIsUserConfigured::Evaluate(CVOKObject* object, BOOL& result) {
  const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  result = block->IsUserConfigured();
  return TRUE;
}

// --- Sub-blocks ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksHasAny, CVOKCondition)

CZCVOKInfoBlockSubBlocksHasAny::CZCVOKInfoBlockSubBlocksHasAny(DWORD classId) : CVOKCondition(classId) {
  // The setting is registered under its saved name before a derived constructor runs, so the
  // dynamic variant can preset it afterwards.
  AddDataItem(&m_dynamicSubBlocksOnly, CVOKString(u"DynamicSubBlocksOnly"), kItemSaved);
  SetIgnoreSubBlockActions(TRUE);
  DeclareInfoBlockInput(*this);
}

BOOL CZCVOKInfoBlockSubBlocksHasAny::Evaluate(CVOKObject* object, BOOL& result) {
  const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  // The two branches can disagree: a block whose only sub-blocks are of some other class than the
  // declared one has a count above 0, yet that count says nothing about declared-class sub-blocks.
  if (m_dynamicSubBlocksOnly.GetValue()) {
    result = block->HasSubBlocksOfDeclaredClass(TRUE);
  } else {
    result = block->GetSubBlockCount() > 0 ? TRUE : FALSE;
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksHasAnyDynamic, CZCVOKInfoBlockSubBlocksHasAny)

CZCVOKInfoBlockSubBlocksHasAnyDynamic::CZCVOKInfoBlockSubBlocksHasAnyDynamic(DWORD classId)
    : CZCVOKInfoBlockSubBlocksHasAny(classId) {
  // Only the setting differs from the base class; Evaluate is inherited. The class ID is passed
  // through so that further derived conditions can bring their own.
  SetDynamicSubBlocksOnly(TRUE);
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlockDisplayNameIsUnique, CVOKCondition)

CZCVOKInfoBlockSubBlockDisplayNameIsUnique::CZCVOKInfoBlockSubBlockDisplayNameIsUnique() : CVOKCondition(kClassID) {
  SetIgnoreSubBlockActions(TRUE);
  DeclareInfoBlockInput(*this);
}

// Compares the block's name with those of the parent's sub-blocks of the declared class and stops
// at the first real clash. A block without a parent fails, since there are no siblings to ask.
BOOL CZCVOKInfoBlockSubBlockDisplayNameIsUnique::Evaluate(CVOKObject* object, BOOL& result) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr || block->GetParent() == nullptr) return ErrorFail();
  CVOKInfoBlock* parent = block->GetParent();
  CVOKArrayPtr siblings;
  // A parent that declares no sub-block class leaves the list empty, and the answer is then TRUE
  // as long as the block's own name can be read.
  if (parent->GetSubBlockClass() != nullptr) {
    VOKCollectSubBlocksOfClass(*parent, parent->GetSubBlockClass(), siblings, FALSE, TRUE);
  }
  CVOKString name;
  if (!block->ReadNamedValue(u"DisplayName", &name)) return ErrorFailFrom(block);
  result = TRUE;
  for (INT i = 0; i < siblings.GetCount(); ++i) {
    auto* sibling = static_cast<CVOKInfoBlock*>(siblings.GetAt(i));
    if (sibling == nullptr) return ErrorFail();
    // The collected list can contain the block itself, which would otherwise always clash with its
    // own name.
    if (sibling == block) continue;
    CVOKString other;
    // A sibling whose name cannot be read is passed over and does not fail the condition; only the
    // block's own name is required.
    if (!sibling->ReadNamedValue(u"DisplayName", &other) || !other.IsEqualNoCase(name)) continue;
    // Zero does not identify a configuration. Two blocks named "Sales" and "SALES" that both have
    // ID 7 are taken as one, while the same two with ID 0 clash and give FALSE.
    if (block->GetConfigID() != 0 && block->GetConfigID() == sibling->GetConfigID()) continue;
    result = FALSE;
    break;
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabled, CVOKCondition)

CZCVOKInfoBlockSubBlocksUserConfiguredEnabled::CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(DWORD classId)
    : CVOKCondition(classId) {
  AddDataItem(&m_classes, CVOKString(u"Classes"), kItemSaved);
  AddDataItem(&m_classesExclude, CVOKString(u"ClassesExclude"), kItemSaved);
  AddDataItem(&m_classesInputOnly, CVOKString(u"ClassesInputOnly"), kItemSaved);
}

// Tests one block only, without looking below it. Each test can only reject, and the gate check
// comes after the class tests, so gates of blocks of the wrong class are not run.
BOOL CZCVOKInfoBlockSubBlocksUserConfiguredEnabled::Counts(CVOKInfoBlock* block) {
  if (block == nullptr || !block->IsUserConfigured()) return FALSE;
  const CRuntimeClass* runtimeClass = block->GetRuntimeClass();
  // An empty "Classes" list must be tested separately, because IsOfListedClass answers FALSE for
  // it and every block would be rejected. The exclude list needs no such test: empty means nothing
  // is excluded.
  if (m_classes.GetCount() > 0 && !IsOfListedClass(runtimeClass, m_classes)) return FALSE;
  if (IsOfListedClass(runtimeClass, m_classesExclude)) return FALSE;
  if (!block->ConditionsCheckBeforeRun()) return FALSE;
  if (m_classesInputOnly.GetCount() == 0) return TRUE;
  // Input stays null for a block that is neither an action nor a condition, so once
  // "ClassesInputOnly" has entries such a block does not count.
  const CVOKInputInfo* input = nullptr;
  if (const auto* action = DYNAMIC_DOWNCAST(CVOKAction, block)) input = action->GetInputInfo();
  if (const auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, block)) input = condition->GetInputInfo();
  return input != nullptr && IsOfListedClass(input->GetInputClass(), m_classesInputOnly) ? TRUE : FALSE;
}

// Searches level by level within each block: all direct sub-blocks are tested first, and only if
// none counts does the search go down into them. The object itself is not tested, only what lies
// below it.
BOOL CZCVOKInfoBlockSubBlocksUserConfiguredEnabled::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  // Ends the descent at an associated list with the answer FALSE, not an error, so the caller goes
  // on with the next sub-block.
  if (block->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) return TRUE;
  const INT count = block->GetSubBlockCount();
  for (INT i = 0; i < count; ++i) {
    if (Counts(block->GetSubBlockAt(i))) {
      result = TRUE;
      return TRUE;
    }
  }
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* sub = block->GetSubBlockAt(i);
    if (sub == nullptr) continue;
    // The descent also enters sub-blocks that did not count themselves, for instance one that is
    // not user configured, as a block deeper down may still count. The nested call resets result
    // to FALSE first, so no older answer leaks in.
    if (!Evaluate(sub, result)) return ErrorPropagate();
    if (result) return TRUE;
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition,
                    CZCVOKInfoBlockSubBlocksUserConfiguredEnabled)

CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition::CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition()
    : CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(kClassID) {
  // Makes the class list non-empty and so restricts the search to conditions and classes derived
  // from them. Later additions through GetClasses widen the search, because one match is enough.
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKCondition)));
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction, CZCVOKInfoBlockSubBlocksUserConfiguredEnabled)

CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction::CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction()
    : CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(kClassID) {
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKAction)));
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException,
                    CZCVOKInfoBlockSubBlocksUserConfiguredEnabled)

CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException::CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException()
    : CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(kClassID) {
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKException)));
}

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledConditionOrExceptionOrAction,
                    CZCVOKInfoBlockSubBlocksUserConfiguredEnabled)

CZCVOKInfoBlockSubBlocksUserConfiguredEnabledConditionOrExceptionOrAction::
    CZCVOKInfoBlockSubBlocksUserConfiguredEnabledConditionOrExceptionOrAction()
    : CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(kClassID) {
  // The three entries are alternatives: a block of any one of these kinds is enough.
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKCondition)));
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKException)));
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKAction)));
}

// --- Display-name words -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKInfoBlockWordsDisplayName, CZCVOKTypeWords)

CZCVOKInfoBlockWordsDisplayName::CZCVOKInfoBlockWordsDisplayName() : CZCVOKTypeWords(kClassID) {}

// Replaces the text source of the words test: the display name is read from the block and matched
// by the inherited MatchText. An unreadable name is a failure, not a non-match.
BOOL CZCVOKInfoBlockWordsDisplayName::Evaluate(CVOKObject* object, BOOL& result) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  CVOKString name;
  if (!block->ReadNamedValue(u"DisplayName", &name)) return ErrorFailFrom(block);
  result = MatchText(name, nullptr);
  return TRUE;
}

// --- Data items ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKDataItemEquals, CVOKCondition)

CZCVOKDataItemEquals::CZCVOKDataItemEquals(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_dataItemLookup, CVOKString(u"DataItemLookup"), kItemSaved);
  AddDataItem(&m_dataItemValues, CVOKString(u"DataItemValues"), kItemSaved);
  AddDataItem(&m_compareType, CVOKString(u"CompareType"), kItemSaved);
}

CZCVOKDataItemEquals::CZCVOKDataItemEquals(const CVOKLookup& lookup, const CVOKPtrAutoDeleteObject& value)
    : CZCVOKDataItemEquals(kClassID) {
  m_dataItemLookup.Assign(lookup);
  // An empty holder leaves the value list empty. Evaluate fails on an empty list, so a value must
  // then be added before use.
  if (value.GetPtr() != nullptr) m_dataItemValues.Add(value.GetPtr());
}

// The type test comes before the number test: a held object that is not an mDWORD is added
// whatever it contains.
void CZCVOKDataItemEquals::AddValue(CVOKPtrAutoDeleteObject value) {
  const CVOKObject* held = value.GetPtr();
  const auto* number = held != nullptr ? DYNAMIC_DOWNCAST(mDWORD, const_cast<CVOKObject*>(held)) : nullptr;
  if (held != nullptr && (number == nullptr || number->GetValue() != GetClassID())) m_dataItemValues.Add(held);
}

// On success value points into holder, so the caller must keep holder alive while using it. On
// failure value is null.
BOOL CZCVOKDataItemEquals::GetDataItemValue(CVOKObject* object, CVOKPtrAutoDeleteObject& holder, CVOKObject*& value) {
  value = nullptr;
  if (m_dataItemLookup.GetStepCount() == 0) return ErrorFail();
  CVOKInfoBlock* start = this;
  if (m_dataItemLookup.GetStepCount() == 1) {
    start = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    if (start == nullptr) return ErrorFail();
  }
  // Resolution runs on a local copy, leaving the configured lookup as it was; errors are therefore
  // taken from the copy.
  CVOKLookup lookup(m_dataItemLookup);
  if (!lookup.ResolveValueInto(start, holder, FALSE)) return ErrorFailFrom(&lookup);
  value = holder.GetPtr();
  if (value == nullptr || value->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock)) ||
      value->IsKindOf(RUNTIME_CLASS(CVOKPtrInfoBlock))) {
    value = nullptr;
    return ErrorFail();
  }
  return TRUE;
}

// With the value 5 and the list 3, 5: compare type 0 passes over 3 and answers TRUE at 5, while
// type 1 answers FALSE at 3. An empty list is an error in either case.
BOOL CZCVOKDataItemEquals::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CVOKPtrAutoDeleteObject holder;
  CVOKObject* value = nullptr;
  if (!GetDataItemValue(object, holder, value)) return ErrorPropagate();
  const INT count = m_dataItemValues.GetCount();
  if (count == 0) return ErrorFail();
  const DWORD compareType = m_compareType.GetValue();
  for (INT i = 0; i < count; ++i) {
    const CVOKObject* listed = m_dataItemValues.GetObject(i);
    if (listed == nullptr) return ErrorFail();
    // Owns the converted object for this round of the loop only; listed may point into it until
    // the comparison is done.
    CVOKPtrAutoDeleteObject converted;
    // Conversion goes from the listed value to the class of the looked-up value, so the configured
    // list adapts to the data. A failed conversion fails the condition, but only if the loop gets
    // that far: an earlier deciding value ends it first.
    if (listed->GetRuntimeClass() != value->GetRuntimeClass()) {
      if (!converted.CreateObjectOfClass(CVOKPtrRuntimeClass(value->GetRuntimeClass())) ||
          !converted.GetPtr()->SetFrom(listed)) {
        return ErrorFail();
      }
      listed = converted.GetPtr();
    }
    const BOOL equal = AreObjectsEqual(value, listed);
    if (compareType == 0 && equal) {
      result = TRUE;
      return TRUE;
    }
    if (compareType == 1 && !equal) return TRUE;
  }
  // The end of the loop means nothing decided earlier: no value was equal for type 0, all were
  // equal for type 1. Any other compare type ends here with FALSE.
  result = compareType == 1 ? TRUE : FALSE;
  return TRUE;
}

// The DWORD and BOOL variants bring only their own class IDs. The comparison follows the class of
// the looked-up value, not the name of the condition.
IMPLEMENT_DYNCREATE(CZCVOKDataItemEqualsDWORD, CZCVOKDataItemEquals)

CZCVOKDataItemEqualsDWORD::CZCVOKDataItemEqualsDWORD() : CZCVOKDataItemEquals(kClassID) {}

IMPLEMENT_DYNCREATE(CZCVOKDataItemEqualsBOOL, CZCVOKDataItemEquals)

CZCVOKDataItemEqualsBOOL::CZCVOKDataItemEqualsBOOL() : CZCVOKDataItemEquals(kClassID) {}

IMPLEMENT_DYNCREATE(CZCVOKDataItemEqualsTRUE, CZCVOKDataItemEquals)

CZCVOKDataItemEqualsTRUE::CZCVOKDataItemEqualsTRUE() : CZCVOKDataItemEquals(CZCVOKDataItemEquals::kClassID) {}

// Shares the lookup with the base class but reads neither "DataItemValues" nor "CompareType", so
// an empty value list does not fail here.
BOOL CZCVOKDataItemEqualsTRUE::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CVOKPtrAutoDeleteObject holder;
  CVOKObject* value = nullptr;
  if (!GetDataItemValue(object, holder, value)) return ErrorPropagate();
  const auto* flag = DYNAMIC_DOWNCAST(mBOOL, value);
  if (flag == nullptr) return ErrorFail();
  // Compares with exactly 1: a stored 2 answers FALSE although it is nonzero.
  result = flag->GetValue() == 1 ? TRUE : FALSE;
  return TRUE;
}

// The base named in each macro must match the base in the class declaration, since run-time class
// tests follow this chain. The third condition descends from the dynamic sub-block test and so
// answers from sub-blocks, not from a compared value.
IMPLEMENT_DYNCREATE(CZCVOKExchangeMailboxesSelectedAllOnServer, CZCVOKDataItemEquals)
IMPLEMENT_DYNCREATE(CZCVOKExchangeMailboxesSelectedOnlySpecified, CZCVOKDataItemEquals)
IMPLEMENT_DYNCREATE(CZCVOKExchangeMailboxesSelectedAnyExcluded, CZCVOKInfoBlockSubBlocksHasAnyDynamic)
