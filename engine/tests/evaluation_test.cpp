// Evaluation of conditions and exceptions: the entry, the gate, lists and
// sets with exceptions overriding, intensive members, temporary conditions,
// the redirect lookup, the multiple-object forms and the generic conditions
// and exceptions on info blocks.
#include <gtest/gtest.h>

#include <memory>

#include "engine/exceptions.h"
#include "engine/info_block_conditions.h"
#include "engine/multiple_objects.h"
#include "engine/tests/engine_fixture.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/block_rules.h"

namespace engine_tests {
namespace {

using EvaluationTest = EngineTest;

const mBOOL kNo(FALSE);
const mBOOL kYes(TRUE);
const mDWORD kOne(1);
const mDWORD kTwo(2);

// A rule of the set's form over one object: conditions any/all, exceptions.
struct RuleCase {
  const char16_t* name;
  ULONGLONG size;
  DWORD count;
  BOOL expected;
};

TEST_F(EvaluationTest, ExceptionsOverrideConditionsOfASet) {
  CVOKConditionsAndExceptions set;
  auto words = std::make_unique<CNameWords>();
  set.GetConditions().AddSubBlock(words.get(), 1);
  words->GetWordList().Add(u"report");
  auto size = std::make_unique<CSizeOf>();
  size->SetMoreThan(4096);  // more than 4096 MB
  set.GetConditions().AddSubBlock(size.get(), 1);
  set.GetConditions().SetType(0);           // any condition
  CTestException<CCountOf> fewAttachments;  // keeps out counts below 3
  fewAttachments.m_embedded.SetLimitType(CZCVOKTypeAmount::kLessThan);
  fewAttachments.m_embedded.SetLessThan(3);
  CTestException<CNameWords> drafts;  // keeps out names beginning "draft"
  drafts.m_embedded.GetWordList().Add(u"draft");
  drafts.m_embedded.SetMatchStringType(CZCVOKTypeWords::kBeginsWith);
  set.GetExceptions().AddSubBlock(&fewAttachments, 1);
  set.GetExceptions().AddSubBlock(&drafts, 1);

  constexpr ULONGLONG kGB = 1073741824ULL;
  const RuleCase cases[] = {
      {u"Monthly report", 1, 5, TRUE},        {u"Monthly report", 1, 2, FALSE},  // too few: an exception applies
      {u"Draft report", 1, 5, FALSE},                                            // a draft
      {u"Holiday photos", 5 * kGB, 9, TRUE},                                     // large enough
      {u"Holiday photos", 4 * kGB, 9, FALSE},                                    // exactly 4 GB is not more
      {u"Holiday photos", 1, 9, FALSE},                                          // no condition holds
  };
  for (const RuleCase& c : cases) {
    CTestObject object;
    object.Set(1, c.name, c.size, c.count);
    BOOL answer = !c.expected;
    ASSERT_TRUE(set.EvaluateSet(&object, &answer, TRUE));
    const std::u16string name(c.name);
    EXPECT_EQ(answer, c.expected) << std::string(name.begin(), name.end()) << " " << c.size << " " << c.count;
  }
  // All conditions: both must hold.
  set.GetConditions().SetType(1);
  CTestObject both;
  both.Set(2, u"big report", 5 * kGB, 5);
  BOOL answer = FALSE;
  ASSERT_TRUE(set.EvaluateSet(&both, &answer, TRUE));
  EXPECT_TRUE(answer);
  both.Set(2, u"big file", 5 * kGB, 5);
  ASSERT_TRUE(set.EvaluateSet(&both, &answer, TRUE));
  EXPECT_FALSE(answer);
  set.GetExceptions().RemoveSubBlock(&drafts);
  set.GetExceptions().RemoveSubBlock(&fewAttachments);
  set.GetConditions().RemoveSubBlock(size.get());
  set.GetConditions().RemoveSubBlock(words.get());
}

TEST_F(EvaluationTest, DisabledIntensiveAndEmptyMembers) {
  CTestObject object;
  object.Set(1, u"report", 10, 1);
  CVOKArrayCondition conditions;
  BOOL answer = FALSE;
  ASSERT_TRUE(conditions.EvaluateConditions(&object, &answer, TRUE));
  EXPECT_TRUE(answer);  // an empty list holds
  CVOKArrayException exceptions;
  ASSERT_TRUE(exceptions.EvaluateExceptions(&object, &answer, TRUE));
  EXPECT_TRUE(answer);  // and lets everything through

  CNameWords holds;
  holds.GetWordList().Add(u"rep");
  CNameWords disabled;
  disabled.GetWordList().Add(u"rep");
  disabled.SetEnabledValue(FALSE);
  conditions.AddSubBlock(&holds, 1);
  conditions.AddSubBlock(&disabled, 1);
  conditions.SetType(1);
  ASSERT_TRUE(conditions.EvaluateConditions(&object, &answer, TRUE));
  EXPECT_FALSE(answer);  // a disabled member does not hold
  conditions.SetType(0);
  ASSERT_TRUE(conditions.EvaluateConditions(&object, &answer, TRUE));
  EXPECT_TRUE(answer);

  // The disabled condition: FALSE through the entry, TRUE for a caller.
  ASSERT_TRUE(disabled.EvaluateObject(&object, &answer));
  EXPECT_FALSE(answer);
  CVOKInfoBlock caller;
  answer = FALSE;
  ASSERT_TRUE(VOKEvaluateCondition(caller, &disabled, &object, &answer));
  EXPECT_TRUE(answer);

  // Without intensive members an intensive condition does not hold.
  holds.SetIntensive(TRUE);
  conditions.RemoveSubBlock(&disabled);
  conditions.SetType(1);
  ASSERT_TRUE(conditions.EvaluateConditions(&object, &answer, FALSE));
  EXPECT_FALSE(answer);
  ASSERT_TRUE(conditions.EvaluateConditions(&object, &answer, TRUE));
  EXPECT_TRUE(answer);

  // Exceptions: disabled or switched off members do not count; a Type 1
  // list with no counted member keeps the object out.
  CTestException<CNameWords> applies;
  applies.m_embedded.GetWordList().Add(u"rep");
  exceptions.AddSubBlock(&applies, 1);
  ASSERT_TRUE(exceptions.EvaluateExceptions(&object, &answer, TRUE));
  EXPECT_FALSE(answer);
  applies.m_embedded.SetIntensive(TRUE);
  ASSERT_TRUE(exceptions.EvaluateExceptions(&object, &answer, FALSE));
  EXPECT_TRUE(answer);  // an intensive exception does not apply
  exceptions.SetMemberActive(&applies, FALSE);
  ASSERT_TRUE(exceptions.EvaluateExceptions(&object, &answer, TRUE));
  EXPECT_TRUE(answer);
  exceptions.SetType(1);
  ASSERT_TRUE(exceptions.EvaluateExceptions(&object, &answer, TRUE));
  EXPECT_FALSE(answer);
  exceptions.SetMemberActive(&applies, TRUE);
  applies.SetDataItemValue(u"Enabled", &kNo);
  EXPECT_FALSE(applies.IsEnabled());
  BOOL exceptionAnswer = FALSE;
  ASSERT_TRUE(applies.Evaluate(&object, exceptionAnswer));
  EXPECT_TRUE(exceptionAnswer);  // a disabled exception keeps nothing out
  exceptions.RemoveSubBlock(&applies);
  conditions.RemoveSubBlock(&holds);
}

TEST_F(EvaluationTest, EntryChecksItsInputAndKeepsOnlyThisRunsErrors) {
  CSizeOf size;
  CVOKInfoBlock wrongKind;
  BOOL answer = TRUE;
  EXPECT_FALSE(size.EvaluateObject(&wrongKind, &answer));  // a failure, not FALSE
  EXPECT_TRUE(size.HasErrorCode(16000115));
  EXPECT_FALSE(size.EvaluateObject(nullptr, &answer));
  CTestObject object;
  object.Set(1, u"x", 1 << 21);
  ASSERT_TRUE(size.EvaluateObject(&object, &answer));
  EXPECT_TRUE(answer);
  EXPECT_EQ(size.GetErrorCount(), 0);
  EXPECT_EQ(size.GetConditionObject(), nullptr);

  // A kind without a test fails; an exception passes the failure up.
  CTestException<CVOKCondition> plain;
  EXPECT_FALSE(plain.Evaluate(&object, answer));
  EXPECT_TRUE(plain.HasErrorCode(16000115));
  CVOKException empty;
  EXPECT_FALSE(empty.Evaluate(&object, answer));
}

TEST_F(EvaluationTest, GateOfABlockConsultsItsOwnSet) {
  CTestObject block;
  block.Set(1, u"closed folder", 0, 0);
  EXPECT_TRUE(block.ConditionsCheckBeforeRun());
  auto* set = new CVOKConditionsAndExceptions;
  block.SetConditionsAndExceptions(set);
  auto words = std::make_unique<CNameWords>();
  words->GetWordList().Add(u"open");
  set->GetConditions().AddSubBlock(words.get(), 1);
  EXPECT_FALSE(block.ConditionsCheckBeforeRun());
  block.m_displayName = CString(u"open folder");
  EXPECT_TRUE(block.ConditionsCheckBeforeRun());
  block.m_enabled.SetValue(FALSE);
  EXPECT_FALSE(block.ConditionsCheckBeforeRun());
  block.m_enabled.SetValue(TRUE);

  // The enabled condition answers by the gate, not the item alone.
  CZCVOKInfoBlockEnabled enabled;
  BOOL answer = FALSE;
  ASSERT_TRUE(enabled.EvaluateObject(&block, &answer));
  EXPECT_TRUE(answer);
  block.m_displayName = CString(u"shut");
  ASSERT_TRUE(enabled.EvaluateObject(&block, &answer));
  EXPECT_FALSE(answer);

  // A set of another class closes the gate with an error.
  block.SetConditionsAndExceptions(new CVOKInfoBlock);
  EXPECT_FALSE(block.ConditionsCheckBeforeRun());
  EXPECT_TRUE(block.HasErrorCode(16000115));
  block.SetConditionsAndExceptions(nullptr);
  EXPECT_TRUE(block.ConditionsCheckBeforeRun());
}

TEST_F(EvaluationTest, TemporaryConditionsAreMadeOnceAndReused) {
  CTestObject owner;
  CTestObject object;
  object.Set(1, u"x", 0, 1);
  BOOL answer = FALSE;
  ASSERT_TRUE(VOKEvaluateTempCondition(owner, RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksHasAny), &object, &answer));
  EXPECT_FALSE(answer);
  CTestObject child;
  object.AddSubBlock(&child, 0);
  ASSERT_TRUE(VOKEvaluateTempCondition(owner, RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksHasAny), &object, &answer));
  EXPECT_TRUE(answer);
  CVOKInfoBlock* temp = owner.GetTempSubBlock(CVOKString(u"TempConditions"));
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->GetSubBlockCount(), 1);
  EXPECT_FALSE(VOKEvaluateTempCondition(owner, RUNTIME_CLASS(CVOKInfoBlock), &object, &answer));
  object.RemoveSubBlock(&child);
}

