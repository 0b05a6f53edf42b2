// The assignment guide driven as a person drives it: an archive-file
// assignment under its server is named, its folder condition switched on
// and the guide finished on the archives it would process; a page whose
// input is refused keeps the guide on it with its error; Back keeps what was
// typed; Cancel leaves the edited assignment as it was; the run-now guide
// shows the objects and the run only.
#include <filesystem>
#include <string>
#include <vector>

#include "mapi/options/mapi_options.h"
#include "dialog/wizard/process_run.h"
#include "directory/objects/ad_object.h"
#include "infoblock/block/block_display.h"
#include "infoblock/errors/error_record.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/pickers.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "config/files/file_associated.h"
#include "system/files/pst_files.h"
#include "windows/engine/assignment_guide.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"
#include "infoblock/block/subblock_lists.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

constexpr DWORD kCancelledCode = 16000214;

HWND GuidePage(HWND frame, DWORD id) { return automation::FindControl(frame, static_cast<int>(id)); }
void GuidePress(HWND frame, DWORD id) { EXPECT_TRUE(automation::Click(GetDlgItem(frame, static_cast<int>(id)))); }
bool GuideEnabled(HWND frame, DWORD id) { return IsWindowEnabled(GetDlgItem(frame, static_cast<int>(id))) != FALSE; }
LRESULT GuideRows(HWND list) { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); }

CString GuideText(const CVOKInfoBlock& block, const char16_t* item) {
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, block.GetDataItem(item));
  return text != nullptr ? text->GetCString() : CString();
}

void GuideSwitchOn(CVOKInfoBlock& block) {
  const mBOOL on(TRUE);
  ASSERT_TRUE(block.SetDataItemValue(u"Enabled", &on));
}

template <class T>
T* GuideFirstOf(CVOKInfoBlock& holder) {
  CVOKArrayPtr found;
  VOKCollectSubBlocksOfClass(holder, T::GetThisClass(), found, FALSE, FALSE);
  return found.GetCount() > 0 ? static_cast<T*>(found.GetAt(0)) : nullptr;
}

class AssignmentGuideTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    const std::filesystem::path drive = std::filesystem::path(m_root.Path()) / "drive_c";
    std::filesystem::create_directories(drive / "Archives");
    // Where the archive policies and the assignments are kept: the
    // settings folder's, as the shipped texts name them.
    ASSERT_TRUE(shipped_texts::Load(m_app));
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings\\");
    std::filesystem::create_directories(drive / "Settings" / "Policies PST");
    std::filesystem::create_directories(drive / "Settings" / "Assignments PST");
    StorePolicy(21, u"Quarterly");
    // The server's open archives: two in the archive folder, one elsewhere.
    CVOKInfoBlock* open =
        m_server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFilesActive), 0, CString(u"PSTFilesActive"), -1);
    ASSERT_NE(open, nullptr);
    DWORD id = 700;
    for (const char16_t* path : {u"C:\\Archives\\Mail.pst", u"C:\\Archives\\Old.pst", u"C:\\Elsewhere\\Other.pst"}) {
      auto* file = DYNAMIC_DOWNCAST(CZIBVOKPSTFileActive,
                                    open->CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFileActive), 0, CString(), -1));
      ASSERT_NE(file, nullptr);
      file->SetFullPath(CString(path));
      file->SetConfigID(++id);
    }
    m_server.AddSubBlock(&m_assignments, 0);
    m_assignment = AddAssignment(110);
    ASSERT_NE(m_assignment, nullptr);
  }
  void TearDown() override { m_server.RemoveSubBlock(&m_assignments); }

  CZPQJAssignmentPSTFiles* AddAssignment(DWORD configId) {
    auto* assignment =
        DYNAMIC_DOWNCAST(CZPQJAssignmentPSTFiles,
                         m_assignments.CreateSubBlock(RUNTIME_CLASS(CZPQJAssignmentPSTFiles), 1, CString(), -1));
    if (assignment != nullptr) assignment->SetConfigID(configId);
    return assignment;
  }

  static void StorePolicy(DWORD configId, const char16_t* name) {
    CZPQJPolicyPST policy;
    policy.SetConfigID(configId);
    const CVOKString displayName{CString(name)};
    ASSERT_TRUE(policy.SetDataItemValue(u"DisplayName", &displayName));
    ASSERT_TRUE(policy.SaveConfig(FALSE)) << Codes(policy);
  }

  // The folder condition switched on with the folder selected (none for an
  // empty path).
  void SelectFolder(const char16_t* path) {
    auto* condition = GuideFirstOf<CZCVOKPSTFileBelongsToFileFolder>(*m_assignment);
    ASSERT_NE(condition, nullptr);
    if (path != nullptr) {
      auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, condition->GetFoldersSelected().AddNewAssociated());
      ASSERT_NE(record, nullptr);
      record->m_fullPath = CString(path);
      // As its editor marks it when the folder is chosen.
      const mBOOL configured(TRUE);
      ASSERT_TRUE(condition->SetDataItemValue(u"Configured", &configured));
    }
    GuideSwitchOn(*condition);
  }

  // Shows the guide on the assignment itself while the script drives it.
  BOOL Run(CZIGVOKAssignment& guide, std::function<void(HWND)> script) {
    automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, Closing(std::move(script)));
    const BOOL result = guide.ShowWindowDialog(m_assignment, nullptr);
    EXPECT_EQ(ready.Runs(), 1);
    return result;
  }

  // Edits the assignment as the console does: on a copy, taken over when
  // the guide is finished.
  BOOL Edit(CZIGVOKAssignment& guide, std::function<void(HWND)> script) {
    automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, Closing(std::move(script)));
    CZZVOKInfoBlockDisplaySettings settings;
    settings.GetWindowHolder().HoldObject(&guide, FALSE);
    settings.SetWindowClassID(guide.GetClassID());
    const BOOL result = VOKDisplayForEdit(*m_assignment, &settings);
    EXPECT_EQ(ready.Runs(), 1);
    return result;
  }

  // From the name page to the page that shows the control.
  static bool NextUntil(HWND frame, DWORD controlId) {
    for (int page = 0; page < 6 && GuidePage(frame, controlId) == nullptr; ++page)
      GuidePress(frame, CVOKWindowGuide::kNext);
    return GuidePage(frame, controlId) != nullptr;
  }

  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  CZIBVOKADServer m_server;
  CZIBQJAssignmentsPSTFiles m_assignments;
  CZPQJAssignmentPSTFiles* m_assignment = nullptr;
};

