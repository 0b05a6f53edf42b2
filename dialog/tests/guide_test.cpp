// Guides, their steps and how a guide moves between them; tabbed windows;
// the standard pages and the process-run page.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "dialog/wizard/guide.h"
#include "dialog/wizard/process_run.h"
#include "dialog_fixture.h"
#include "engine/exceptions.h"
#include "infoblock/rules/action_process.h"
#include "platform/ui/pickers.h"
#include "testsupport/fake_application.h"

namespace dialog_tests {

// A condition that holds for a block named "Yes" and fails on a block
// named "Fail".
class CNameCondition : public CVOKCondition {
  // The tests create the condition from its runtime class, which needs this declaration and a
  // constructor without arguments.
  DECLARE_DYNCREATE(CNameCondition)

 public:
  // The return value tells whether the evaluation worked, and the result tells whether the
  // condition holds. A caller must look at the result only after TRUE.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    // Null or an object that is no block gets an empty name. The condition then does not hold, but
    // the evaluation succeeds.
    const CString name = block != nullptr ? block->GetName().GetCString() : CString();
    // Leaves the result untouched, so this case can be told from a condition that was evaluated
    // and does not hold.
    if (name == CString(u"Fail")) return ErrorFail();
    result = name == CString(u"Yes") ? TRUE : FALSE;
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CNameCondition, CVOKCondition)

namespace {

class GuideTest : public DialogTest {
 protected:
  // A step named as given that is available only for a block named "Yes".
  CVOKWindowStep* AddConditionedStep(CVOKWindowGuide& guide, const char16_t* name) {
    // The step has to be in the guide first, because the condition is attached by the step's name.
    CVOKWindowStep* step = guide.AddStep(CString(name), RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), -1);
    CVOKPtrAutoDeleteObject condition;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(condition.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CNameCondition))));
    EXPECT_NE(guide.AddStepCondition(CString(name), condition, CVOKLookup()), nullptr);
    return step;
  }
};

// A guide made without arguments has its buttons but no steps. The welcome page is added only when
// the first argument asks for it.
TEST_F(GuideTest, AGuideDeclaresItsButtonsAndItsWelcomePage) {
  CVOKWindowGuide plain;
  EXPECT_EQ(plain.GetStepCount(), 0);
  EXPECT_EQ(plain.GetTemplateID(), 0u);
  for (DWORD button : {23002u, 23003u, 23001u, 23000u, 9u, 23575u}) {
    EXPECT_NE(DYNAMIC_DOWNCAST(CZZVOKWindowButton, plain.GetItem(button)), nullptr) << button;
  }
  // This button exists from the start but is hidden, so a window can show it without having to add
  // it.
  EXPECT_FALSE(plain.GetItem(23575)->IsVisible());
  EXPECT_TRUE(plain.GetItem(23002)->IsVisible());
  EXPECT_TRUE(plain.IsOfferDoNotShow());
  EXPECT_EQ(plain.GetAdvertisement().GetParent(), &plain);

  // Without welcoming existing blocks the page carries the not-new
  // exception.
  CVOKWindowGuide welcoming(TRUE);
  // Guards the access to step 0 below.
  ASSERT_EQ(welcoming.GetStepCount(), 1);
  auto* welcome = DYNAMIC_DOWNCAST(CZWGVOKWelcome, welcoming.GetStepAt(0));
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->GetName().GetCString(), CString(u"Welcome"));
  EXPECT_TRUE(welcome->IsNoHeader());
  ASSERT_EQ(welcome->GetWindowConditions().GetExceptions().GetSubBlockCount(), 1);
  EXPECT_NE(DYNAMIC_DOWNCAST(CZEVOKInfoBlockIsNotNew, welcome->GetWindowConditions().GetExceptions().GetSubBlockAt(0)),
            nullptr);
  EXPECT_FALSE(welcoming.IsFinishAtLastStepOnly());
  // The welcome page shows the guide.
  EXPECT_EQ(welcome->GetInfoBlock(nullptr), &welcoming);

  // The last argument is the one under test: it welcomes existing blocks too. The arguments before
  // it are spelled out only to reach it.
  CVOKWindowGuide existing(TRUE, CVOKWindowGuide::kClassID, nullptr, 0, TRUE);
  ASSERT_EQ(existing.GetStepCount(), 1);
  // Without the not-new exception the welcome page is also available for a block that exists
  // already.
  EXPECT_EQ(existing.GetStepAt(0)->GetWindowConditions().GetExceptions().GetSubBlockCount(), 0);
  EXPECT_TRUE(existing.IsFinishAtLastStepOnly());
}