TEST_F(EvaluationTest, RedirectLookupEvaluatesTheObjectItFinds) {
  CTestObject parent;
  parent.Set(1, u"the parent", 0, 0);
  CTestObject child;
  child.Set(2, u"the child", 0, 0);
  parent.AddSubBlock(&child, 0);
  CNameWords words;
  words.GetWordList().Add(u"parent");
  BOOL answer = TRUE;
  ASSERT_TRUE(words.EvaluateObject(&child, &answer));
  EXPECT_FALSE(answer);
  words.SetLookup(CVOKLookup(CString(u"ConditionObject.Parent")));
  ASSERT_TRUE(words.EvaluateObject(&child, &answer)) << ErrorsOf(words);
  EXPECT_TRUE(answer);
  EXPECT_EQ(words.GetConditionObject(), nullptr);
  EXPECT_EQ(words.GetCallerObject(), nullptr);
  // The input test applies to the redirected object.
  CVOKInfoBlock root;
  root.AddSubBlock(&parent, 0);
  words.SetLookup(CVOKLookup(CString(u"ConditionObject.Parent.Parent")));
  EXPECT_FALSE(words.EvaluateObject(&child, &answer));
  // A lookup that finds nothing fails.
  words.SetLookup(CVOKLookup(CString(u"ConditionObject.NoSuchBlock")));
  EXPECT_FALSE(words.EvaluateObject(&child, &answer));
  EXPECT_TRUE(words.HasErrorCode(16000115));
  root.RemoveSubBlock(&parent);
  parent.RemoveSubBlock(&child);
}

