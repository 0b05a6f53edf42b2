// The steps that choose where saved files go: a step nobody prepared offers
// the network and web folders only; prepared with single-share servers it
// offers those it can name, refuses the choice when it has none, and writes
// the chosen server into the location.
#include <string>
#include <vector>

#include "infoblock/errors/error_record.h"
#include "system/shares/storage_locations.h"
#include "system/shares/web_folders.h"
#include "windows/engine/assignment_guide.h"
#include "windows/files/location_steps.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// A single-share server as the product lists them: a key and a name.
class CTestSingleShareServer : public CVOKInfoBlock {
 public:
  // The step under test receives these objects as plain blocks, so the key and the name reach it
  // through the two named items registered here, not through the private members.
  CTestSingleShareServer(const char16_t* key, const char16_t* name) : CVOKInfoBlock(0), m_key(key), m_name(name) {
    AddDataItem(&m_key, u"UniqueKey", kItemNotSaved);
    AddDataItem(&m_name, u"DisplayName", kItemNotSaved);
  }

 private:
  CVOKString m_key;
  CVOKString m_name;
};

// A missing control and a hidden one both give false, so a negative check does not tell which of
// the two it met.
bool Shown(HWND frame, DWORD id) {
  HWND control = automation::FindControl(frame, static_cast<int>(id));
  return control != nullptr && IsWindowVisible(control) != FALSE;
}

