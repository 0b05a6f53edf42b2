// The service removal guide: its pages follow what the installation did,
// the user page's choice reaches the service block and survives Back, and
// the last page runs the guide's own removal on the service.
#include <string>
#include <vector>

#include "dialog/wizard/process_run.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "service/install/install_settings.h"
#include "windows/engine/assignment_guide.h"
#include "windows/service/uninstall_guide.h"
#include "windows/tests/windows_fixture.h"
#include "infoblock/block/block_display.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// A frame without the check box reads as unchecked, the same as a cleared box, so a caller that
// needs to tell the two apart has to look the control up first.
bool UninstallChecked(HWND frame) {
  HWND box = automation::FindControl(frame, static_cast<int>(CZWGVOKServiceUninstallUser::kDeleteCheck));
  return box != nullptr && SendMessageW(box, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

class UninstallGuideTest : public WindowsTest {
 protected:
  // The guides' dialog templates sit in a resource module of their own, so it is held for the
  // whole life of the fixture.
  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  CZIBVOKService m_service{CZIBVOKService::kClassID, nullptr};
};

TEST_F(UninstallGuideTest, ThePagesFollowWhatTheInstallationDid) {
  struct Case {
    const char* name;
    BOOL accountCreated;
    BOOL storedDelete;
    std::vector<std::string> steps;
    BOOL deleteAfter;
  };
  // The second case stores a delete choice of TRUE and expects FALSE afterwards: for an account
  // the installation did not create, reading the service drops the choice as well as the page that
  // offers it.
  const std::vector<Case> cases = {
      {"the installation created the user", TRUE, TRUE, {"StepDeleteUser", "Summary", "ProcessRun"}, TRUE},
      {"an existing account was used", FALSE, TRUE, {"Summary", "ProcessRun"}, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share m_service, so each pass sets both flags before its new guide reads them;
    // otherwise the first case's values would carry over.
    m_service.GetInstallSettings()->SetAccountCreate(c.accountCreated);
    m_service.GetUninstallSettings()->SetAccountDelete(c.storedDelete);
    CZIGVOKServiceUninstall guide;
    ASSERT_TRUE(guide.ReadListedConfigs(&m_service, nullptr));
    EXPECT_EQ(StepNames(guide), c.steps);
    EXPECT_EQ(m_service.GetUninstallSettings()->GetAccountDelete(), c.deleteAfter);
    // The run page runs the guide's own removal.
    auto* run = DYNAMIC_DOWNCAST(CZWGVOKProcessRunNoProgress, guide.FindStep(CString(u"ProcessRun")));
    ASSERT_NE(run, nullptr);
    // These compare addresses: the page must run the very removal object this guide holds, and its
    // process lookup must resolve to that same object.
    EXPECT_EQ(run->GetInfoBlock(nullptr), &guide.GetUninstall());
    EXPECT_EQ(VOKFindByLookup(run, run->GetProcessLookup(), FALSE), &guide.GetUninstall());
  }
  // Anything but a service builds nothing.
  CZIGVOKServiceUninstall guide;
  // A plain block is refused with an error code, and the guide is left with no steps at all.
  CVOKInfoBlock plain(0);
  EXPECT_FALSE(guide.ReadListedConfigs(&plain, nullptr));
  EXPECT_TRUE(guide.HasErrorCode(16000115));
  EXPECT_EQ(guide.GetStepCount(), 0);
}

TEST_F(UninstallGuideTest, TheUserChoiceSurvivesBackAndCancelLeavesTheServiceAsItWas) {
  m_service.GetInstallSettings()->SetAccountCreate(TRUE);
  for (const bool finish : {false, true}) {
    SCOPED_TRACE(finish ? "finished" : "cancelled");
    // The stored choice starts at FALSE on each pass, so the box opens unchecked and a later check
    // can only come from the click.
    m_service.GetUninstallSettings()->SetAccountDelete(FALSE);
    CZIGVOKServiceUninstall guide;
    automation::ReadyScript ready;
    // The handler is registered before VOKDisplayForEdit opens the frame, and it drives the pages
    // from inside that call.
    ready.OnDialog(
        kGuideFrame, Closing([&](HWND frame) {
          HWND box = automation::FindControl(frame, static_cast<int>(CZWGVOKServiceUninstallUser::kDeleteCheck));
          ASSERT_NE(box, nullptr);
          EXPECT_FALSE(UninstallChecked(frame));
          EXPECT_TRUE(automation::Check(box, true));
          EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
          // The text control shows that Next left the user page for the summary, so the Back below
          // really returns to a page that had been left.
          EXPECT_NE(automation::FindControl(frame, static_cast<int>(CZWGVOKText::kPageTextControl)), nullptr);
          EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kBack)));
          EXPECT_TRUE(UninstallChecked(frame)) << "Back keeps the choice";
          if (!finish) {
            EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
            return;
          }
          // Back returned to the user page, so two steps forward are needed: first to the summary,
          // then to the run page.
          EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
          EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
          EXPECT_NE(automation::FindControl(frame, static_cast<int>(CZWGVOKProcessRun::kListControl)), nullptr);
          auto* run = DYNAMIC_DOWNCAST(CZWGVOKProcessRun, guide.FindStep(CString(u"ProcessRun")));
          ASSERT_NE(run, nullptr);
          EXPECT_NE(DYNAMIC_DOWNCAST(CZPVOKServiceUninstall, run->GetProcessTemp()), nullptr);
        }));
    CZZVOKInfoBlockDisplaySettings settings;
    settings.GetWindowHolder().HoldObject(&guide, FALSE);
    settings.SetWindowClassID(guide.GetClassID());
    VOKDisplayForEdit(m_service, &settings);
    // Without this count, a frame that never opened would let the test pass with none of the
    // handler's checks run.
    EXPECT_EQ(ready.Runs(), 1);
    if (!finish) {
      // The box was checked when Cancel was clicked, yet the block must still hold the FALSE set
      // before the guide opened.
      EXPECT_FALSE(m_service.GetUninstallSettings()->GetAccountDelete());
    }
  }
}

}  // namespace
}  // namespace windows_tests