// A list block whose objects are test objects.
struct ObjectsTree {
  ObjectsTree() {
    list.SetName(u"Items");
    holder.AddSubBlock(&list, 0);
    for (int i = 0; i < 3; ++i) {
      items[i].Set(static_cast<DWORD>(i + 1), i == 2 ? u"gamma" : u"alpha", 0, static_cast<DWORD>(i));
      list.AddSubBlock(&items[i], 0);
    }
  }
  ~ObjectsTree() {
    for (auto& item : items) list.RemoveSubBlock(&item);
    holder.RemoveSubBlock(&list);
  }
  CTestObject holder;
  CTestObject list;
  CTestObject items[3];
};

TEST_F(EvaluationTest, MultipleObjectFormsOverAFoundList) {
  ObjectsTree tree;
  const CVOKLookup toItems(CString(u"Parent.Items"));

  auto* alpha = new CNameWords;
  alpha->GetWordList().Add(u"alpha");
  auto* any = new CVOKConditionMultipleObjects;
  tree.holder.AddSubBlock(any, 0);
  any->GetLookupObjects().Assign(toItems);
  BOOL answer = FALSE;
  ASSERT_FALSE(any->Evaluate(&tree.holder, answer));  // no held condition
  any->SetHeld(alpha);
  ASSERT_TRUE(any->Evaluate(&tree.holder, answer)) << ErrorsOf(*any);
  EXPECT_TRUE(answer);
  any->SetType(1);
  ASSERT_TRUE(any->Evaluate(&tree.holder, answer));
  EXPECT_FALSE(answer);  // gamma is no alpha
  alpha->SetEnabledValue(FALSE);
  EXPECT_FALSE(any->IsEnabled());
  alpha->SetEnabledValue(TRUE);

  // The set form: every object satisfies at least one enabled condition.
  CVOKConditionsMultipleObjects all;
  tree.holder.AddSubBlock(&all, 0);
  all.GetLookupObjects().Assign(toItems);
  EXPECT_FALSE(all.Evaluate(&tree.holder, answer));  // an empty list fails
  CNameWords gamma;
  gamma.GetWordList().Add(u"gamma");
  CNameWords alphaToo;
  alphaToo.GetWordList().Add(u"alpha");
  all.GetConditions().AddSubBlock(&gamma, 1);
  all.GetConditions().AddSubBlock(&alphaToo, 1);
  all.SetConditionsType(1);
  all.SetObjectsType(1);
  ASSERT_TRUE(all.Evaluate(&tree.holder, answer));
  EXPECT_TRUE(answer);
  all.SetConditionsType(0);
  ASSERT_TRUE(all.Evaluate(&tree.holder, answer));
  EXPECT_FALSE(answer);
  gamma.SetEnabledValue(FALSE);
  alphaToo.SetEnabledValue(FALSE);
  all.GetLookupObjects().Assign(CVOKLookup(CString(u"Parent.Nothing")));
  ASSERT_TRUE(all.Evaluate(&tree.holder, answer));  // only disabled: no lookup
  EXPECT_TRUE(answer);

  // The exception set form: caught when every enabled exception applies.
  CVOKExceptionsMultipleObjects caught;
  tree.holder.AddSubBlock(&caught, 0);
  caught.GetLookupObjects().Assign(toItems);
  CTestException<CNameWords> isAlpha;
  isAlpha.m_embedded.GetWordList().Add(u"alpha");
  CTestException<CCountOf> countZero;
  countZero.m_embedded.SetLimitType(CZCVOKTypeAmount::kEquals);
  caught.GetExceptions().AddSubBlock(&isAlpha, 1);
  caught.GetExceptions().AddSubBlock(&countZero, 1);
  caught.SetExceptionsType(1);
  caught.SetObjectsType(0);
  ASSERT_TRUE(caught.Evaluate(&tree.holder, answer));
  EXPECT_FALSE(answer);  // item 1 is alpha with count 0
  countZero.m_embedded.SetEquals(7);
  ASSERT_TRUE(caught.Evaluate(&tree.holder, answer));
  EXPECT_TRUE(answer);

  caught.GetExceptions().RemoveSubBlock(&countZero);
  caught.GetExceptions().RemoveSubBlock(&isAlpha);
  tree.holder.RemoveSubBlock(&caught);
  all.GetConditions().RemoveSubBlock(&alphaToo);
  all.GetConditions().RemoveSubBlock(&gamma);
  tree.holder.RemoveSubBlock(&all);
  tree.holder.RemoveSubBlock(any);
  delete any;
}