TEST_F(AssignmentGuideTest, TheGuideBuildsItsPagesForTheAssignment) {
  CZIGVOKAssignment guide;
  guide.SetScheduleSteps(FALSE);
  ASSERT_TRUE(guide.ReadListedConfigs(m_assignment, nullptr)) << Codes(guide);
  EXPECT_EQ(StepNames(guide), (std::vector<std::string>{"StepName", "StepConditions", "PoliciesMessagesStep",
                                                        "StepExceptions", "StepSummaryObjects"}));
  // The policy page reads the archive policies there are into its block.
  CVOKWindowStep* policies = guide.FindStep(CString(u"PoliciesMessagesStep"));
  ASSERT_NE(policies, nullptr);
  auto* offered = DYNAMIC_DOWNCAST(CVOKInfoBlock, policies->FindSubBlock(CString(u"PoliciesMessagesTemp")));
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(offered->GetSubBlockCount(), 1);

  // The run-now guide: the objects and the run only; nothing is saved.
  CZIGVOKAssignmentRunNow runNow;
  ASSERT_TRUE(runNow.ReadListedConfigs(m_assignment, nullptr)) << Codes(runNow);
  EXPECT_EQ(StepNames(runNow), (std::vector<std::string>{"StepSummaryObjects", "Process"}));
  EXPECT_TRUE(runNow.IsKeepOwnBlock());
  EXPECT_EQ(m_assignment->GetSchedule().GetScheduleType(), 0u);

  // A block that is no assignment builds nothing.
  CZIGVOKAssignment other;
  CVOKInfoBlock plain(0);
  EXPECT_FALSE(other.ReadListedConfigs(&plain, nullptr));
  EXPECT_EQ(Codes(other), "16000115 ");
  EXPECT_EQ(other.GetStepCount(), 0);
}