TEST_F(GuideTest, StepsAreAddedFoundAndRemovedByName) {
  CVOKWindowGuide guide(TRUE);
  // Index -1 appends the step at the end.
  CVOKWindowStep* last = guide.AddStep(CString(u"Last"), RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), -1);
  // The welcome page keeps the first place, so the order becomes Welcome, First, Last.
  CVOKWindowStep* first = guide.AddStep(CString(u"First"), RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), 0);
  ASSERT_NE(last, nullptr);
  ASSERT_NE(first, nullptr);
  // Index 0 goes behind the welcome page.
  EXPECT_EQ(guide.GetStepAt(1), first);
  EXPECT_EQ(guide.GetStepAt(2), last);
  // Names are compared without regard to case.
  EXPECT_EQ(guide.FindStep(CString(u"first")), first);
  // A class that makes no step adds nothing.
  EXPECT_EQ(guide.AddStep(CString(u"Odd"), RUNTIME_CLASS(CVOKWindowColumns), CVOKLookup(), -1), nullptr);
  EXPECT_EQ(guide.GetStepCount(), 3);
  CVOKPtrAutoDeleteObject condition;
  ASSERT_TRUE(condition.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CNameCondition))));
  // The condition finds no step of that name and is not attached to any other.
  EXPECT_EQ(guide.AddStepCondition(CString(u"Missing"), condition, CVOKLookup()), nullptr);
  guide.SetStepTextID(CString(u"Last"), 17000121);
  EXPECT_EQ(last->GetResourceTextID(), 17000121u);
  // A text id of 0 is ignored: the id set before stays.
  guide.SetStepTextID(CString(u"Last"), 0);
  EXPECT_EQ(last->GetResourceTextID(), 17000121u);
  EXPECT_TRUE(guide.RemoveStep(CString(u"FIRST")));
  EXPECT_EQ(guide.GetStepCount(), 2);
  // The step is gone after the first removal, so the second finds nothing and reports it.
  EXPECT_FALSE(guide.RemoveStep(CString(u"First")));
}

// The steps are A at 0, B at 1 and C at 2, and only B has a condition. For the block "No" the way
// forward is 0, 2 and the way back from 2 is 0; for "Yes" it passes through 1 in both directions.
TEST_F(GuideTest, TheGuideMovesOverAvailableStepsOnly) {
  CVOKWindowGuide guide;
  guide.AddStep(CString(u"A"), RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), -1);
  AddConditionedStep(guide, u"B");
  guide.AddStep(CString(u"C"), RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), -1);
  CVOKInfoBlock no(0);
  no.SetName(u"No");
  CVOKInfoBlock yes(0);
  yes.SetName(u"Yes");
  CVOKInfoBlock failing(0);
  failing.SetName(u"Fail");

  guide.SetShownBlock(&no);
  // -1 stands for the place before the first step, so this asks where the guide starts.
  EXPECT_EQ(guide.GetNextStep(-1), 0);
  EXPECT_EQ(guide.GetNextStep(0), 2);
  // The number of steps is the answer when no later step is available; it is not a valid index.
  EXPECT_EQ(guide.GetNextStep(2), 3);
  EXPECT_EQ(guide.GetPreviousStep(2), 0);
  // Going back, -1 says that no earlier step is available.
  EXPECT_EQ(guide.GetPreviousStep(0), -1);
  guide.SetShownBlock(&yes);
  EXPECT_EQ(guide.GetNextStep(0), 1);
  EXPECT_EQ(guide.GetPreviousStep(2), 1);
  // An evaluation that fails counts as unavailable.
  guide.SetShownBlock(&failing);
  EXPECT_EQ(guide.GetNextStep(0), 2);
}