// A control that does not exist reads as unchecked, and so does a button in the indeterminate
// state, since the comparison is with BST_CHECKED alone.
bool Checked(HWND frame, DWORD id) {
  HWND control = automation::FindControl(frame, static_cast<int>(id));
  return control != nullptr && SendMessageW(control, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

// The tests share one pattern: RunStep shows the step for m_location, the script acts on the
// frame, and m_location is examined once the guide has closed.
class LocationStepsTest : public WindowsTest {
 protected:
  // A guide of the one step shown for the location while the script drives it.
  BOOL RunStep(CVOKWindowStep* step, const std::function<void(HWND)>& script) {
    CVOKWindowGuide guide(FALSE, 27999102, RUNTIME_CLASS(CZIBVOKFileOptionsLocation), 0);
    // With a single step the first page is also the last, so the scripts can click Finish at once.
    guide.SetFinishAtLastStepOnly(TRUE);
    guide.GetSteps().AddSubBlock(step, 0, CString(u"Location"));
    automation::ReadyScript ready;
    // The script must be registered before the dialog is shown, because ShowWindowDialog does not
    // return until the script has closed the frame.
    ready.OnDialog(kGuideFrame, Closing(script));
    const BOOL result = guide.ShowWindowDialog(&m_location, nullptr);
    // Guards against a guide that did not open: the script's own expectations would then not have
    // run, and could not have failed.
    EXPECT_EQ(ready.Runs(), 1);
    // The step belongs to the caller, which goes on using it after this guide is destroyed, so it
    // is taken out of the guide before the return.
    guide.GetSteps().RemoveSubBlock(step);
    return result;
  }

  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  CZIBVOKFileOptionsLocation m_location;
};

TEST_F(LocationStepsTest, AStepNobodyPreparedOffersTheNetworkAndWebFoldersOnly) {
  // SetSingleShareServers is not called here, and that is what makes the step unprepared.
  CZWGVOKFileOptionsLocation step;
  RunStep(&step, [&](HWND frame) {
    EXPECT_TRUE(Shown(frame, CZWGVOKFileOptionsLocation::kNetworkRadio));
    EXPECT_TRUE(Shown(frame, CZWGVOKFileOptionsLocation::kWebRadio));
    EXPECT_FALSE(Shown(frame, CZWGVOKFileOptionsLocation::kHomeRadio));
    EXPECT_FALSE(Shown(frame, CZWGVOKFileOptionsLocation::kSingleShareRadio));
    EXPECT_FALSE(Shown(frame, CZWGVOKFileOptionsLocation::kSingleShareCombo));
    EXPECT_TRUE(Checked(frame, CZWGVOKFileOptionsLocation::kNetworkRadio));
    // The web folder's details follow its choice.
    EXPECT_FALSE(IsWindowEnabled(automation::FindControl(frame, CZWGVOKFileOptionsLocation::kWebButton)));
    EXPECT_TRUE(automation::Click(automation::FindControl(frame, CZWGVOKFileOptionsLocation::kWebRadio)));
    EXPECT_TRUE(IsWindowEnabled(automation::FindControl(frame, CZWGVOKFileOptionsLocation::kWebButton)));
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
  });
  EXPECT_EQ(m_location.GetLocationType().GetValue(), CZIBVOKFileOptionsLocation::kWebFolder);
}

TEST_F(LocationStepsTest, TheSingleShareChoiceOffersTheServersItCanName) {
  // The four servers cover the combinations that matter: two are complete, one lacks a name and
  // one lacks a key. Of the keys 11, 12, none and 14, the first and the last remain.
  CTestSingleShareServer first(u"11", u"Store One");
  CTestSingleShareServer unnamed(u"12", u"");
  CTestSingleShareServer keyless(u"", u"Store Three");
  CTestSingleShareServer second(u"14", u"Store Two");
  CVOKArrayPtr servers;
  for (CVOKInfoBlock* server : {static_cast<CVOKInfoBlock*>(&first), static_cast<CVOKInfoBlock*>(&unnamed),
                                static_cast<CVOKInfoBlock*>(&keyless), static_cast<CVOKInfoBlock*>(&second)}) {
    servers.AddPtr(server);
  }
  // The location's server is set before the step is prepared, because preparing the step takes its
  // preselected name from here: key 14 leads to "Store Two".
  m_location.GetSingleShareAssociated().m_key = CString(u"14");
  m_location.GetSingleShareAssociated().m_displayName = CString(u"Store Two");
  CZWGVOKFileOptionsLocation step;
  ASSERT_TRUE(step.SetSingleShareServers(&m_location, servers));
  EXPECT_EQ(step.GetSingleShareServers().GetCount(), 2) << "the servers without a key or a name are left out";
  EXPECT_EQ(step.GetSingleShare().GetCString(), CString(u"Store Two"));

  const BOOL result = RunStep(&step, [&](HWND frame) {
    EXPECT_TRUE(Shown(frame, CZWGVOKFileOptionsLocation::kSingleShareRadio));
    EXPECT_TRUE(automation::Click(automation::FindControl(frame, CZWGVOKFileOptionsLocation::kSingleShareRadio)));
    HWND combo = automation::FindControl(frame, CZWGVOKFileOptionsLocation::kSingleShareCombo);
    EXPECT_TRUE(IsWindowEnabled(combo));
    // The other server is picked on purpose. The location started with key 14, so finding 11
    // afterwards proves that the choice was written back.
    EXPECT_TRUE(automation::SelectComboText(combo, u"Store One"));
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
  });
  EXPECT_TRUE(result) << Codes(step);
  EXPECT_EQ(m_location.GetLocationType().GetValue(), CZIBVOKFileOptionsLocation::kSingleShareServer);
  EXPECT_EQ(m_location.GetSingleShareAssociated().m_key.GetCString(), CString(u"11"));
  EXPECT_EQ(m_location.GetSingleShareAssociated().m_displayName.GetCString(), CString(u"Store One"));

  // A name no server has (letter case aside) leaves no server chosen.
  step.SetSingleShare(CString(u"store two"));
  // "store two" matches "Store Two" despite the letter case, so the key goes from 11 back to 14.
  // "Gone" matches neither server, and the write fails.
  EXPECT_TRUE(step.WriteListedConfigs(&m_location, nullptr));
  EXPECT_EQ(m_location.GetSingleShareAssociated().m_key.GetCString(), CString(u"14"));
  step.SetSingleShare(CString(u"Gone"));
  EXPECT_FALSE(step.WriteListedConfigs(&m_location, nullptr));
  EXPECT_TRUE(step.HasErrorCode(16000115));
}

TEST_F(LocationStepsTest, TheSingleShareChoiceWithoutServersIsRefused) {
  CTestSingleShareServer unnamed(u"12", u"");
  CVOKArrayPtr servers;
  servers.AddPtr(&unnamed);
  CZWGVOKFileOptionsLocation step;
  // Preparing the step succeeds even when no server is usable; the refusal comes later, when the
  // choice is clicked.
  ASSERT_TRUE(step.SetSingleShareServers(&m_location, servers));
  EXPECT_EQ(step.GetSingleShareServers().GetCount(), 0);
  // Starts from the web folder because an unprepared step comes up on the network choice. Falling
  // back to that default could otherwise pass for keeping the location's own choice.
  m_location.GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kWebFolder);
  RunStep(&step, [&](HWND frame) {
    EXPECT_TRUE(Checked(frame, CZWGVOKFileOptionsLocation::kWebRadio));
    automation::Click(automation::FindControl(frame, CZWGVOKFileOptionsLocation::kSingleShareRadio));
    EXPECT_FALSE(Checked(frame, CZWGVOKFileOptionsLocation::kSingleShareRadio));
    EXPECT_TRUE(Checked(frame, CZWGVOKFileOptionsLocation::kWebRadio)) << "the location's choice stays";
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
  // The error was raised by the refused click and is still on the step after Cancel has closed the
  // guide.
  EXPECT_TRUE(step.HasErrorCode(16000214));
  EXPECT_EQ(m_location.GetLocationType().GetValue(), CZIBVOKFileOptionsLocation::kWebFolder);
}

}  // namespace
}  // namespace windows_tests