TEST_F(EvaluationTest, GenericConditionsOnInfoBlocks) {
  // A user-configured enabled action three levels down.
  CTestObject top;
  CTestObject middle;
  CTestObject lower;
  CVOKAction action;
  top.AddSubBlock(&middle, 0);
  middle.AddSubBlock(&lower, 0);
  lower.AddSubBlock(&action, 0);
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction findAction;
  BOOL answer = TRUE;
  ASSERT_TRUE(findAction.EvaluateObject(&top, &answer));
  EXPECT_FALSE(answer);
  action.SetUserConfigured(TRUE);
  ASSERT_TRUE(findAction.EvaluateObject(&top, &answer));
  EXPECT_TRUE(answer);
  findAction.GetClassesExclude().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKAction)));
  ASSERT_TRUE(findAction.EvaluateObject(&top, &answer));
  EXPECT_FALSE(answer);
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabledConditionOrExceptionOrAction anyKind;
  action.SetDataItemValue(u"Enabled", &kNo);
  ASSERT_TRUE(anyKind.EvaluateObject(&top, &answer));
  EXPECT_FALSE(answer);  // disabled
  action.SetDataItemValue(u"Enabled", &kYes);
  ASSERT_TRUE(anyKind.EvaluateObject(&top, &answer));
  EXPECT_TRUE(answer);
  lower.RemoveSubBlock(&action);
  middle.RemoveSubBlock(&lower);
  top.RemoveSubBlock(&middle);

  // Sub-blocks of the declared class, or any.
  CVOKInfoBlock other;
  top.AddSubBlock(&other, 0);
  CZCVOKInfoBlockSubBlocksHasAny hasAny;
  CZCVOKInfoBlockSubBlocksHasAnyDynamic hasDynamic;
  ASSERT_TRUE(hasAny.EvaluateObject(&top, &answer));
  EXPECT_TRUE(answer);
  ASSERT_TRUE(hasDynamic.EvaluateObject(&top, &answer));
  EXPECT_FALSE(answer);
  // The mailbox assignment's "any excluded" switch is that test under its
  // own class ID.
  CZCVOKExchangeMailboxesSelectedAnyExcluded anyExcluded;
  EXPECT_EQ(anyExcluded.GetClassID(), 14000112u);
  ASSERT_TRUE(anyExcluded.EvaluateObject(&top, &answer));
  EXPECT_FALSE(answer);
  top.RemoveSubBlock(&other);

  // Kind-of with both lists empty fails.
  CZCVOKInfoBlockIsKindOf kindOf;
  EXPECT_FALSE(kindOf.EvaluateObject(&top, &answer));
  kindOf.GetClassIDs().Add(top.GetClassID());
  ASSERT_TRUE(kindOf.EvaluateObject(&top, &answer));
  EXPECT_TRUE(answer);

  // Display names unique among siblings, ignoring case; the same
  // configuration twice does not count.
  CTestObject first;
  CTestObject second;
  first.Set(1, u"Inbox");
  second.Set(2, u"INBOX");
  top.AddSubBlock(&first, 0);
  top.AddSubBlock(&second, 0);
  CZCVOKInfoBlockSubBlockDisplayNameIsUnique unique;
  ASSERT_TRUE(unique.EvaluateObject(&first, &answer));
  EXPECT_FALSE(answer);
  first.SetConfigID(5);
  second.SetConfigID(5);
  ASSERT_TRUE(unique.EvaluateObject(&first, &answer));
  EXPECT_TRUE(answer);
  top.RemoveSubBlock(&second);
  top.RemoveSubBlock(&first);

  // Data items compared with listed values.
  CTestObject counted;
  counted.Set(3, u"c", 0, 2);
  CZCVOKDataItemEquals equals(CVOKLookup(CString(u"Count")), CVOKPtrAutoDeleteObject(&kOne));
  equals.GetDataItemValues().Add(&kTwo);
  ASSERT_TRUE(equals.EvaluateObject(&counted, &answer)) << ErrorsOf(equals);
  EXPECT_TRUE(answer);
  equals.SetCompareType(1);
  ASSERT_TRUE(equals.EvaluateObject(&counted, &answer));
  EXPECT_FALSE(answer);
  CZCVOKDataItemEquals name(CVOKLookup(CString(u"DisplayName")), CVOKPtrAutoDeleteObject(CVOKString(u"C")));
  ASSERT_TRUE(name.EvaluateObject(&counted, &answer));
  EXPECT_TRUE(answer);  // strings ignore case

  // Values added through a holder are copied; an empty holder and the
  // condition's own class ID as a number add nothing.
  CZCVOKDataItemEquals added;
  added.AddValue(CVOKPtrAutoDeleteObject());
  added.AddValue(CVOKPtrAutoDeleteObject(std::make_unique<mDWORD>(added.GetClassID()).get()));
  EXPECT_EQ(added.GetDataItemValues().GetCount(), 0);
  {
    auto owned = std::make_unique<mDWORD>(7);
    added.AddValue(CVOKPtrAutoDeleteObject(owned.get()));
  }  // the value given is gone; the list keeps its copy
  added.AddValue(CVOKPtrAutoDeleteObject(CVOKString(u"x")));
  ASSERT_EQ(added.GetDataItemValues().GetCount(), 2);
  EXPECT_EQ(DYNAMIC_DOWNCAST(mDWORD, added.GetDataItemValues().GetObject(0))->GetValue(), 7u);
  EXPECT_TRUE(added.GetDataItemValues().GetObject(1)->IsKindOf(RUNTIME_CLASS(CVOKString)));
}

