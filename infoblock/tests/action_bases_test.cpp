// The bases of conditions, exceptions, actions and processes: the items each
// declares and in which order, keys by class, display names, the named lists of
// conditions and exceptions, gated evaluation, the check of the input class
// before Execute, and an exception taking over its condition's items.
#include <gtest/gtest.h>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/classes.h"
#include "infoblock/rules/block_rules.h"

namespace {

// Checks that the rule classes built on the info block keep their declared items and their
// evaluation contract. The fixture initialises the info-block library before each test; the tests
// then build blocks on the stack and ask them by item name, position or runtime class. Those that
// need resource texts install a fake application for their own scope. The evaluation tests cover a
// condition's gate, an action's input check and the comparison of a source and destination pair,
// and the last tests follow a condition into an exception and out again.
class ActionBasesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitInfoBlockLibrary(); }
};

// Names and saved flags of the items a class declares after the nine of the
// info-block base.
std::vector<std::pair<CString, BOOL>> OwnItems(const CVOKInfoBlock& block) {
  std::vector<std::pair<CString, BOOL>> items;
  // The start index is tied to the base's item count: with a tenth base item, that item would turn
  // up first in the lists compared below.
  for (INT i = 9; i < block.GetDataItemCount(); ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = block.GetDataItemInfoAt(i);
    items.emplace_back(record->GetName().GetCString(), record->IsSaved());
  }
  return items;
}

using Items = std::vector<std::pair<CString, BOOL>>;

TEST_F(ActionBasesTest, ConditionDeclaresItsItemsAndIsKeyedByItsClass) {
  // The factory (a default construction) gives class ID 0; the registered
  // ID is given explicitly.
  EXPECT_EQ(CVOKCondition().GetClassID(), 0u);
  EXPECT_EQ(CVOKException().GetClassID(), 0u);
  EXPECT_EQ(CVOKException(CVOKException::kClassID).GetClassID(), 14000091u);
  CVOKCondition condition(CVOKCondition::kClassID);
  EXPECT_EQ(condition.GetClassID(), 14000090u);
  // Order and saved flag are compared together, so moving a declaration or changing what is saved
  // fails here.
  EXPECT_EQ(OwnItems(condition), (Items{{u"SectionIndex", FALSE},
                                        {u"UniqueKey", FALSE},
                                        {u"Intensive", FALSE},
                                        {u"IgnoreSubBlockActions", FALSE},
                                        {u"LookupRedirect", TRUE},
                                        {u"Enabled", TRUE}}));
  auto* section = DYNAMIC_DOWNCAST(mINT, condition.GetDataItem(u"SectionIndex"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->GetValue(), -1);
  // The addresses are compared: the key item is the class ID value itself, not a copy, so the key
  // cannot drift from the class ID.
  EXPECT_EQ(condition.GetDataItem(u"UniqueKey"), &condition.GetClassIDValue());
  EXPECT_TRUE(condition.IsEnabled());
  EXPECT_NE(condition.GetInputInfo(), nullptr);
}

TEST_F(ActionBasesTest, ActionDeclaresItsItemsInOrder) {
  EXPECT_EQ(CVOKAction().GetClassID(), 0u);
  EXPECT_EQ(CVOKProcess().GetClassID(), 0u);
  EXPECT_EQ(CVOKProcess(CVOKProcess::kClassID).GetClassID(), 12000029u);
  CVOKAction action(CVOKAction::kClassID);
  EXPECT_EQ(action.GetClassID(), 11000069u);
  EXPECT_EQ(OwnItems(action), (Items{{u"SectionIndex", FALSE},
                                     {u"Enabled", TRUE},
                                     {u"UseNewThread", FALSE},
                                     {u"StopProcessingItems", FALSE},
                                     {u"LookupRedirect", FALSE}}));
  EXPECT_EQ(action.GetThreadPriority(), -15);
  EXPECT_FALSE(action.IsDone());
  // Before the first run the result is -1, which keeps "not run yet" apart from a run that failed
  // (0) or succeeded (1).
  EXPECT_EQ(action.GetLastRunResult(), -1);
}

TEST_F(ActionBasesTest, ProcessLoadsItsDisplayName) {
  CFakeApplication app;
  app.SetText(12345678, u"Mailbox sweep");
  // Installed before the process is built, so that text 12345678 can be found whenever the process
  // looks it up.
  CVOKScopedApplication installed(&app);
  CVOKProcess named(CVOKProcess::kClassID, 12345678);
  EXPECT_EQ(named.GetDisplayNameValue().GetCString(), CString(u"Mailbox sweep"));
  EXPECT_EQ(named.GetDataItem(u"DisplayName"), &named.GetDisplayNameValue());
  CVOKProcess unnamed;
  EXPECT_TRUE(unnamed.GetDisplayNameValue().GetCString().IsEmpty());
  const Items items = OwnItems(unnamed);
  // Guards the index below, since size() - 2 is unsigned and would wrap for a shorter list. Only
  // the last two places are compared, so the items before them may change freely.
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[items.size() - 2], (std::pair<CString, BOOL>{u"DisplayName", TRUE}));
  EXPECT_EQ(items.back(), (std::pair<CString, BOOL>{u"Description", TRUE}));
}