TEST_F(GuideTest, AGuideWithoutAvailableStepsShowsNothing) {
  CVOKWindowGuide guide;
  AddConditionedStep(guide, u"A");
  AddConditionedStep(guide, u"B");
  // The search runs past both steps and ends at their count, 2, which tells the caller that there
  // is nothing to show.
  EXPECT_EQ(guide.GetNextStep(-1), 2);
  // A start index beyond the last step is accepted; the search still finds nothing and gives -1.
  EXPECT_EQ(guide.GetPreviousStep(5), -1);
}

// The intro has no condition and would be available, yet the run page gives no way back to it. The
// way forward from the intro is not affected.
TEST_F(GuideTest, NoWayLeadsBackOverAProcessRunPage) {
  CVOKWindowGuide guide;
  guide.AddStep(CString(u"Intro"), RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), -1);
  CVOKProcess process;
  ASSERT_NE(guide.AddStepProcessRun(CString(u"Run"), &process, 0, CVOKLookup()), nullptr);
  EXPECT_EQ(guide.GetPreviousStep(1), -1);
  EXPECT_EQ(guide.GetNextStep(0), 1);
}

TEST_F(GuideTest, AResourcePageIsNamedWithItsDotsWrittenAsCarets) {
  CVOKWindowStep step;
  // Dots separate the parts of a lookup, as in "Parent!Class=13000421.InfoBlock". The dot of the
  // file name is therefore written as a caret inside the placeholder.
  step.SetItemTextResourceFile(18212, CString(u"QK Wizard Introduction 1.dat"));
  EXPECT_EQ(step.GetItem(18212)->GetTextOverride().GetCString(), CString(u"<%Resource=QK Wizard Introduction 1^dat%>"));

  CVOKWindowGuide guide;
  // Fills two controls: 18212 gets the file, and 18213 gets the text with the second number. The
  // first number becomes the title.
  CVOKWindowStep* text = guide.AddStepResourceText(CString(u"Intro"), CString(u"Intro.dat"), 25000001, 25000002,
                                                   CVOKLookup(), RUNTIME_CLASS(CZWGVOKText));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->IsFocusNext());
  EXPECT_EQ(text->GetTitleTextID(), 25000001u);
  // The step shows the guide itself, so its block class is the guide's class.
  EXPECT_EQ(text->GetInfoBlockClass(), RUNTIME_CLASS(CVOKWindowGuide));
  EXPECT_EQ(text->GetItem(18212)->GetTextOverride().GetCString(), CString(u"<%Resource=Intro^dat%>"));
  EXPECT_EQ(text->GetItem(18213)->GetTextOverride().GetCString(), CString(u"<%Resource=25000002%>"));
}