TEST_F(EvaluationTest, ExceptionsOfTheFamilyWrapTheirConditions) {
  CZEVOKInfoBlockIsKindOf kindOf;
  EXPECT_EQ(kindOf.GetClassID(), 14000082u);
  CVOKString key;
  ASSERT_TRUE(kindOf.GetDataItem(u"UniqueKey")->SaveToText(key));
  EXPECT_TRUE(key.IsEqualExact(CVOKString(u"14000081")));
  EXPECT_NE(kindOf.GetDataItem(u"Classes"), nullptr);
  CZEVOKDataItemEquals equals;
  EXPECT_EQ(equals.GetClassID(), 14000039u);
  ASSERT_TRUE(equals.GetDataItem(u"UniqueKey")->SaveToText(key));
  EXPECT_TRUE(key.IsEqualExact(CVOKString(u"14000022")));
  CZEVOKDataItemEmpty empty;
  ASSERT_TRUE(empty.GetDataItem(u"UniqueKey")->SaveToText(key));
  EXPECT_TRUE(key.IsEqualExact(CVOKString(u"14000063")));

  // Items set through the exception change the embedded condition.
  CZEVOKInfoBlockSubBlocksHasAny hasAny;
  hasAny.SetDataItemValue(u"DynamicSubBlocksOnly", &kYes);
  CTestObject block;
  CVOKInfoBlock other;
  block.AddSubBlock(&other, 0);
  BOOL answer = FALSE;
  ASSERT_TRUE(hasAny.Evaluate(&block, answer));
  EXPECT_TRUE(answer);  // no dynamic sub-block: the exception lets it through
  hasAny.SetDataItemValue(u"Enabled", &kNo);
  EXPECT_FALSE(hasAny.IsEnabled());
  block.RemoveSubBlock(&other);

  // Every family member is made by its factory with its own class ID.
  for (const DWORD id : {14000060u, 14000062u, 14000114u, 14000084u, 14000271u, 14000096u, 14000098u, 14000100u,
                         14000156u, 14000186u, 14000082u, 14000039u, 14000184u}) {
    std::unique_ptr<CObject> made(
        CVOKPtrRuntimeClass(id).GetClass() != nullptr ? CVOKPtrRuntimeClass(id).GetClass()->CreateObject() : nullptr);
    auto* exception = dynamic_cast<CVOKException*>(made.get());
    ASSERT_NE(exception, nullptr) << id;
    EXPECT_EQ(exception->GetClassID(), id);
    ASSERT_NE(exception->GetCondition(), nullptr) << id;
    EXPECT_EQ(exception->FindSubBlock(u"ExceptionCondition"), exception->GetCondition());
  }
}