TEST_F(AssignmentGuideTest, TheGuideIsFinishedOnTheArchivesTheAssignmentWouldProcess) {
  SelectFolder(u"C:\\Archives");
  CZIGVOKAssignment guide;
  guide.SetScheduleSteps(FALSE);
  const BOOL result = Edit(guide, [&](HWND frame) {
    HWND name = GuidePage(frame, CZWGVOKAssignmentName::kNameEdit);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(GuideEnabled(frame, CVOKWindowGuide::kNext)) << "no name yet";
    EXPECT_TRUE(automation::SetText(name, u"Archives"));
    EXPECT_TRUE(GuideEnabled(frame, CVOKWindowGuide::kNext));
    EXPECT_TRUE(automation::SetText(GuidePage(frame, CZWGVOKAssignmentName::kDescriptionEdit), u"Every archive"));
    GuidePress(frame, CVOKWindowGuide::kNext);
    ASSERT_NE(GuidePage(frame, CZWGVOKAssignmentConditions::kList), nullptr);
    // Back keeps what was typed.
    GuidePress(frame, CVOKWindowGuide::kBack);
    EXPECT_EQ(automation::TextOf(GuidePage(frame, CZWGVOKAssignmentName::kNameEdit)), u"Archives");
    ASSERT_TRUE(NextUntil(frame, CZWGVOKAssignmentSummaryObjects::kObjectList));
    EXPECT_EQ(GuideRows(GuidePage(frame, CZWGVOKAssignmentSummaryObjects::kObjectList)), 2) << "the two in the folder";
    GuidePress(frame, CVOKWindowGuide::kFinish);
  });
  ASSERT_TRUE(result) << Codes(guide) << Codes(*m_assignment);
  EXPECT_EQ(GuideText(*m_assignment, u"DisplayName"), CString(u"Archives"));

  // What the guide left is an assignment its configuration holds.
  CZPQJAssignmentPSTFiles stored;
  ReadBackInto(*m_assignment, stored);
  EXPECT_EQ(GuideText(stored, u"DisplayName"), CString(u"Archives"));
  EXPECT_EQ(GuideText(stored, u"Description"), CString(u"Every archive"));
  auto* folder = GuideFirstOf<CZCVOKPSTFileBelongsToFileFolder>(stored);
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->IsEnabled());
  EXPECT_EQ(folder->GetFoldersSelected().GetCount(), 1);
}