// The number of progress ids chooses the page: none gives the class without progress, one gives a
// single pair, two give two pairs. Three fall back to the page with a single pair, which then
// follows the first id.
TEST_F(GuideTest, AProcessRunPageGetsAProgressPairPerProgress) {
  const struct {
    std::vector<DWORD> ids;
    const CRuntimeClass* stepClass;
    DWORD templateId;
    bool secondPair;
  } cases[] = {
      {{}, RUNTIME_CLASS(CZWGVOKProcessRunNoProgress), 18441, false},
      {{7}, RUNTIME_CLASS(CZWGVOKProcessRun), 18072, false},
      {{7, 8}, RUNTIME_CLASS(CZWGVOKProcessRun), 18459, true},
      {{7, 8, 9}, RUNTIME_CLASS(CZWGVOKProcessRun), 18072, false},
  };
  for (const auto& c : cases) {
    CVOKWindowGuide guide;
    CVOKProcess process;
    // The ids have to be in the process before the step is added, because adding it picks the
    // class and the template from them.
    for (DWORD id : c.ids) process.GetSecondNumberList().Add(id);
    CVOKWindowStep* step = guide.AddStepProcessRun(CString(u"Run"), &process, 25000010, CVOKLookup());
    ASSERT_NE(step, nullptr) << c.ids.size();
    EXPECT_EQ(step->GetRuntimeClass(), c.stepClass) << c.ids.size();
    EXPECT_EQ(step->GetTemplateID(), c.templateId) << c.ids.size();
    EXPECT_EQ(step->GetTitleTextID(), 25000010u);
    EXPECT_EQ(step->GetInfoBlockClass(), RUNTIME_CLASS(CVOKProcess));
    auto* bar = DYNAMIC_DOWNCAST(CZZVOKWindowProgress, step->GetItem(18075));
    ASSERT_NE(bar, nullptr);
    // The first bar follows the first id of the list, 7, and has 0 when the process lists none.
    EXPECT_EQ(bar->GetProgressID(), c.ids.empty() ? 0u : 7u);
    EXPECT_EQ(step->GetItem(18457) != nullptr, c.secondPair) << c.ids.size();
    EXPECT_EQ(step->GetItem(18305) != nullptr, c.secondPair) << c.ids.size();
    // The page's own controls.
    EXPECT_NE(DYNAMIC_DOWNCAST(CZZVOKWindowListBox, step->GetItem(18073)), nullptr);
    EXPECT_NE(DYNAMIC_DOWNCAST(CZZVOKWindowAnimation, step->GetItem(18289)), nullptr);
  }
  CVOKWindowGuide guide;
  // Without a process no step is made.
  EXPECT_EQ(guide.AddStepProcessRun(CString(u"Run"), nullptr, 0, CVOKLookup()), nullptr);
}

// A process whose run fails on its thread.
class CFailingProcess : public CVOKProcess {
  DECLARE_DYNCREATE(CFailingProcess)

 public:
  // Overrides the work the process does when it runs, so that each run ends with an error.
  BOOL ExecuteOnInput() override { return ErrorFail(); }
};
IMPLEMENT_DYNCREATE(CFailingProcess, CVOKProcess)

