// The window info block: the block it shows, its listed configurations, the
// read-only display of an external configuration (host_window_test.cpp
// shows its dialog).
#include <gtest/gtest.h>

#include "dialog/wizard/window_step.h"
#include "dialog_fixture.h"
#include "infoblock/block/block_display.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "platform/ui/pickers.h"

namespace dialog_tests {
namespace {

// Exercises how a window picks the block it shows and how it reads and writes the blocks named on
// its two lookup lists. The tests call the window directly and open no dialog. A counting block
// stands at the far end: its saves and reads counters show how often a pass reached it, and its
// failSave and failRead switches make a pass meet an error. Most tests set the shown block first,
// because the lookup InfoBlock resolves to it, and then run ReadListedConfigs or
// WriteListedConfigs. This constant is the error code expected on the window after a pass that
// failed.
constexpr DWORD kGeneralFailure = 16000115;

class WindowTest : public DialogTest {
 protected:
  // GoogleTest builds a new fixture for each test, so the lists, flags and error codes of one test
  // do not reach the next.
  CVOKWindow m_window;
};

TEST_F(WindowTest, TheNameInfoBlockGivesTheShownBlockInAnyCase) {
  CCountingBlock block;
  m_window.SetShownBlock(&block);
  for (const char16_t* name : {u"InfoBlock", u"infoblock", u"INFOBLOCK"}) {
    CVOKObject* found = nullptr;
    EXPECT_TRUE(m_window.GetNamedObject(CString(name), found));
    EXPECT_EQ(found, &block);
  }
  EXPECT_EQ(VOKFindByLookup(&m_window, CVOKLookup(CString(u"InfoBlock")), FALSE), &block);
  m_window.SetShownBlock(nullptr);
  // Starts out non-null so that the check below proves the call wrote null. The name itself is
  // still known, hence TRUE with no object.
  CVOKObject* found = &block;
  EXPECT_TRUE(m_window.GetNamedObject(CString(u"InfoBlock"), found));
  EXPECT_EQ(found, nullptr);
}

TEST_F(WindowTest, TheBlockToShowComesFromTheShownBlockTheLookupOrTheClass) {
  CCountingBlock block;
  CCountingBlock other;
  // Without a class, a lookup or a shown block there is none.
  EXPECT_EQ(m_window.GetInfoBlock(&block), nullptr);

  // With a class, a candidate of that class is taken.
  CVOKWindow typed(CVOKWindow::kClassID, RUNTIME_CLASS(CCountingBlock));
  EXPECT_EQ(typed.GetInfoBlock(&block), &block);
  // Taking the candidate does not store it: the shown block stays null until SetShownBlock sets
  // it.
  EXPECT_EQ(typed.GetShownBlock(), nullptr);
  EXPECT_EQ(typed.GetInfoBlock(nullptr), nullptr);

  // A shown block wins over the candidate.
  typed.SetShownBlock(&other);
  EXPECT_EQ(typed.GetInfoBlock(&block), &other);

  // The window lookup resolves from the window and marks the lookup set.
  CVOKWindow looking;
  other.SetName(u"Target");
  // The lookup Target can resolve only once the window holds a sub-block of that name.
  looking.AddSubBlock(&other, 0);
  EXPECT_FALSE(looking.IsLookupSet());
  ASSERT_TRUE(looking.SetLookup(CVOKLookup(CString(u"Target"))));
  EXPECT_TRUE(looking.IsLookupSet());
  EXPECT_EQ(looking.GetInfoBlock(&block), &other);
  looking.RemoveSubBlock(&other);
}

TEST_F(WindowTest, TheReadAndWriteListsKeepOneEntryPerLookup) {
  const CVOKLookup lookup(CString(u"Parent"));
  ASSERT_NE(m_window.AddWriteConfigLookup(lookup, TRUE, FALSE), nullptr);
  ASSERT_NE(m_window.AddWriteConfigLookup(lookup, FALSE, TRUE), nullptr);
  EXPECT_EQ(m_window.GetWriteList().GetCount(), 1);
  // The two calls pass opposite flags for one lookup. They end in one entry, and that entry still
  // reports fail-on-error.
  EXPECT_TRUE(m_window.GetWriteList().GetObject(0)->GetFailOnError());
  EXPECT_TRUE(m_window.IsOnWriteConfigList(lookup));
  EXPECT_FALSE(m_window.IsOnReadConfigList(lookup));
}

TEST_F(WindowTest, APlainWindowWritesItsOwnBlockWithFailOnError) {
  CCountingBlock block;
  m_window.SetShownBlock(&block);
  // Nothing was put on the write list beforehand. The pass itself leaves one entry there, with
  // fail-on-error set.
  ASSERT_TRUE(m_window.WriteListedConfigs(&block, nullptr));
  EXPECT_EQ(block.saves, 1);
  EXPECT_FALSE(block.lastSaveCache);
  ASSERT_EQ(m_window.GetWriteList().GetCount(), 1);
  EXPECT_TRUE(m_window.GetWriteList().GetObject(0)->GetFailOnError());

  // A failing save with fail-on-error fails the window with the block's
  // errors.
  block.failSave = true;
  EXPECT_FALSE(m_window.WriteListedConfigs(&block, nullptr));
  EXPECT_TRUE(m_window.HasErrorCode(kGeneralFailure));
}

TEST_F(WindowTest, AStepWithAnEmptyWriteListWritesNothing) {
  CVOKWindowStep step;
  CCountingBlock block;
  step.SetShownBlock(&block);
  // Unlike a plain window, a step adds no entry of its own, so its pass succeeds without saving
  // and the list stays empty.
  EXPECT_TRUE(step.WriteListedConfigs(&block, nullptr));
  EXPECT_EQ(block.saves, 0);
  EXPECT_EQ(step.GetWriteList().GetCount(), 0);
}

TEST_F(WindowTest, ABlockReachedByTwoEntriesIsWrittenOnce) {
  CCountingBlock block;
  block.ownFile = false;
  block.SetName(u"Target");
  m_window.AddSubBlock(&block, 0);
  m_window.SetShownBlock(&block);
  // InfoBlock reaches the block as the shown block, Target reaches it as a named sub-block. The
  // lookups differ, so both entries stay, yet the pass saves the one object behind them a single
  // time.
  m_window.AddWriteConfigLookup(CVOKLookup(CString(u"InfoBlock")), TRUE, TRUE);
  m_window.AddWriteConfigLookup(CVOKLookup(CString(u"Target")), TRUE, FALSE);
  ASSERT_EQ(m_window.GetWriteList().GetCount(), 2);
  ASSERT_TRUE(m_window.WriteListedConfigs(&block, nullptr));
  EXPECT_EQ(block.saves, 1);
  EXPECT_TRUE(block.lastSaveCache);
  // The window is a fixture member and outlives the local block, so it must let go of the pointer
  // before the test body ends.
  m_window.RemoveSubBlock(&block);
}

TEST_F(WindowTest, WritingSkipsWhatTheFlagsKeepAndStopsAtAnUnreachableBlock) {
  CCountingBlock block;
  block.ownFile = false;
  m_window.SetShownBlock(&block);
  // Adds the entry by hand because the one a plain window makes for itself has fail-on-error set,
  // which would turn the failed save further down into a failed pass.
  m_window.AddWriteConfigLookup(CVOKLookup(CString(u"InfoBlock")), FALSE, FALSE);

  // Each flag is cleared again before the next step, so that only one of them at a time can
  // explain a missing save.
  m_window.SetNoWrite(TRUE);
  EXPECT_TRUE(m_window.WriteListedConfigs(&block, nullptr));
  EXPECT_EQ(block.saves, 0);
  m_window.SetNoWrite(FALSE);

  m_window.SetKeepOwnBlock(TRUE);
  EXPECT_TRUE(m_window.WriteListedConfigs(&block, nullptr));
  EXPECT_EQ(block.saves, 0);
  m_window.SetKeepOwnBlock(FALSE);

  // A save that fails without fail-on-error does not stop the pass.
  block.failSave = true;
  EXPECT_TRUE(m_window.WriteListedConfigs(&block, nullptr));
  // The counter includes the failed attempt, which shows that the save was tried and its error
  // passed over.
  EXPECT_EQ(block.saves, 1);

  // A lookup that reaches no block fails the pass even without fail-on-error. The failing save
  // cannot be the cause, since the pass above succeeded with it.
  m_window.AddWriteConfigLookup(CVOKLookup(CString(u"NoSuchBlock")), FALSE, FALSE);
  EXPECT_FALSE(m_window.WriteListedConfigs(&block, nullptr));
  EXPECT_TRUE(m_window.HasErrorCode(kGeneralFailure));
}

TEST_F(WindowTest, ReadingReadsEveryListedBlockAgainUnlessTheWindowReadsNothing) {
  CCountingBlock block;
  m_window.SetShownBlock(&block);
  ASSERT_TRUE(m_window.ReadListedConfigs(&block, nullptr));
  EXPECT_EQ(block.reads, 1);
  // A second pass reads the block again, taking the counter from 1 to 2, but puts no second entry
  // on the read list.
  ASSERT_TRUE(m_window.ReadListedConfigs(&block, nullptr));
  EXPECT_EQ(block.reads, 2);
  EXPECT_EQ(m_window.GetReadList().GetCount(), 1);

  m_window.SetNoRead(TRUE);
  ASSERT_TRUE(m_window.ReadListedConfigs(&block, nullptr));
  EXPECT_EQ(block.reads, 2);
  m_window.SetNoRead(FALSE);

  // The no-read flag had to be cleared first, or the pass would succeed without ever meeting this
  // error.
  block.failRead = true;
  EXPECT_FALSE(m_window.ReadListedConfigs(&block, nullptr));
  EXPECT_TRUE(m_window.HasErrorCode(kGeneralFailure));
}

// The items are checked through a plain control object after the reads: an
// item whose source does not resolve fails the reading.
TEST_F(WindowTest, ReadingChecksEveryItemThroughAControl) {
  // An item with an empty lookup has no source to resolve, so it passes the check. The next one
  // names a source that does not exist.
  m_window.AddItem(1001, CVOKLookup(), 9999);
  ASSERT_TRUE(m_window.ReadListedConfigs(nullptr, nullptr));
  m_window.AddItem(1002, CVOKLookup(CString(u"NoSuchItem")), 9999);
  EXPECT_FALSE(m_window.ReadListedConfigs(nullptr, nullptr));
}

TEST_F(WindowTest, AnExternalConfigurationIsShownReadOnly) {
  // With no shown block there is nothing to display, and the preparation refuses.
  EXPECT_FALSE(m_window.PrepareExternalConfigDisplay(nullptr));
  CCountingBlock block;
  m_window.SetShownBlock(&block);
  ASSERT_TRUE(m_window.PrepareExternalConfigDisplay(nullptr));
  EXPECT_EQ(m_window.GetItem(1)->GetTextOverride().GetCString(), CString(u"<%Resource=15000616%>"));
  EXPECT_FALSE(m_window.GetItem(2)->IsVisible());
  EXPECT_TRUE(m_window.IsNoWrite());
  EXPECT_TRUE(m_window.IsKeepOwnBlock());
  // The flags set by the preparation make the write pass succeed without a save.
  EXPECT_TRUE(m_window.WriteListedConfigs(&block, nullptr));
  EXPECT_EQ(block.saves, 0);
}

TEST_F(WindowTest, TheWindowServicesTellWindowsApart) {
  const VOKWindowServices& services = WindowServices();
  ASSERT_NE(services.isWindow, nullptr);
  CCountingBlock block;
  EXPECT_TRUE(services.isWindow(&m_window));
  EXPECT_FALSE(services.isWindow(&block));
  // The service takes the window by pointer and changes the same state that the window's own
  // getters report.
  services.setNoWrite(&m_window, TRUE);
  EXPECT_TRUE(m_window.IsNoWrite());
  services.setTitleTextID(&m_window, 15000001);
  EXPECT_EQ(m_window.GetTitleTextID(), 15000001u);
}

TEST_F(WindowTest, StepsAreFoundByNameExactlyFirst) {
  // The lower-case step is made first on purpose: a search that took the first match in any case
  // would return it for Welcome too.
  CVOKWindowStep* lower =
      static_cast<CVOKWindowStep*>(m_window.CreateSubBlock(RUNTIME_CLASS(CVOKWindowStep), 0, CString(u"welcome"), -1));
  CVOKWindowStep* exact =
      static_cast<CVOKWindowStep*>(m_window.CreateSubBlock(RUNTIME_CLASS(CVOKWindowStep), 0, CString(u"Welcome"), -1));
  m_window.CreateSubBlock(RUNTIME_CLASS(CCountingBlock), 0, CString(u"Block"), -1);
  EXPECT_EQ(m_window.FindStep(CString(u"Welcome")), exact);
  EXPECT_EQ(m_window.FindStep(CString(u"welcome")), lower);
  // No step is spelled this way, so the search falls back to ignoring case and gives the step made
  // first.
  EXPECT_EQ(m_window.FindStep(CString(u"WELCOME")), lower);
  // A block of this name exists but is not a step, so matching the name is not enough.
  EXPECT_EQ(m_window.FindStep(CString(u"Block")), nullptr);
  EXPECT_EQ(m_window.FindStep(CString(u"None")), nullptr);
}

}  // namespace
}  // namespace dialog_tests