TEST_F(AssignmentGuideTest, APageWithRefusedInputKeepsTheGuideOnItWithItsError) {
  const CVOKString taken{CString(u"Taken")};
  ASSERT_TRUE(AddAssignment(111)->SetDataItemValue(u"DisplayName", &taken));
  struct Case {
    const char* name;
    const char16_t* folder;  // the folder condition switched on with it; null: switched on without one
    bool switchOn;
    const char16_t* typedName;
    DWORD stayControl;  // the page the guide stays on
    const char* step;
    std::string codes;
    bool exceptionOn = false;  // a words exception switched on without words
  };
  const std::vector<Case> cases = {
      {"a name another assignment has", u"C:\\Archives", true, u"taken", CZWGVOKAssignmentName::kNameEdit, "StepName",
       "16000257 "},
      {"no named archives and no folder", nullptr, false, u"Fresh", CZWGVOKAssignmentConditions::kList,
       "StepConditions", "16000278 "},
      {"a switched-on condition not configured", nullptr, true, u"Fresh", CZWGVOKAssignmentConditions::kList,
       "StepConditions", "16000267 "},
      {"a switched-on exception not configured", u"C:\\Archives", true, u"Except", CZWGVOKAssignmentExceptions::kList,
       "StepExceptions", "16000266 ", true},
      {"no archive in the folder", u"C:\\Empty", true, u"Empty", CVOKWindowGuide::kNext, "StepSummaryObjects",
       "16000214 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_assignment = AddAssignment(200 + static_cast<DWORD>(&c - cases.data()));
    ASSERT_NE(m_assignment, nullptr);
    if (c.switchOn) SelectFolder(c.folder);
    if (c.exceptionOn) GuideSwitchOn(*GuideFirstOf<CZEVOKPSTFileWordsName>(*m_assignment));
    CZIGVOKAssignment guide;
    guide.SetScheduleSteps(FALSE);
    const auto script = [&](HWND frame) {
      EXPECT_TRUE(automation::SetText(GuidePage(frame, CZWGVOKAssignmentName::kNameEdit), c.typedName));
      for (int page = 0; page < 6; ++page) GuidePress(frame, CVOKWindowGuide::kNext);
      EXPECT_EQ(GuidePage(frame, CZWGVOKAssignmentSummaryObjects::kObjectList), nullptr) << "the objects are not shown";
      if (c.stayControl != CVOKWindowGuide::kNext) {
        EXPECT_NE(GuidePage(frame, c.stayControl), nullptr);
      }
      GuidePress(frame, CVOKWindowGuide::kCancel);
    };
    EXPECT_FALSE(Edit(guide, script));
    CVOKWindowStep* step = guide.FindStep(CString::FromAscii(c.step));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(Codes(*step), c.codes);
    // Cancel leaves the assignment as it was.
    EXPECT_TRUE(GuideText(*m_assignment, u"DisplayName").IsEmpty());
  }
}

TEST_F(AssignmentGuideTest, RunNowShowsTheObjectsThenTheRunAndSavesNothing) {
  SelectFolder(u"C:\\Archives");
  CZIGVOKAssignmentRunNow guide;
  // The close box asks whether to stop a run still going: yes.
  std::vector<std::u16string> asked;
  platform::ScopedPickerAnswerer answerer([&](const platform::PickerRequest& request, std::u16string&) {
    asked.push_back(request.text);
    return TRUE;
  });
  Run(guide, [&](HWND frame) {
    EXPECT_EQ(GuidePage(frame, CZWGVOKAssignmentName::kNameEdit), nullptr);
    HWND objects = GuidePage(frame, CZWGVOKAssignmentSummaryObjects::kObjectList);
    ASSERT_NE(objects, nullptr) << Codes(*guide.FindStep(CString(u"StepSummaryObjects")));
    EXPECT_EQ(GuideRows(objects), 2);
    EXPECT_FALSE(GuideEnabled(frame, CVOKWindowGuide::kFinish)) << "Finish waits for the last page";
    GuidePress(frame, CVOKWindowGuide::kNext);
    EXPECT_NE(GuidePage(frame, CZWGVOKProcessRun::kListControl), nullptr)
        << Codes(guide) << "/" << Codes(*guide.FindStep(CString(u"Process"))) << "/" << Codes(*m_assignment);
    EXPECT_FALSE(GuideEnabled(frame, CVOKWindowGuide::kCancel)) << "the run page is left by the close box";
  });
  EXPECT_EQ(m_assignment->GetSchedule().GetScheduleType(), 0u);

  // Without objects the run-now guide fails with the kind's code.
  CZIGVOKAssignmentRunNow empty;
  ASSERT_TRUE(empty.ReadListedConfigs(m_assignment, nullptr));
  auto* summary = DYNAMIC_DOWNCAST(CZWGVOKAssignmentSummaryObjects, empty.FindStep(CString(u"StepSummaryObjects")));
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->IsFailWhenEmpty());
  auto* folder = GuideFirstOf<CZCVOKPSTFileBelongsToFileFolder>(*m_assignment);
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, folder->GetFoldersSelected().GetAt(0));
  ASSERT_NE(record, nullptr);
  record->m_fullPath = CString(u"C:\\Empty");
  summary->SetShownBlock(m_assignment);
  EXPECT_FALSE(summary->ReadListedConfigs(m_assignment, nullptr));
  EXPECT_EQ(Codes(*summary), std::to_string(m_assignment->GetNoObjectsCode()) + " ");
}

TEST_F(AssignmentGuideTest, TheSchedulePagesEditTheAssignmentsScheduleAndFollowItsType) {
  CZIGVOKAssignment guide;
  ASSERT_TRUE(guide.ReadListedConfigs(m_assignment, nullptr)) << Codes(guide);
  guide.SetShownBlock(m_assignment);
  CVOKWindowStep* type = guide.FindStep(CString(u"StepScheduleType"));
  CVOKWindowStep* once = guide.FindStep(CString(u"StepScheduleOnce"));
  CVOKWindowStep* recurring = guide.FindStep(CString(u"StepScheduleRecurring"));
  ASSERT_NE(type, nullptr);
  ASSERT_NE(once, nullptr);
  ASSERT_NE(recurring, nullptr);
  for (CVOKWindowStep* step : {type, once, recurring}) {
    EXPECT_EQ(step->GetInfoBlock(m_assignment), &m_assignment->GetSchedule()) << step->GetName().GetCString().ToUtf8();
  }
  // Only the page of the chosen kind of schedule is offered.
  for (const DWORD kind : {0u, 1u, 2u}) {
    const mDWORD value(kind);
    ASSERT_TRUE(m_assignment->GetSchedule().SetDataItemValue(u"ScheduleType", &value));
    EXPECT_EQ(guide.IsStepAvailable(once), kind == 1 ? TRUE : FALSE) << kind;
    EXPECT_EQ(guide.IsStepAvailable(recurring), kind == 2 ? TRUE : FALSE) << kind;
  }
  guide.SetShownBlock(nullptr);
}

}  // namespace
}  // namespace windows_tests
