// Running actions for a block (directly, as temporary actions, on a source
// and destination), reading the parent's configuration of a block stored
// with it, and the framework's maintenance actions on info blocks.
#include <gtest/gtest.h>

#include "infoblock/tests/running_fixture.h"

#include <vector>

#include "infoblock/rules/action.h"
#include "infoblock/rules/framework_actions.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// An action that records what it ran on; it may fail.
class CRecordingAction : public CVOKAction {
  // The dynamic-creation macros give this class a runtime class that can make instances, which the
  // temporary-action test needs: it passes only RUNTIME_CLASS(CRecordingAction) and never
  // constructs the action itself.
  DECLARE_DYNCREATE(CRecordingAction)

 public:
  std::vector<CVOKObject*> objects;
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  CVOKInfoBlock* parentSeen = nullptr;
  BOOL fail = FALSE;
  BOOL Execute(CVOKObject* object) override {
    objects.push_back(object);
    // The parent is sampled during the run, so a test can check which block the action was
    // attached to while it executed.
    parentSeen = GetParent();
    // The downcast yields null for an object that is not a pair, so a run on a plain value leaves
    // source and destination as they were.
    if (auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object)) {
      source = pair->GetSource();
      destination = pair->GetDestination();
    }
    // The object is recorded before this point, so a failing run counts in objects as well; tests
    // tell a refused run from a failed one by that.
    return fail ? ErrorFailEmpty() : TRUE;
  }
};

IMPLEMENT_DYNCREATE(CRecordingAction, CVOKAction)

// A block whose configuration read is counted and may fail.
class CConfiguredBlock : public CVOKInfoBlock {
 public:
  int reads = 0;
  BOOL failRead = FALSE;
  BOOL ConfigRead(const CString&, BOOL, BOOL* read) override {
    // The out flag is optional and is set even when the read is about to fail, so only the return
    // value reports the failure.
    if (read != nullptr) *read = TRUE;
    ++reads;
    return failRead ? ErrorFailEmpty() : TRUE;
  }
};

// A block whose configuration save is counted and may fail.
class CSavedBlock : public CVOKInfoBlock {
 public:
  int saves = 0;
  BOOL savedCache = TRUE;
  BOOL failSave = FALSE;
  BOOL SaveConfig(BOOL cache) override {
    // Counting comes before the result is chosen, so saves also includes failed attempts; a count
    // that stays at zero means the save was never tried.
    ++saves;
    savedCache = cache;
    return failSave ? ErrorFailEmpty() : TRUE;
  }
};

class RunActionTest : public RunningFixture {};

TEST_F(RunActionTest, AnActionRunsForTheBlockUnlessItsGateIsClosed) {
  CVOKInfoBlock block;
  CRecordingAction action;
  mINT input(3);
  EXPECT_TRUE(VOKRunAction(block, &action, &input, nullptr));
  // Without a destination the action receives the input object itself, not a wrapper around it.
  EXPECT_EQ(action.objects, (std::vector<CVOKObject*>{&input}));

  // A switched-off action is skipped with success.
  mBOOL off(FALSE);
  action.SetDataItemValue(u"Enabled", &off);
  EXPECT_TRUE(VOKRunAction(block, &action, &input, nullptr));
  // The count still stands at 1 although the call returned TRUE: the closed gate keeps Execute
  // from being reached.
  EXPECT_EQ(action.objects.size(), 1u);
  mBOOL on(TRUE);
  action.SetDataItemValue(u"Enabled", &on);

  // A failing run: the action's errors reach the block.
  action.fail = TRUE;
  EXPECT_FALSE(VOKRunAction(block, &action, &input, nullptr));
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_EMPTY));

  // No action, not an action, a blocked block: 16000115.
  CVOKInfoBlock other;
  // The earlier failure left its code on the block; clearing it makes the general code checked
  // below come from the refused calls.
  block.ClearErrors();
  EXPECT_FALSE(VOKRunAction(block, nullptr, &input, nullptr));
  // An info block is a valid object but not an action, so it is turned down in the same way as the
  // null action.
  EXPECT_FALSE(VOKRunAction(block, &other, &input, nullptr));
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_GENERAL));
  // With failing switched off again, the refusal in the next scope can only come from the block
  // being suppressed.
  action.fail = FALSE;
  {
    CVOKReadSuppressScope blocked(&block);
    EXPECT_FALSE(VOKRunAction(block, &action, &input, nullptr));
  }
  // Two runs reached Execute: the first one and the failing one. The skipped run and the three
  // refused ones added nothing.
  EXPECT_EQ(action.objects.size(), 2u);
}