TEST_F(GuideTest, ARunPageShowsTheErrorsOfARunThatEndedWithThemOnce) {
  CFakeApplication app;
  // Makes the fake application the current one until the end of the test.
  CVOKScopedApplication scope{&app};
  std::vector<std::u16string> messages;
  // Collects the message texts instead of letting a message box wait for a user. The list is
  // declared first, because the answerer refers to it for as long as it lives.
  platform::ScopedPickerAnswerer answerer([&](const platform::PickerRequest& request, std::u16string&) {
    if (request.kind == platform::PickerKind::Message) messages.push_back(request.text);
    return TRUE;
  });
  // The run that succeeds is the counter-check: the same calls must not show any message.
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "a run that fails" : "a run that succeeds");
    CVOKWindowGuide guide;
    std::unique_ptr<CVOKProcess> process(fails ? new CFailingProcess : new CVOKProcess);
    auto* step =
        DYNAMIC_DOWNCAST(CZWGVOKProcessRun, guide.AddStepProcessRun(CString(u"Run"), process.get(), 0, CVOKLookup()));
    ASSERT_NE(step, nullptr);
    // Reading makes the copy of the process that the page runs. Without this step there is no copy
    // to start.
    ASSERT_TRUE(step->ReadListedConfigs(process.get(), nullptr));
    // The page holds the copy and makes a new one at the next read, so this pointer is not used
    // after that.
    auto* copy = DYNAMIC_DOWNCAST(CVOKProcess, step->GetProcessTemp());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(step->ShowEndedRunErrors()) << "nothing has run";
    ASSERT_TRUE(copy->Run(copy, TRUE));
    // The run is on its own thread, so the test polls every 2 ms in real time and gives up after
    // 60 seconds instead of hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!copy->IsDone() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(copy->IsDone());
    // The BOOL is reduced to true or false before it is compared with the expected outcome.
    EXPECT_EQ(step->ShowEndedRunErrors() != FALSE, fails);
    EXPECT_FALSE(step->ShowEndedRunErrors()) << "once";
    // Shown again, the page runs a new copy, whose errors are its own.
    ASSERT_TRUE(step->ReadListedConfigs(process.get(), nullptr));
    EXPECT_FALSE(step->ShowEndedRunErrors());
  }
  // Eight calls over both passes lead to a single message: the failing run's first call after its
  // end.
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(GuideTest, AProcessRunPageRunsAFreshCopyEachTimeItIsShown) {
  // The page's list shows an item the process has: its items are checked.
  CVOKWindowGuide guide;
  CVOKProcess process;
  auto* step = DYNAMIC_DOWNCAST(
      CZWGVOKProcessRun, guide.AddStepProcessRun(CString(u"Run"), &process, 0, CVOKLookup(CString(u"DisplayName"))));
  ASSERT_NE(step, nullptr);
  CVOKObject* named = nullptr;
  // The copy has no name to be found under until the page has been read.
  EXPECT_FALSE(step->GetNamedObject(CString(u"ProcessTemp"), named));
  // Writing fails as long as there is no copy, so the page cannot be left as if it had run.
  EXPECT_FALSE(step->WriteListedConfigs(nullptr, nullptr));

  ASSERT_TRUE(step->ReadListedConfigs(&process, nullptr));
  CVOKInfoBlock* first = step->GetProcessTemp();
  ASSERT_NE(first, nullptr);
  // The page works on the copy, so the process given to the guide is not the one that runs.
  EXPECT_NE(first, &process);
  EXPECT_EQ(step->GetShownBlock(), first);
  // The name is found without regard to case, and it leads to the same copy the page shows.
  ASSERT_TRUE(step->GetNamedObject(CString(u"processtemp"), named));
  EXPECT_EQ(named, first);
  // The lookup passed when the step was added ends up as the source of the page's list.
  EXPECT_TRUE(step->GetItem(18073)->GetLookupSource().IsEqualTo(CVOKLookup(CString(u"DisplayName"))));
  EXPECT_TRUE(step->WriteListedConfigs(first, nullptr));

  // Not a process: nothing runs.
  CVOKInfoBlock other(0);
  EXPECT_FALSE(step->ReadListedConfigs(&other, nullptr));
  // The failed read also drops the copy of the earlier one, so nothing old can be run by mistake.
  EXPECT_EQ(step->GetProcessTemp(), nullptr);

  // A page outside a guide runs nothing.
  CZWGVOKProcessRun lonely;
  // The page is not part of a guide, so even a proper process is refused.
  EXPECT_FALSE(lonely.ReadListedConfigs(&process, nullptr));
}

TEST_F(GuideTest, TheWelcomePageReadsItsPageFromTheResources) {
  CVOKWindowGuide guide(TRUE);
  auto* welcome = DYNAMIC_DOWNCAST(CZWGVOKWelcome, guide.GetStepAt(0));
  ASSERT_NE(welcome, nullptr);
  // Without an application's resources the page fails.
  EXPECT_FALSE(welcome->ReadListedConfigs(nullptr, nullptr));
  // The failed read has not created the item for the picture.
  EXPECT_EQ(welcome->GetItem(CZWGVOKWelcome::kBitmapControl), nullptr);

  guide.HideWelcomeDoNotShow();
  EXPECT_FALSE(welcome->GetItem(23248)->IsVisible());
  // Besides being invisible, the item no longer has its visibility set.
  EXPECT_FALSE(welcome->GetItem(23248)->IsVisibleSet());
  // With the check box gone, both of these controls are set to fill the height of their parent.
  EXPECT_TRUE(welcome->GetCtrlAutoSize(18137)->FillParentHeight.GetValue());
  EXPECT_TRUE(welcome->GetCtrlAutoSize(18138)->FillParentHeight.GetValue());
}

