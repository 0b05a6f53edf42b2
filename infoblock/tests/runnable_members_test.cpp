// Members of the condition, action and process bases: the value evaluation
// default, the section text of conditions, the action's own stop request, the
// progress block of actions and processes, and the notification default.
#include <gtest/gtest.h>

#include <vector>

#include "core/seams.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/classes.h"
#include "testsupport/fake_class_registry.h"

namespace {

class RunnableMembersTest : public ::testing::Test {
 protected:
  void SetUp() override { InitInfoBlockLibrary(); }
};

TEST_F(RunnableMembersTest, EvaluateValueDefaultsToFalseWithTheFlagSet) {
  CVOKCondition condition;
  CVOKInfoBlock object;
  // Both variables start with the opposite of the expected outcome, so the checks prove that the
  // call wrote them.
  BOOL result = TRUE;
  BOOL flag = FALSE;
  EXPECT_TRUE(condition.EvaluateValue(&object, &result, &flag));
  EXPECT_FALSE(result);
  EXPECT_TRUE(flag);
  // Both out pointers and the object may be null; the default still succeeds.
  EXPECT_TRUE(condition.EvaluateValue(nullptr, nullptr, nullptr));
}

TEST_F(RunnableMembersTest, SectionTextOnlyForAPositiveSectionIndex) {
  CVOKCondition condition;
  condition.SetTextResourceID(17, 15000001);
  condition.SetTextResourceID(4, 15000004);
  // The item is fetched by name and then changed through this pointer, which alters the
  // condition's own section index between cases.
  auto* section = DYNAMIC_DOWNCAST(mINT, condition.GetDataItem(u"SectionIndex"));
  ASSERT_NE(section, nullptr);
  struct Case {
    INT sectionIndex;
    DWORD textKind;
    DWORD expected;
  };
  // A positive section index replaces the text of kind 17 only: section 1 gives 15000542 there,
  // but kind 4 keeps its own 15000004. Sections -1 and 0 leave kind 17 at 15000001, and a kind
  // with no text set gives 0.
  const Case cases[] = {
      {-1, 17, 15000001}, {0, 17, 15000001}, {1, 17, 15000542}, {7, 17, 15000542}, {1, 4, 15000004}, {1, 18, 0},
  };
  for (const Case& c : cases) {
    section->SetValue(c.sectionIndex);
    EXPECT_EQ(condition.GetTextResourceID(c.textKind), c.expected)
        << "section " << c.sectionIndex << " kind " << c.textKind;
  }
}

TEST_F(RunnableMembersTest, StopRequestOfAnAction) {
  CVOKAction action;
  EXPECT_FALSE(action.IsStopRequested());
  action.RequestStop();
  EXPECT_TRUE(action.IsStopRequested());
}

// A stand-in for the progress block of the window layer.
class CTestProgress : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestProgress)

 public:
  // This class ID is the key under which the fake registry below lists the class; the two numbers
  // must agree.
  CTestProgress() : CVOKInfoBlock(13000102) {
    AddDataItem(&m_total, u"Total", CVOKInfoBlock::kItemNotSaved);
    AddDataItem(&m_position, u"Position", CVOKInfoBlock::kItemNotSaved);
  }
  // Total and position start above zero so that a reset to 0 can be seen.
  mDWORD m_total{40};
  mDWORD m_position{12};
};
IMPLEMENT_DYNCREATE(CTestProgress, CVOKInfoBlock)

// Keeps the notifications that reach it.
class CNotifiedRoot : public CVOKInfoBlock {
 public:
  // Only the addresses are kept, so a notification must outlive the checks made on it.
  void NotifyParent(CVOKObject* notification) override { received.push_back(notification); }
  std::vector<CVOKObject*> received;
};

TEST_F(RunnableMembersTest, ProgressIsAvailableWithExactlyOneProgressBlock) {
  CVOKAction action;
  EXPECT_FALSE(action.IsProgressAvailable());  // the class is not registered
  CFakeClassRegistry registry{{13000102, RUNTIME_CLASS(CTestProgress)}};
  // Registering the class is not enough; the action also needs a sub-block of it.
  EXPECT_FALSE(action.IsProgressAvailable());
  action.CreateSubBlock(RUNTIME_CLASS(CTestProgress), 0, CString(), -1);
  EXPECT_TRUE(action.IsProgressAvailable());
  action.CreateSubBlock(RUNTIME_CLASS(CTestProgress), 0, CString(), -1);
  EXPECT_FALSE(action.IsProgressAvailable());  // two are none
}

TEST_F(RunnableMembersTest, ProgressResetIsReportedUpwards) {
  CNotifiedRoot root;
  // The process is created below the root so that what it reports to its parent arrives in
  // root.received.
  auto* process = static_cast<CVOKProcess*>(root.CreateSubBlock(RUNTIME_CLASS(CVOKProcess), 0, CString(), -1));
  CTestProgress progress;
  process->ReportProgressReset(&progress);
  EXPECT_EQ(progress.m_total.GetValue(), 0u);
  EXPECT_EQ(progress.m_position.GetValue(), 0u);
  ASSERT_EQ(root.received.size(), 1u);
  EXPECT_EQ(root.received[0], &progress);
  process->ReportProgressReset(nullptr);
  // A null progress block is ignored: no second notification reaches the root.
  EXPECT_EQ(root.received.size(), 1u);

  // A process that handles no notifications fails them.
  EXPECT_FALSE(process->OnNotification(&progress, 1));
  EXPECT_TRUE(process->IsLastError(16000115, 0));
}

}  // namespace