TEST_F(RunActionTest, WithADestinationTheActionRunsOnASourceAndDestinationPair) {
  CVOKInfoBlock block;
  CVOKInfoBlock source;
  CVOKInfoBlock destination;
  CRecordingAction action;
  EXPECT_TRUE(VOKRunAction(block, &action, &source, &destination));
  // The recorded pointers are those of the test's own blocks, so they can still be compared after
  // the pair that carried them has ended.
  EXPECT_EQ(action.source, &source);
  EXPECT_EQ(action.destination, &destination);
  EXPECT_EQ(action.GetActionObject(), nullptr);  // the pair is gone
}

TEST_F(RunActionTest, TemporaryActionsAreMadeOnceAndReused) {
  CVOKInfoBlock block;
  CVOKObject* first = nullptr;
  CVOKObject* second = nullptr;
  mINT input(1);
  const CVOKPtrRuntimeClass actionClass(RUNTIME_CLASS(CRecordingAction));
  EXPECT_TRUE(VOKRunTempAction(block, actionClass, &input, nullptr, &first));
  EXPECT_TRUE(VOKRunTempAction(block, actionClass, &input, nullptr, &second));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // The out parameter has the base type; the cast holds because the action was made from
  // actionClass, which is CRecordingAction.
  auto* action = static_cast<CRecordingAction*>(first);
  // Both runs landed in one objects vector, which shows that the second call reused the instance
  // instead of making another.
  EXPECT_EQ(action->objects.size(), 2u);
  EXPECT_EQ(action->parentSeen, &block);
  CVOKInfoBlock* actions = block.GetTempSubBlock(CVOKString(u"TempActions"));
  ASSERT_NE(actions, nullptr);
  // The two calls left a single entry in the "TempActions" temporary sub-block, where the action
  // is kept between runs.
  EXPECT_EQ(actions->GetSubBlockCountDirect(), 1);

  // A class that makes no action: 16000115.
  EXPECT_FALSE(VOKRunTempAction(block, CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKInfoBlock)), &input, nullptr, nullptr));
  EXPECT_FALSE(VOKRunTempAction(block, CVOKPtrRuntimeClass(), &input, nullptr, nullptr));
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_GENERAL));
}

TEST_F(RunActionTest, ABlockStoredWithItsParentReadsTheParentsConfiguration) {
  CVOKInfoBlock alone;
  // A block without a parent answers TRUE, with no configuration to read.
  EXPECT_TRUE(alone.IsSavedWithParent());

  CConfiguredBlock parent;
  // The second argument is the sub-block's flag: 1 marks it as stored with the parent, 0 keeps it
  // apart.
  CVOKInfoBlock* stored = parent.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"stored"), -1);
  CVOKInfoBlock* apart = parent.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"apart"), -1);
  EXPECT_TRUE(stored->IsSavedWithParent());
  // The question itself triggers the read of the parent's configuration, once for this call.
  EXPECT_EQ(parent.reads, 1);
  EXPECT_FALSE(apart->IsSavedWithParent());
  // For the unflagged block the error goes on the child, and the parent's read count stays at 1
  // because the flag is tested first.
  EXPECT_TRUE(apart->HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_EQ(parent.reads, 1);

  parent.failRead = TRUE;
  EXPECT_FALSE(stored->IsSavedWithParent());
  // The code raised by the parent's failed read is found on the child that asked.
  EXPECT_TRUE(stored->HasErrorCode(VOK_ERROR_EMPTY));
}

// --- Maintenance actions -----------------------------------------------------------

// A block with numbered sub-blocks of its declared class.
class CIndexedBlock : public CVOKInfoBlock {
 public:
  CIndexedBlock() { SetSubBlockClass(RUNTIME_CLASS(CVOKInfoBlock), 1); }
};

// Sub-blocks with an "Index" item.
class CIndexed : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CIndexed)

 public:
  CIndexed() { AddIndexDataItem(&m_index, CVOKInfoBlock::kItemSaved); }
  mINT m_index;
};

IMPLEMENT_DYNCREATE(CIndexed, CVOKInfoBlock)

std::vector<INT> IndexesOf(const CVOKInfoBlock& block) {
  std::vector<INT> indexes;
  for (INT i = 0; i < block.GetSubBlockCountDirect(); ++i) {
    // A child of another class is listed as -1, so its position stays visible in the comparisons.
    auto* child = DYNAMIC_DOWNCAST(CIndexed, block.GetSubBlockAt(i));
    indexes.push_back(child != nullptr ? child->m_index.GetValue() : -1);
  }
  return indexes;
}