// A process's display name is its item, never a class text of kind 1.
TEST_F(ActionBasesTest, ProcessDisplayNameIsItsItemNotAClassText) {
  CFakeApplication app;
  app.SetText(12345678, u"Mailbox sweep");
  app.SetText(12345679, u"Class text");
  CVOKScopedApplication installed(&app);
  CVOKProcess process(CVOKProcess::kClassID, 12345678);
  // Kind 1 is set to a text that does exist, so a process that took its name from there would
  // answer "Class text" below. The setting has no effect and the kind reads back as 0, while kind
  // 7 keeps its ID.
  process.SetTextResourceID(1, 12345679);
  process.SetTextResourceID(7, 12345679);
  EXPECT_EQ(process.GetTextResourceID(1), 0u);
  EXPECT_EQ(process.GetTextResourceID(7), 12345679u);
  EXPECT_EQ(process.GetTextResourceID(8), 12345679u);  // as kind 7, as any block
  CVOKString name;
  ASSERT_TRUE(process.GetDisplayName(name));
  EXPECT_EQ(name.GetCString(), CString(u"Mailbox sweep"));
}

TEST_F(ActionBasesTest, ConditionsAndExceptionsHoldTwoNamedLists) {
  CVOKConditionsAndExceptions set;
  // The set makes both lists itself, without any call from its user. Their positions are fixed as
  // well as their names, so code may reach them either way.
  ASSERT_EQ(set.GetSubBlockCount(), 2);
  EXPECT_EQ(set.GetSubBlockAt(0)->GetName().GetCString(), CString(u"13000095"));
  EXPECT_EQ(set.GetSubBlockAt(1)->GetName().GetCString(), CString(u"13000098"));
  EXPECT_TRUE(set.IsEnabled());
  EXPECT_EQ(set.GetConditions().GetSubBlockClass(), RUNTIME_CLASS(CVOKCondition));
}