// The state conditions on a block: new (not yet stored), configured by the
// user, and the words test on its display name; the finders of a
// user-configured enabled condition or exception below the object look for
// their own kind only.
TEST_F(EvaluationTest, StateAndNameConditionsOnInfoBlocks) {
  CTestObject object;
  object.Set(1, u"Quarterly Report");
  CZCVOKInfoBlockIsNew isNew;
  CZCVOKInfoBlockIsUserConfigured configured;
  BOOL answer = TRUE;
  ASSERT_TRUE(isNew.EvaluateObject(&object, &answer));
  EXPECT_FALSE(answer);
  object.SetTransient(TRUE);
  ASSERT_TRUE(isNew.EvaluateObject(&object, &answer));
  EXPECT_TRUE(answer);
  ASSERT_TRUE(configured.EvaluateObject(&object, &answer));
  EXPECT_FALSE(answer);
  object.SetUserConfigured(TRUE);
  ASSERT_TRUE(configured.EvaluateObject(&object, &answer));
  EXPECT_TRUE(answer);

  CZCVOKInfoBlockWordsDisplayName words;
  words.GetWordList().Add(u"report");
  struct Case {
    DWORD match;
    BOOL expected;
  } cases[] = {{CZCVOKTypeWords::kContains, TRUE},
               {CZCVOKTypeWords::kBeginsWith, FALSE},
               {CZCVOKTypeWords::kEndsWith, TRUE},
               {CZCVOKTypeWords::kNotContains, FALSE}};
  for (const Case& c : cases) {
    words.SetMatchStringType(c.match);
    ASSERT_TRUE(words.EvaluateObject(&object, &answer));
    EXPECT_EQ(answer, c.expected) << c.match;
  }

  CTestObject top;
  CVOKCondition condition;
  top.AddSubBlock(&condition, 0);
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition findCondition;
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException findException;
  ASSERT_TRUE(findCondition.EvaluateObject(&top, &answer));
  EXPECT_FALSE(answer);  // not configured by the user
  condition.SetUserConfigured(TRUE);
  ASSERT_TRUE(findCondition.EvaluateObject(&top, &answer));
  EXPECT_TRUE(answer);
  ASSERT_TRUE(findException.EvaluateObject(&top, &answer));
  EXPECT_FALSE(answer);  // a condition is no exception
  top.RemoveSubBlock(&condition);
}

}  // namespace
}  // namespace engine_tests