TEST_F(RunActionTest, SubBlocksAreReversedAndSortedByIndex) {
  CIndexedBlock block;
  // This replaces the class declared by the constructor, so creating with a null class below makes
  // CIndexed blocks and the cast holds.
  block.SetSubBlockClass(RUNTIME_CLASS(CIndexed), 1);
  for (INT index : {2, 7, 4}) {
    static_cast<CIndexed*>(block.CreateSubBlock(nullptr, 1, CString(), -1))->m_index.SetValue(index);
  }
  CZAVOKInfoBlockSubBlocksOrderReverse reverse;
  EXPECT_TRUE(reverse.Run(&block, FALSE));
  EXPECT_EQ(IndexesOf(block), (std::vector<INT>{4, 7, 2}));

  CZAVOKInfoBlockSubBlocksOrderSortByIndex sort;
  EXPECT_TRUE(sort.Run(&block, FALSE));
  EXPECT_EQ(IndexesOf(block), (std::vector<INT>{2, 4, 7}));
  // Smallest first is the default, as the run above shows; FALSE in "MinimumFirst" turns 2, 4, 7
  // into 7, 4, 2.
  mBOOL largestFirst(FALSE);
  sort.SetDataItemValue(u"MinimumFirst", &largestFirst);
  EXPECT_TRUE(sort.Run(&block, FALSE));
  EXPECT_EQ(IndexesOf(block), (std::vector<INT>{7, 4, 2}));

  // A block with one sub-block stays; one with a sub-block of another class
  // keeps its order and fails the action.
  CIndexedBlock single;
  single.SetSubBlockClass(RUNTIME_CLASS(CIndexed), 1);
  single.CreateSubBlock(nullptr, 1, CString(), -1);
  EXPECT_TRUE(reverse.Run(&single, FALSE));
  block.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"other"), -1);
  EXPECT_FALSE(reverse.Run(&block, FALSE));
  EXPECT_TRUE(reverse.HasErrorCode(VOK_ERROR_GENERAL));
  // The failed reversal moved nothing: 7, 4, 2 stand as sorted before, followed by the foreign
  // block as -1.
  EXPECT_EQ(IndexesOf(block), (std::vector<INT>{7, 4, 2, -1}));
  EXPECT_FALSE(sort.Run(nullptr, FALSE));
}

TEST_F(RunActionTest, SubBlocksAreCreatedResetAndConfigurationsRead) {
  CIndexedBlock block;
  CZAVOKInfoBlockSubBlockCreate create;
  EXPECT_TRUE(create.Run(&block, FALSE));  // the declared class
  EXPECT_EQ(create.GetResult().GetTyped(), block.GetSubBlockAt(0));
  // A class set on the action takes precedence over the one the block declares.
  create.GetCreateType() = CVOKPtrRuntimeClass(RUNTIME_CLASS(CIndexed));
  EXPECT_TRUE(create.Run(&block, FALSE));
  EXPECT_NE(DYNAMIC_DOWNCAST(CIndexed, create.GetResult().GetTyped()), nullptr);
  EXPECT_EQ(block.GetSubBlockCountDirect(), 2);
  CVOKInfoBlock plain;
  CZAVOKInfoBlockSubBlockCreate noClass;
  EXPECT_FALSE(noClass.Run(&plain, FALSE));
  // With neither a create type nor a declared class nothing is made, and the result stays null.
  EXPECT_EQ(noClass.GetResult().GetTyped(), nullptr);

  CIndexed indexed;
  indexed.m_index.SetValue(9);
  CZAVOKInfoBlockReset reset;
  EXPECT_TRUE(reset.Run(&indexed, FALSE));
  EXPECT_EQ(indexed.m_index.GetValue(), 0);
  EXPECT_FALSE(reset.Run(nullptr, FALSE));

  CConfiguredBlock configured;
  CZAVOKInfoBlockConfigRead read;
  EXPECT_FALSE(read.Run(&configured, FALSE));  // no configuration ID
  EXPECT_EQ(configured.reads, 0);
  // A configuration ID is the precondition for reading: without one the action failed before
  // calling ConfigRead, so reads was still 0.
  configured.SetConfigID(12);
  EXPECT_TRUE(read.Run(&configured, FALSE));
  EXPECT_EQ(configured.reads, 1);
  configured.failRead = TRUE;
  EXPECT_FALSE(read.Run(&configured, FALSE));
  EXPECT_TRUE(read.HasErrorCode(VOK_ERROR_EMPTY));

  CSavedBlock saved;
  CZAVOKInfoBlockConfigSave save;
  EXPECT_FALSE(save.Run(&saved, FALSE));  // no configuration ID
  EXPECT_EQ(saved.saves, 0);
  saved.SetConfigID(12);
  EXPECT_TRUE(save.Run(&saved, FALSE));
  EXPECT_EQ(saved.saves, 1);
  EXPECT_FALSE(saved.savedCache);  // the configuration file, not the cache
  saved.failSave = TRUE;
  EXPECT_FALSE(save.Run(&saved, FALSE));
  // As with reading, the block's error code is passed on to the action that ran on it.
  EXPECT_TRUE(save.HasErrorCode(VOK_ERROR_EMPTY));
}

}  // namespace