TEST_F(ActionBasesTest, ReservedObjectNamesOfConditionsAndProcesses) {
  CVOKInfoBlock item;
  CVOKCondition condition;
  condition.SetConditionObject(&item);
  CVOKObject* found = nullptr;
  EXPECT_TRUE(condition.GetNamedObject(u"conditionobject", found));
  EXPECT_EQ(found, &item);

  CVOKProcess process;
  // Preset to a real object, so the null seen below must have been written by the lookup. TRUE
  // means that the name is a reserved one, not that an object stands behind it.
  found = &item;
  EXPECT_TRUE(process.GetNamedObject(u"ProcessItem", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(process.BeginItemWithObject(&item));
  EXPECT_TRUE(process.GetNamedObject(u"PROCESSITEM", found));
  EXPECT_EQ(found, &item);
  mINT object(3);
  process.SetActionObject(&object);
  EXPECT_TRUE(process.GetNamedObject(u"ActionObject", found));  // passed on to the action
  EXPECT_EQ(found, &object);
}

TEST_F(ActionBasesTest, GatedEvaluation) {
  CVOKCondition condition;  // the base's Evaluate fails
  CVOKInfoBlock object;
  BOOL result = TRUE;
  // With the gate open, the failure of the evaluation reaches the caller as FALSE with a general
  // error; a null object fares no better.
  EXPECT_FALSE(VOKEvaluateGated(condition, &object, result));
  EXPECT_TRUE(condition.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_FALSE(VOKEvaluateGated(condition, nullptr, result));

  condition.SetEnabledValue(FALSE);  // closed gate: FALSE without error
  condition.ClearErrors();
  // Reset so that the FALSE below must come from the closed gate. The call itself succeeds, which
  // is how a caller tells a disabled condition from a failed one.
  result = TRUE;
  EXPECT_TRUE(VOKEvaluateGated(condition, nullptr, result));
  EXPECT_FALSE(result);
  EXPECT_EQ(condition.GetErrorCount(), 0);
}

// An action that counts its Execute calls.
class CCountingAction : public CVOKAction {
 public:
  int executed = 0;
  // Recorded inside Execute because the mark on the object is gone again once Run has returned.
  BOOL appliedDuringExecute = FALSE;
  BOOL Execute(CVOKObject* object) override {
    ++executed;
    if (auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object)) {
      appliedDuringExecute = block->HasAppliedClass(GetRuntimeClass());
    }
    return TRUE;
  }
};

// The counter shows which inputs reach Execute: 1 after the condition, still 1 after the plain
// block, 2 after null. A plain info block is refused because it is a base of the required class,
// not a kind of it; it gets an error on the action and no applied mark. A null object passes
// without the class check.
TEST_F(ActionBasesTest, ExecuteOnInputChecksTheInputClass) {
  CCountingAction action;
  CVOKCondition rightKind;
  ASSERT_TRUE(
      CVOKInputInfo::SetInputInfoClass(action.GetInputInfo(), CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKCondition))));
  EXPECT_TRUE(action.Run(&rightKind, FALSE));
  EXPECT_EQ(action.executed, 1);
  EXPECT_TRUE(action.appliedDuringExecute);
  EXPECT_FALSE(rightKind.HasAppliedClass(action.GetRuntimeClass()));

  CVOKInfoBlock wrongKind;
  EXPECT_FALSE(action.Run(&wrongKind, FALSE));
  EXPECT_EQ(action.executed, 1);
  EXPECT_TRUE(action.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_FALSE(wrongKind.HasAppliedClass(action.GetRuntimeClass()));

  EXPECT_TRUE(action.Run(nullptr, FALSE));  // no object: Execute(null)
  EXPECT_EQ(action.executed, 2);
}

TEST_F(ActionBasesTest, UniqueKeysMatchIgnoresLetterCase) {
  class CKeyed : public CVOKInfoBlock {
   public:
    // The key item refers to the member itself, so assigning m_key later changes the block's key
    // without registering it again; the second comparison below relies on this.
    explicit CKeyed(const char16_t* key) : m_key(key) { SetUniqueKeyDataItem(&m_key, CVOKInfoBlock::kItemNotSaved); }
    CVOKString m_key;
  };
  CKeyed source(u"Mailbox-A");
  CKeyed destination(u"MAILBOX-a");
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&source);
  pair.SetDestination(&destination);
  CZCVOKInfoBlockUniqueKeysMatch match;
  BOOL result = FALSE;
  // The return value says whether the keys could be compared, and result says whether they match.
  // Different keys therefore still return TRUE, while a missing destination or an input that is no
  // pair returns FALSE.
  EXPECT_TRUE(match.Evaluate(&pair, result));
  EXPECT_TRUE(result);
  destination.m_key = CString(u"Mailbox-B");
  EXPECT_TRUE(match.Evaluate(&pair, result));
  EXPECT_FALSE(result);
  pair.SetDestination(nullptr);
  EXPECT_FALSE(match.Evaluate(&pair, result));
  EXPECT_FALSE(match.Evaluate(&source, result));
}

TEST_F(ActionBasesTest, ExceptionAdoptsItsConditionsItems) {
  CVOKException exception;
  CVOKCondition condition;
  exception.SetCondition(&condition);
  EXPECT_TRUE(condition.IsInException());
  EXPECT_EQ(exception.FindSubBlock(u"ExceptionCondition"), &condition);
  // Both names lead to the same object, so a change made through the exception is seen by the
  // condition.
  EXPECT_EQ(exception.GetDataItem(u"Intensive"), condition.GetDataItem(u"Intensive"));
  EXPECT_EQ(exception.GetCondition(), &condition);
  // Taking the condition out as an ordinary sub-block must also clear its in-exception state, not
  // only a release by the exception.
  exception.RemoveSubBlock(&condition);
  EXPECT_FALSE(condition.IsInException());
}

// An exception that lets go of its condition before the condition goes.
class CReleasingException : public CVOKException {
 public:
  using CVOKException::ReleaseCondition;
};

TEST_F(ActionBasesTest, AReleasedConditionAndItsListsAreNoLongerSkippedByWalks) {
  CReleasingException exception;
  CVOKCondition condition;
  CVOKInfoBlock selection;
  // Added before the condition is handed over, so the exception finds the list there to adopt. It
  // then counts as a sub-block of the exception too, although it was only added to the condition.
  condition.AddSubBlock(&selection, 1, u"Selection");
  exception.SetCondition(&condition);
  ASSERT_TRUE(exception.IsSubBlock(&selection));
  EXPECT_TRUE(exception.IsWalkExcluded(&condition));
  EXPECT_TRUE(exception.IsWalkExcluded(&selection));
  exception.ReleaseCondition();
  EXPECT_FALSE(exception.IsSubBlock(&condition));
  EXPECT_FALSE(exception.IsSubBlock(&selection));
  // A block added later (perhaps at a freed one's address) is walked.
  EXPECT_FALSE(exception.IsWalkExcluded(&condition));
  // Membership and walk exclusion are checked separately, for the condition and for its list,
  // because a release that undid only one of them would leave the other behind.
  EXPECT_FALSE(exception.IsWalkExcluded(&selection));
}

}  // namespace