TEST_F(GuideTest, ASingleStepWindowHostsTheEmbeddedWindow) {
  // Without an embedded class there is neither a placeholder nor a title, but the template stays
  // the same.
  CZWVOKWizardStepSingle empty;
  EXPECT_EQ(empty.GetItem(18508), nullptr);
  EXPECT_EQ(empty.GetTitleTextID(), 0u);
  EXPECT_EQ(empty.GetTemplateID(), 18507u);

  CZWVOKWizardStepSingle single(CZWVOKWizardStepSingle::kClassID, RUNTIME_CLASS(CZWGVOKProcessRun));
  EXPECT_EQ(single.GetTitleTextID(), 15000211u);
  // The block class is that of the embedded page, which shows a process.
  EXPECT_EQ(single.GetInfoBlockClass(), RUNTIME_CLASS(CVOKProcess));
  auto* placeholder = DYNAMIC_DOWNCAST(CZZVOKWindowStatic, single.GetItem(18508));
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->GetType(), 1004u);
  // The placeholder holds the id of the window to embed, not its class.
  EXPECT_EQ(placeholder->GetPlaceholder(), 17000045u);
  EXPECT_TRUE(placeholder->IsPlaceholderAutoResize());
}

// The frame lists the controls whose texts it draws. Each listed control keeps its own style, such
// as bold or hyperlink.
TEST_F(GuideTest, TheAdvertisementPanelNamesItsTexts) {
  CZWVOKAdvertisement panel;
  auto* frame = DYNAMIC_DOWNCAST(CZZVOKWindowStatic, panel.GetItem(18492));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetType(), 1006u);
  EXPECT_EQ(frame->GetBitmapID(), 18493u);
  // Stops before the entry at index 1 is read from a list that may be too short.
  ASSERT_EQ(frame->GetDataArray().GetCount(), 3);
  EXPECT_EQ(frame->GetDataArray().GetAt(1), 23586u);
  EXPECT_TRUE(DYNAMIC_DOWNCAST(CZZVOKWindowStatic, panel.GetItem(23586))->IsBold());
  EXPECT_TRUE(DYNAMIC_DOWNCAST(CZZVOKWindowStatic, panel.GetItem(23585))->IsDisplayAsHyperlink());
  EXPECT_FALSE(panel.GetItem(23584)->IsVisible());
  EXPECT_TRUE(panel.GetItem(18493)->IsVisible());
}

class TabbedTest : public DialogTest {};

TEST_F(TabbedTest, PagesReadForTheTabbedWindowAndStopAtAPageWithoutABlock) {
  CCountingBlock block;
  CVOKWindowTabbed tabbed(CVOKWindowTabbed::kClassID, RUNTIME_CLASS(CCountingBlock), 25000020);
  // The page finds its block through a lookup that starts at its parent, the tabbed window.
  CVOKWindowStep* first = tabbed.AddTab(CString(u"General"), RUNTIME_CLASS(CVOKWindowStep),
                                        CVOKLookup(CString(u"Parent!Class=13000421.InfoBlock")), -1, 25000021);
  ASSERT_NE(first, nullptr);
  // The page itself neither reads nor writes the configuration; the tabbed window does both.
  // Otherwise the shared block would be read and saved twice.
  EXPECT_TRUE(first->IsNoRead());
  EXPECT_TRUE(first->IsNoWrite());
  EXPECT_EQ(first->GetTitleTextID(), 25000021u);
  // As with a guide, a class that is not a step adds no page.
  EXPECT_EQ(tabbed.AddTab(CString(u"Odd"), RUNTIME_CLASS(CVOKWindowColumns), CVOKLookup(), -1, 0), nullptr);

  // The pages look up their blocks from here, so the block is set before the reading.
  tabbed.SetShownBlock(&block);
  ASSERT_TRUE(tabbed.ReadListedConfigs(&block, nullptr));
  EXPECT_EQ(first->GetShownBlock(), &block);
  // One read for the tabbed window and its page together. It also gives the base for the check
  // after the failed reading.
  EXPECT_EQ(block.reads, 1);
  ASSERT_TRUE(tabbed.WriteListedConfigs(&block, nullptr));
  EXPECT_EQ(block.saves, 1);

  // A second page that finds no block fails the reading before the
  // tabbed window's own blocks are read.
  tabbed.AddTab(CString(u"Lost"), RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(CString(u"NoSuchBlock")), -1, 0);
  EXPECT_FALSE(tabbed.ReadListedConfigs(&block, nullptr));
  // The count is still 1: the failure came before the block was read again.
  EXPECT_EQ(block.reads, 1);
}

}  // namespace
}  // namespace dialog_tests
