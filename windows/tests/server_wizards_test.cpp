// The wizards that add an archive-file server and an Exchange server,
// driven as a person drives them from the welcome page to Finish: the name
// no other server beside it may have, the share made on the server and
// then left out, the yes/no pages, the permissions page with its group or
// the service's own user; Back keeps what was typed and Cancel adds
// nothing.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "infoblock/block/block_display.h"
#include "infoblock/storage/config_road.h"
#include "platform/security/shares.h"
#include "platform/winreg/machine_db.h"
#include "product/analyser/analyser.h"
#include "product/policies/policy.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "system/resources/resources.h"
#include "system/shares/share_blocks.h"
#include "windows/files/file_condition_windows.h"
#include "windows/product/analyser_wizard.h"
#include "windows/product/process_guides.h"
#include "windows/product/server_steps.h"
#include "windows/product/server_wizards.h"
#include "windows/service/install_guide.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/shipped_texts_fixture.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace server_wizard_tests {
namespace {

namespace automation = platform::automation;

// Searches the frame for a control of the page now shown. The tests look a control up again after
// pressing a button instead of keeping its handle, because moving between pages changes what the
// frame holds.
HWND StepControl(HWND frame, DWORD id) { return automation::FindControl(frame, static_cast<int>(id)); }
// A page is told by one control that it alone has among the wizard's pages: finding that control
// means the page is shown, and null means the wizard is on another one. The scripts have no other
// way of asking where the wizard stands.
bool OnPage(HWND frame, DWORD id) { return StepControl(frame, id) != nullptr; }
// The guide's buttons are children of the frame itself, so GetDlgItem reaches them, while the
// controls of a page need the search in StepControl. A failed click is recorded without ending the
// script, so the ASSERT on the next page decides whether it goes on.
void Press(HWND frame, DWORD button) { EXPECT_TRUE(automation::Click(GetDlgItem(frame, static_cast<int>(button)))); }

bool ShareExists(const char16_t* server, const char16_t* share) {
  // On success NetShareGetInfo allocates the buffer, which has to be given back with
  // NetApiBufferFree; on failure there is nothing to free. Whatever the error code, a failed query
  // counts as no share.
  LPBYTE buffer = nullptr;
  if (NetShareGetInfo(server, share, 2, &buffer) != NERR_Success) return false;
  NetApiBufferFree(buffer);
  return true;
}

// The pages the wizards show and the words of their errors and new shares,
// as the product ships them.
void LoadShippedTexts(CFakeApplication& app) { ASSERT_TRUE(shipped_texts::Load(app)); }

// Adds a server to the list as the console's add command does, while the
// script (which closes the wizard) drives it; the script runs once.
BOOL AddThroughWizard(CVOKInfoBlock& servers, const std::function<void(HWND)>& script) {
  // The script has to be registered before AddDynamicSubBlock, since the wizard opens, is driven
  // and closes inside that call.
  automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, script);
  CZZVOKInfoBlockDisplaySettings settings;
  CVOKPtrObject made;
  const BOOL added = servers.AddDynamicSubBlock(&settings, made);
  // Counting the runs tells a wizard that was cancelled from one that never opened: both could end
  // with nothing added, but only the first has run the script once.
  EXPECT_EQ(ready.Runs(), 1);
  return added;
}

// The block's member of the class.
template <class T>
T* MemberOf(CVOKInfoBlock& block, const CRuntimeClass* memberClass) {
  // The cast takes the caller's word for the type, so memberClass must be the runtime class of T
  // or of a class derived from it. A member that isn't found comes back as null, which the cast
  // leaves null.
  return static_cast<T*>(block.FindSubBlockOfClass(memberClass, FALSE, TRUE));
}

// --- Archive-file servers ----------------------------------------------------------------------

class PSTServerWizardTest : public WindowsTest {
 protected:
  // The base fixture goes first because the folders below are made under its root. The computer is
  // named FS1, the name the tests later give their server, so a share made for that server is made
  // on this computer. The drive folders have to exist before a share page can put anything on
  // them.
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    LoadShippedTexts(m_app);
    for (const char* drive : {"/drive_c", "/drive_d"}) std::filesystem::create_directories(m_root.Path() + drive);
    // The list starts with one server named FS0. It is the other server whose name the name page
    // must refuse, and the one that tests without an add take from index 0. Counts therefore start
    // at 1, and a server added by the wizard lands at index 1.
    auto* first =
        DYNAMIC_DOWNCAST(CZIBQJPSTServer, m_servers.CreateSubBlock(RUNTIME_CLASS(CZIBQJPSTServer), 0, CString(), -1));
    ASSERT_NE(first, nullptr);
    first->GetDisplayNameItem() = CString(u"FS0");
  }

  // An ASSERT that fails inside a script returns from the lambda alone, not from the test, so the
  // checks after AddServer still run.
  BOOL AddServer(const std::function<void(HWND)>& script) { return AddThroughWizard(m_servers, Closing(script)); }

  // Being a member, the guide's resource module is there for the whole test, whichever wizard a
  // body opens. It is declared before the server list and so is released after it.
  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  CZIBQJPSTServers m_servers;
};

// Nothing is shown here: the wizard is built and asked for its steps, its welcome file and the
// blocks its steps would edit. The step names are compared in order, because that order is the
// path the driven tests below follow with Next and Back.
TEST_F(PSTServerWizardTest, ThePagesAreTheNameTheShareAndTheActiveFiles) {
  CZIGQJPSTServer wizard;
  EXPECT_EQ(StepNames(wizard), (std::vector<std::string>{"Welcome", "ServerName", "Share", "ActivePSTFiles"}));
  EXPECT_TRUE(wizard.IsWelcomeForExisting());
  EXPECT_EQ(wizard.GetWelcomeFile().GetCString(), CString(CZIGQJPSTServer::kWelcomeFile));
  // The wizard is the one the registry opens for a new archive-file server.
  EXPECT_EQ(ClassRegistryFindLinkedID(RUNTIME_CLASS(CZIBQJPSTServer)), CZIGQJPSTServer::kClassID);

  // The pages edit the server's share and its active archive files.
  CZIBQJPSTServer* server = m_servers.GetSubBlockOfClassAt<CZIBQJPSTServer>(0);
  // The wizard needs its server before any step is prepared, since PrepareStepInfoBlock finds the
  // step's block starting from the block the wizard shows. For FS0 the Share step must end up with
  // the server's share member, and ActivePSTFiles with the block GetFilesActive returns.
  wizard.SetShownBlock(server);
  for (const auto& [name, shown] : std::vector<std::pair<const char16_t*, CVOKInfoBlock*>>{
           {u"Share", MemberOf<CZIBVOKShare>(*server, RUNTIME_CLASS(CZIBVOKShare))},
           {u"ActivePSTFiles", server->GetFilesActive()}}) {
    CVOKWindowStep* step = wizard.FindStep(CString(name));
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(wizard.PrepareStepInfoBlock(step)) << ErrorsOf(wizard);
    EXPECT_EQ(step->GetShownBlock(), shown);
    // The step lets go of the block after its check, and the wizard does the same below, so
    // neither still points into a server that belongs to the list.
    step->SetShownBlock(nullptr);
  }
  wizard.SetShownBlock(nullptr);
}

// The path is welcome, name (FS0 refused, FS1 taken), share, active files, then Back and forward
// again before Finish. The second pass matters: by then the share exists, so the same wizard goes
// straight from the name to the active files and back.
TEST_F(PSTServerWizardTest, FromWelcomeToFinishTheServerIsAddedWithItsNewShare) {
  const BOOL added = AddServer([&](HWND frame) {
    // The welcome page is recognised by what it lacks: the name box is not there until Next has
    // been pressed once.
    EXPECT_FALSE(OnPage(frame, CZWGVOKComputer::kNameEdit));
    Press(frame, CVOKWindowGuide::kNext);
    HWND name = StepControl(frame, CZWGVOKComputer::kNameEdit);
    ASSERT_NE(name, nullptr);
    // A name another server has: the page stays.
    EXPECT_TRUE(automation::SetText(name, u"FS0"));
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, CZWGVOKComputer::kNameEdit));
    EXPECT_TRUE(automation::SetText(StepControl(frame, CZWGVOKComputer::kNameEdit), u"FS1"));
    Press(frame, CVOKWindowGuide::kNext);
    // The server's share is not there yet: it is made when its page is left.
    ASSERT_TRUE(OnPage(frame, CZWGVOKShareCreate::kNewRadio));
    // IsChecked is given the radio button's parent, which is the page, because the button is a
    // child of the page and not of the frame.
    EXPECT_TRUE(IsChecked(GetParent(StepControl(frame, CZWGVOKShareCreate::kNewRadio)), CZWGVOKShareCreate::kNewRadio));
    // Asking for the share just before Next and again on the following page pins down the moment
    // it is made: leaving the share page, neither showing it nor pressing Finish.
    EXPECT_FALSE(ShareExists(u"FS1", u"Steward"));
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, VOKServerYesNoPage::kYesRadio));
    EXPECT_TRUE(ShareExists(u"FS1", u"Steward"));
    // Back: the share's folder is there now, so its page is left out and
    // the name page shows the name typed.
    Press(frame, CVOKWindowGuide::kBack);
    ASSERT_TRUE(OnPage(frame, CZWGVOKComputer::kNameEdit));
    EXPECT_EQ(automation::TextOf(StepControl(frame, CZWGVOKComputer::kNameEdit)), u"FS1");
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, VOKServerYesNoPage::kYesRadio));
    // No: the active files are not edited now.
    EXPECT_TRUE(automation::Check(StepControl(frame, VOKServerYesNoPage::kNoRadio), true));
    Press(frame, CVOKWindowGuide::kFinish);
  });
  ASSERT_TRUE(added) << ErrorsOf(m_servers);
  // FS0 from SetUp plus the new server makes two, and the new one is read from index 1.
  ASSERT_EQ(m_servers.GetSubBlockCountDirect(), 2);
  auto* server = m_servers.GetSubBlockOfClassAt<CZIBQJPSTServer>(1);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetDisplayNameItem().GetCString(), CString(u"FS1"));
  EXPECT_TRUE(automation::LiveDialogs().empty());

  // The server as its configuration keeps it: with its share.
  CZIBQJPSTServer readBack;
  // The new server is written out and read into an empty one, so the name and the share name
  // compared below have gone through the configuration and do not just repeat what the wizard left
  // in memory.
  ReadBackInto(*server, readBack);
  EXPECT_EQ(readBack.GetDisplayNameItem().GetCString(), CString(u"FS1"));
  EXPECT_EQ(MemberOf<CZIBVOKShare>(readBack, RUNTIME_CLASS(CZIBVOKShare))->GetShareName().GetCString(),
            MemberOf<CZIBVOKShare>(*server, RUNTIME_CLASS(CZIBVOKShare))->GetShareName().GetCString());
}

// The share page has two reasons to appear: no share, or a share whose folder is missing. This
// test sets up the second by making the share first and naming a subfolder afterwards.
TEST_F(PSTServerWizardTest, TheSharePageMakesAMissingFolderOnAnExistingShare) {
  CZIBQJPSTServer* server = m_servers.GetSubBlockOfClassAt<CZIBQJPSTServer>(0);
  // Renaming FS0 to FS1 makes the server this computer, so that its share can be made here before
  // the wizard runs.
  server->GetDisplayNameItem() = CString(u"FS1");
  CZIBVOKShare* share = MemberOf<CZIBVOKShare>(*server, RUNTIME_CLASS(CZIBVOKShare));
  // Drive letter value 1 is drive D in these tests: the share then lies under /drive_d, as in the
  // folder path checked below.
  share->GetDriveLetter().SetValue(1);
  // Writing through a share page that is never shown does what leaving that page does in the
  // wizard. It gives the test a share that was there beforehand, made by a different page object
  // than the one in the wizard.
  CZWGVOKShareCreate making;
  ASSERT_TRUE(making.WriteListedConfigs(share, nullptr)) << ErrorsOf(making);
  ASSERT_TRUE(ShareExists(u"FS1", u"Steward"));
  // The share is there, its folder for archive files not yet.
  share->GetSubfolder().SetCString(CString(u"Archives"));
  const std::string folder = m_root.Path() + "/drive_d/Steward/Archives";
  ASSERT_FALSE(std::filesystem::exists(folder));

  CZIGQJPSTServer wizard;
  automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   Press(frame, CVOKWindowGuide::kNext);
                   ASSERT_TRUE(OnPage(frame, CZWGVOKComputer::kNameEdit));
                   // Its own name is no other server's.
                   Press(frame, CVOKWindowGuide::kNext);
                   ASSERT_TRUE(OnPage(frame, CZWGVOKShareCreate::kExistingRadio));
                   // The page opens with the existing share on offer. Choosing the new one and
                   // pressing Next is what makes the Archives folder, although the share itself is
                   // already there.
                   EXPECT_TRUE(automation::Click(StepControl(frame, CZWGVOKShareCreate::kNewRadio)));
                   Press(frame, CVOKWindowGuide::kNext);
                   ASSERT_TRUE(OnPage(frame, VOKServerYesNoPage::kYesRadio));
                   EXPECT_TRUE(std::filesystem::is_directory(folder));
                   // Back: the folder is there now, so the share's page is left out.
                   Press(frame, CVOKWindowGuide::kBack);
                   EXPECT_TRUE(OnPage(frame, CZWGVOKComputer::kNameEdit));
                   Press(frame, CVOKWindowGuide::kCancel);
                 }));
  // The wizard is opened on the server directly rather than through the list, so the result is its
  // own: FALSE, because the script ends with Cancel.
  EXPECT_FALSE(wizard.ShowWindowDialog(server, nullptr));
  EXPECT_EQ(ready.Runs(), 1);
}

// Cancel is pressed while the share page is still shown. As the share is made on leaving that
// page, there is nothing to undo here; the test after the next helper cancels one page later, when
// there is.
TEST_F(PSTServerWizardTest, CancelLeavesNeitherServerNorShare) {
  const BOOL added = AddServer([&](HWND frame) {
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_TRUE(automation::SetText(StepControl(frame, CZWGVOKComputer::kNameEdit), u"FS1"));
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, CZWGVOKShareCreate::kNewRadio));
    Press(frame, CVOKWindowGuide::kCancel);
  });
  EXPECT_FALSE(added);
  EXPECT_EQ(m_servers.GetSubBlockCountDirect(), 1);
  EXPECT_FALSE(ShareExists(u"FS1", u"Steward"));
  EXPECT_TRUE(automation::LiveDialogs().empty());
}

// After a cancelled add: no server added to the list (it keeps its count),
// no share on the server, no folder on the test's drive D, no dialog left.
void ExpectNothingLeft(BOOL added, CVOKInfoBlock& servers, INT count, const char16_t* server,
                       const std::string& machineRoot) {
  EXPECT_FALSE(added);
  EXPECT_EQ(servers.GetSubBlockCountDirect(), count);
  EXPECT_FALSE(ShareExists(server, u"Steward"));
  // The names are collected instead of just counted, so that a failure prints what was left
  // behind. Files directly on the drive show up in the list as well as folders. The drive folder
  // must exist for the iterator, which SetUp of both fixtures sees to.
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(machineRoot + "/drive_d")) {
    folders.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(folders, std::vector<std::string>{});
  EXPECT_TRUE(automation::LiveDialogs().empty());
}

// One page further than the test above: Next on the share page has made the share and its folder,
// and the assertion before Cancel proves the share was there. Cancel then has to take both away
// again.
TEST_F(PSTServerWizardTest, CancelAfterTheSharePageRemovesTheShareAndTheFolderItMade) {
  const BOOL added = AddServer([&](HWND frame) {
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_TRUE(automation::SetText(StepControl(frame, CZWGVOKComputer::kNameEdit), u"FS1"));
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, CZWGVOKShareCreate::kNewRadio));
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, VOKServerYesNoPage::kYesRadio));
    ASSERT_TRUE(ShareExists(u"FS1", u"Steward"));
    Press(frame, CVOKWindowGuide::kCancel);
  });
  // The count expected is 1 because FS0, put in the list by SetUp, stays.
  ExpectNothingLeft(added, m_servers, 1, u"FS1", m_root.Path());
}

// The counterpart of the test above. Undoing must be limited to what this run of the wizard made,
// so a share and a folder that already served others survive a Cancel.
TEST_F(PSTServerWizardTest, CancelKeepsAShareAndFolderThatWereThereBefore) {
  CZIBQJPSTServer* server = m_servers.GetSubBlockOfClassAt<CZIBQJPSTServer>(0);
  server->GetDisplayNameItem() = CString(u"FS1");
  CZIBVOKShare* share = MemberOf<CZIBVOKShare>(*server, RUNTIME_CLASS(CZIBVOKShare));
  share->GetDriveLetter().SetValue(1);
  CZWGVOKShareCreate making;
  ASSERT_TRUE(making.WriteListedConfigs(share, nullptr)) << ErrorsOf(making);
  ASSERT_TRUE(ShareExists(u"FS1", u"Steward"));
  // Only the subfolder is new: cancelling removes it alone.
  share->GetSubfolder().SetCString(CString(u"Archives"));
  CZIGQJPSTServer wizard;
  automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   // Two presses lead past the welcome page and the name page; the name FS1 was
                   // set beforehand and is accepted as it stands.
                   Press(frame, CVOKWindowGuide::kNext);
                   Press(frame, CVOKWindowGuide::kNext);
                   ASSERT_TRUE(OnPage(frame, CZWGVOKShareCreate::kExistingRadio));
                   EXPECT_TRUE(automation::Click(StepControl(frame, CZWGVOKShareCreate::kNewRadio)));
                   Press(frame, CVOKWindowGuide::kNext);
                   ASSERT_TRUE(OnPage(frame, VOKServerYesNoPage::kYesRadio));
                   EXPECT_TRUE(std::filesystem::is_directory(m_root.Path() + "/drive_d/Steward/Archives"));
                   Press(frame, CVOKWindowGuide::kCancel);
                 }));
  EXPECT_FALSE(wizard.ShowWindowDialog(server, nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  // Before the wizard there were the share and /drive_d/Steward; leaving its share page added
  // /drive_d/Steward/Archives. After Cancel the first two must remain and the last must be gone.
  // Removing the whole tree would pass the test for a new share but fail here.
  EXPECT_TRUE(ShareExists(u"FS1", u"Steward"));
  EXPECT_TRUE(std::filesystem::is_directory(m_root.Path() + "/drive_d/Steward"));
  EXPECT_FALSE(std::filesystem::exists(m_root.Path() + "/drive_d/Steward/Archives"));
}

TEST_F(PSTServerWizardTest, YesOnTheActiveFilesPageOpensTheirEditor) {
  CZIBQJPSTServer* server = m_servers.GetSubBlockOfClassAt<CZIBQJPSTServer>(0);
  // The share is there already: its page is left out.
  CZIBVOKShare* share = MemberOf<CZIBVOKShare>(*server, RUNTIME_CLASS(CZIBVOKShare));
  server->GetDisplayNameItem() = CString(u"FS1");
  share->GetDriveLetter().SetValue(1);
  CZWGVOKShareCreate making;
  // No subfolder is named this time, so making the share also provides the folder the server
  // needs, and the share page has no reason to appear. Next on the name page leads straight to the
  // active files.
  ASSERT_TRUE(making.WriteListedConfigs(share, nullptr)) << ErrorsOf(making);
  ASSERT_TRUE(ShareExists(u"FS1", u"Steward"));

  CZIGQJPSTServer wizard;
  int editorRuns = 0;
  automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   Press(frame, CVOKWindowGuide::kNext);
                   ASSERT_TRUE(OnPage(frame, CZWGVOKComputer::kNameEdit));
                   // Its own name is no other server's.
                   Press(frame, CVOKWindowGuide::kNext);
                   ASSERT_TRUE(OnPage(frame, VOKServerYesNoPage::kYesRadio));
                   // Yes is chosen when the page opens, so the script can press Finish without
                   // touching the radio buttons.
                   EXPECT_TRUE(IsChecked(GetParent(StepControl(frame, VOKServerYesNoPage::kYesRadio)),
                                         VOKServerYesNoPage::kYesRadio));
                   // The editor's dialog comes from another resource module than the guide's. That
                   // module and the second script have to be in place before Finish is pressed,
                   // because the editor opens while the wizard is handling that press, with the
                   // wizard still on screen.
                   platform::ScopedResourceModule files{VOKWindowsResources()};
                   automation::ReadyScript editor;
                   editor.OnDialog(static_cast<WORD>(CZWIBVOKPSTFiles::kTemplate), [&](HWND dialog) {
                     // The count is kept outside the script because the inner ReadyScript ends
                     // with the lambda and can't be asked afterwards.
                     ++editorRuns;
                     EXPECT_TRUE(automation::Click(GetDlgItem(dialog, IDOK)));
                   });
                   Press(frame, CVOKWindowGuide::kFinish);
                 }));
  // Confirming the editor with OK lets the page be left and the wizard finish, hence TRUE. In the
  // analyser test below, cancelling the window that yes opens keeps the page instead.
  EXPECT_TRUE(wizard.ShowWindowDialog(server, nullptr)) << ErrorsOf(wizard);
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_EQ(editorRuns, 1);
}

// --- The yes/no pages --------------------------------------------------------------------------

TEST_F(PSTServerWizardTest, TheYesNoPagesAsTheirFactoriesMakeThem) {
  // One row describes one yes/no page. The pages share a template and differ in their texts, the
  // block they work on, their mode and the window that yes opens, so a new page of this kind needs
  // a row here and no new test code.
  struct Case {
    std::unique_ptr<CZWGVOKModifyOrNewInfoBlock> step;
    DWORD classId;
    // The class GetInfoBlockClass must return. For the two pages about running a policy now it is
    // not a block of the server but the class of the policy page that comes before them in the
    // table.
    const CRuntimeClass* shows;
    DWORD caption;
    // Mode is 1 for the two policy pages and 0 for the other rows.
    DWORD mode;
    const char16_t* pageFile;
    // The IDs of the texts beside the two radio buttons.
    DWORD yes;
    DWORD no;
    const CRuntimeClass* editor;  // the window yes opens (null: the block's own)
  };
  // The rows are pushed one at a time because they hold a unique_ptr: a vector built from a braced
  // list would have to copy them, which a unique_ptr does not allow.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CZWGQJPSTServerActivePSTFiles>(), 27000122, RUNTIME_CLASS(CZIBQJPSTFilesActive),
                   25000328, 0, u"QK Wizard Server PST Active PSTFiles.dat", 25000333, 25000334, nullptr});
  cases.push_back({std::make_unique<CZWGQJPSTServerPolicy>(), 27000123, RUNTIME_CLASS(CZPQJPoliciesPST), 25000329, 1,
                   u"QK Server PST Policy.dat", 25000330, 25000331, nullptr});
  cases.push_back({std::make_unique<CZWGQJPSTServerServiceScheduler>(), 27000124,
                   RUNTIME_CLASS(CZIBQJServiceSchedulerPST), 25000335, 0,
                   u"QK Server PST Service Scheduler Welcome.dat", 25000336, 25000361,
                   RUNTIME_CLASS(CZIGVOKServiceInstall)});
  cases.push_back({std::make_unique<CZWGQJPSTServerPolicyRunNow>(), 27000125, RUNTIME_CLASS(CZWGQJPSTServerPolicy),
                   25000337, 0, u"QK Server PST Policy RunNow.dat", 25000338, 25000339,
                   RUNTIME_CLASS(CZIGQJProcessPSTFiles)});
  cases.push_back({std::make_unique<CZWGQJPSTServerAnalyzer>(), 27000126, RUNTIME_CLASS(CZIBQJPSTFilesActive), 25000340,
                   0, u"QK Wizard Server PST Analyser.dat", 25000341, 25000342, nullptr});
  cases.push_back({std::make_unique<CZWGQJExchangeServerPolicy>(), 27000129, RUNTIME_CLASS(CZPQJPoliciesMailbox),
                   25000345, 1, u"QK Wizard Server Mailbox Policy.dat", 25000346, 25000347, nullptr});
  cases.push_back({std::make_unique<CZWGQJExchangeServerAnalyzer>(), 27000130, RUNTIME_CLASS(CZIBQJExchangeServer),
                   25000348, 0, u"QK Wizard Server Mailbox Analyser.dat", 25000349, 25000350, nullptr});
  cases.push_back({std::make_unique<CZWGQJExchangeServerPolicyRunNow>(), 27000131,
                   RUNTIME_CLASS(CZWGQJExchangeServerPolicy), 25000351, 0,
                   u"QK Wizard Server Mailbox Policy RunNow.dat", 25000352, 25000353, nullptr});
  cases.push_back({std::make_unique<CZWGQJExchangeServerServiceScheduler>(), 27000132,
                   RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox), 25000354, 0,
                   u"QK Wizard Server Mailbox Service Scheduler.dat", 25000355, 25000356,
                   RUNTIME_CLASS(CZIGVOKServiceInstall)});
  cases.push_back({std::make_unique<CZWGQJExchangeServerServiceRealTime>(), 27000133,
                   RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox), 25000357, 0,
                   u"QK Wizard Server Mailbox Service RealTime.dat", 25000358, 25000359,
                   RUNTIME_CLASS(CZIGVOKServiceInstall)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(c.step->GetClassID(), c.classId);
    EXPECT_EQ(c.step->GetInfoBlockClass(), c.shows);
    EXPECT_EQ(c.step->GetTemplateID(), VOKServerYesNoPage::kTemplate);
    EXPECT_EQ(c.step->GetTitleTextID(), c.caption);
    EXPECT_EQ(c.step->GetMode(), c.mode);
    CZZVOKWindowItem* page = c.step->GetItem(VOKServerYesNoPage::kPageText);
    ASSERT_NE(page, nullptr);
    // The page carries a placeholder made from the file's name, not the file's text, so this check
    // needs none of the page files to be loaded.
    EXPECT_EQ(page->GetTextOverride().GetCString(), VOKResourcePagePlaceholder(CString(c.pageFile)));
    for (const auto& [control, index, text] :
         {std::tuple{VOKServerYesNoPage::kYesRadio, 1, c.yes}, std::tuple{VOKServerYesNoPage::kNoRadio, 0, c.no}}) {
      // Yes has selection index 1 and no has 0, so the answer can be kept as a flag. The text is
      // checked by looking for the digits of its ID in the override: on the first row, the yes
      // button must contain 25000333 and the no button 25000334.
      CZZVOKWindowItem* radio = c.step->GetItem(control);
      ASSERT_NE(radio, nullptr);
      EXPECT_EQ(radio->GetSelectionIndex(), index);
      EXPECT_NE(radio->GetTextOverride().GetCString().ToUtf8().find(std::to_string(text)), std::string::npos);
    }
    CVOKObject* editor = c.step->GetEditorWindow().GetPtr();
    if (c.editor == nullptr) {
      EXPECT_EQ(editor, nullptr);
    } else {
      ASSERT_NE(editor, nullptr);
      // The runtime classes are compared for identity, so a window of a derived class would not
      // pass.
      EXPECT_EQ(editor->GetRuntimeClass(), c.editor);
    }
  }
}

// The pages are used without a wizard around them. Calling WriteListedConfigs stands for pressing
// Next: TRUE means the page may be left, FALSE that it stays.
TEST_F(PSTServerWizardTest, TheAnalyserPagesShowTheAnalyserOnlyOnYes) {
  CZIBQJPSTServer* pst = m_servers.GetSubBlockOfClassAt<CZIBQJPSTServer>(0);
  CZIBQJExchangeServer exchange;
  exchange.GetDisplayNameItem() = CString(u"MAIL01");
  struct Case {
    std::unique_ptr<CZWGVOKModifyOrNewInfoBlock> step;
    CVOKInfoBlock* block;
    std::vector<std::string> analyserPages;  // the analyser's first pages on yes
  };
  std::vector<Case> cases;
  cases.push_back(
      {std::make_unique<CZWGQJPSTServerAnalyzer>(), pst->GetFilesActive(), {"Welcome", "StepPSTFileConditions"}});
  cases.push_back({std::make_unique<CZWGQJExchangeServerAnalyzer>(), &exchange, {"Welcome", "StepMailboxConditions"}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.step->GetRuntimeClass()->m_lpszClassName);
    // No: nothing opens and the page is left.
    c.step->SetStepEnabled(FALSE);
    EXPECT_TRUE(c.step->WriteListedConfigs(c.block, nullptr)) << ErrorsOf(*c.step);
    EXPECT_TRUE(automation::LiveDialogs().empty());
    // Yes: the analyser's wizard opens without its kind page (and, for a
    // server it is given, without its server page); cancelling it keeps
    // the page.
    c.step->SetStepEnabled(TRUE);
    int runs = 0;
    automation::ReadyScript ready;
    // The script is registered anew in each round, so the one run expected counts for that case
    // alone. The first check is made on the analyser's opening page, the second after Next, where
    // the server page would otherwise come.
    ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                     ++runs;
                     EXPECT_FALSE(OnPage(frame, CZWGQJAnalyzerObject::kPSTFilesRadio));
                     Press(frame, CVOKWindowGuide::kNext);
                     EXPECT_FALSE(OnPage(frame, CZWGQJAnalyzerServer::kNameEdit));
                     Press(frame, CVOKWindowGuide::kCancel);
                   }));
    EXPECT_FALSE(c.step->WriteListedConfigs(c.block, nullptr));
    EXPECT_EQ(runs, 1);
  }
}

// The same two answers for a service page. The block handed over is the scheduler found inside the
// server, and the window that yes opens is the installation guide named for this page in the table
// above.
TEST_F(PSTServerWizardTest, YesOnTheSchedulerPageOpensTheServiceInstallation) {
  CZIBQJPSTServer* server = m_servers.GetSubBlockOfClassAt<CZIBQJPSTServer>(0);
  auto* scheduler = MemberOf<CZIBQJServiceSchedulerPST>(*server, RUNTIME_CLASS(CZIBQJServiceSchedulerPST));
  ASSERT_NE(scheduler, nullptr);
  CZWGQJPSTServerServiceScheduler step;
  // No: nothing opens.
  step.SetStepEnabled(FALSE);
  EXPECT_TRUE(step.WriteListedConfigs(scheduler, nullptr)) << ErrorsOf(step);
  // Yes: the installation guide opens on the service; cancelling it keeps
  // the page.
  step.SetStepEnabled(TRUE);
  automation::ReadyScript ready;
  // The installation guide uses the same frame template as the wizards. No wizard is open around
  // the step here, so the single run can only be the installation guide.
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) { Press(frame, CVOKWindowGuide::kCancel); }));
  EXPECT_FALSE(step.WriteListedConfigs(scheduler, nullptr));
  EXPECT_EQ(ready.Runs(), 1) << ErrorsOf(step);
  EXPECT_TRUE(automation::LiveDialogs().empty());
}

// --- Exchange servers and their permissions -------------------------------------------------------

// A server of the kind in the list, named and with its share on this
// computer; its permissions settings.
CZIBVOKADServerPermissionsProcessing* ServerWithShare(CVOKInfoBlock& list, const CRuntimeClass* serverClass,
                                                      const char16_t* shareName, const std::string& machineRoot) {
  // The name is fixed to MAIL01, the computer name ExchangeServerWizardTest sets, so the share is
  // made on this computer. Two servers made this way share the computer and need different share
  // names. Null means that the server or its share could not be made, and callers check for it
  // before going on.
  auto* server = static_cast<CZIBVOKADServer*>(list.CreateSubBlock(serverClass, 0, CString(), -1));
  if (server == nullptr) return nullptr;
  server->GetDisplayNameItem() = CString(u"MAIL01");
  auto* share = MemberOf<CZIBVOKShare>(*server, RUNTIME_CLASS(CZIBVOKShare));
  share->GetShareName() = CString(shareName);
  share->GetDriveLetter().SetValue(1);
  CZWGVOKShareCreate making;
  if (!making.WriteListedConfigs(share, nullptr)) return nullptr;
  // The folder the server keeps its settings in.
  std::filesystem::create_directories(machineRoot + "/drive_d/" + CString(shareName).ToUtf8() + "/Settings");
  // The settings returned are a member of the server in the list, so they can be used only as long
  // as that list lives.
  return MemberOf<CZIBVOKADServerPermissionsProcessing>(*server, RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing));
}

// The application reads the texts the product ships (the servers' settings
// folder is named by one of them).
class ExchangeServerWizardTest : public ShippedTextsTest {
 protected:
  void SetUp() override {
    ShippedTextsTest::SetUp();
    // An ASSERT in the base SetUp returns from that function alone. Without this check the rest
    // would go on with a fixture that is only half set up.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(platform::SetLocalComputerName(u"MAIL01"));
    for (const char* drive : {"/drive_c", "/drive_d"}) std::filesystem::create_directories(m_root.Path() + drive);
  }

  BOOL AddServer(const std::function<void(HWND)>& script) { return AddThroughWizard(m_servers, Closing(script)); }

  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  CZIBQJExchangeServers m_servers;
};

TEST_F(ExchangeServerWizardTest, FromWelcomeToFinishTheServerIsLocatedAndItsPermissionsSaved) {
  // The server's share is there already (with its settings folder): its
  // page is left out.
  CZIBQJExchangeServers others;
  // The server that provides the share is put in a list of its own. In m_servers it would already
  // hold the name MAIL01, and the name page would refuse that name to the new server.
  ASSERT_NE(ServerWithShare(others, RUNTIME_CLASS(CZIBQJExchangeServer), u"Steward", m_root.Path()), nullptr);
  const BOOL added = AddServer([&](HWND frame) {
    EXPECT_FALSE(OnPage(frame, CZWGVOKComputer::kNameEdit));
    Press(frame, CVOKWindowGuide::kNext);
    HWND name = StepControl(frame, CZWGVOKServerExchange::kNameEdit);
    ASSERT_NE(name, nullptr);
    // A server the directory does not know: the page stays.
    EXPECT_TRUE(automation::SetText(name, u"MAIL99"));
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, CZWGVOKServerExchange::kNameEdit));
    EXPECT_TRUE(automation::SetText(StepControl(frame, CZWGVOKServerExchange::kNameEdit), u"MAIL01"));
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, CZWGQJServerPermissionsProcessing::kGroupRadio));
    // The permissions page follows the name page directly, which shows that the share page was
    // left out.
    EXPECT_FALSE(OnPage(frame, CZWGVOKShareCreate::kNewRadio));
    // A server without saved settings starts with the group choice, and a
    // group is needed before the page can be left.
    HWND page = GetParent(StepControl(frame, CZWGQJServerPermissionsProcessing::kGroupRadio));
    EXPECT_TRUE(IsChecked(page, CZWGQJServerPermissionsProcessing::kGroupRadio));
    EXPECT_TRUE(IsWindowEnabled(StepControl(frame, CZWGQJServerPermissionsProcessing::kGroupButton)));
    // Finish is pressed with the group choice but no group, so it has to fail and leave the same
    // page on screen.
    Press(frame, CVOKWindowGuide::kFinish);
    ASSERT_TRUE(OnPage(frame, CZWGQJServerPermissionsProcessing::kGroupRadio));
    // Back keeps the server's name.
    Press(frame, CVOKWindowGuide::kBack);
    ASSERT_TRUE(OnPage(frame, CZWGVOKServerExchange::kNameEdit));
    EXPECT_EQ(automation::TextOf(StepControl(frame, CZWGVOKServerExchange::kNameEdit)), u"MAIL01");
    Press(frame, CVOKWindowGuide::kNext);
    // The service's own user needs no group.
    EXPECT_TRUE(automation::Check(StepControl(frame, CZWGQJServerPermissionsProcessing::kCurrentUserRadio), true));
    // Choosing the service's own user disables the group button at once, and the Finish that was
    // refused above now goes through.
    EXPECT_FALSE(IsWindowEnabled(StepControl(frame, CZWGQJServerPermissionsProcessing::kGroupButton)));
    Press(frame, CVOKWindowGuide::kFinish);
  });
  ASSERT_TRUE(added) << ErrorsOf(m_servers);
  auto* server = m_servers.GetSubBlockOfClassAt<CZIBQJExchangeServer>(0);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetDisplayNameItem().GetCString(), CString(u"MAIL01"));
  // The script typed only the name. The distinguished name was filled in when the server was found
  // in the directory, which is why MAIL99 could not pass.
  EXPECT_NE(server->GetDN().GetCString().ToUtf8().find("CN=MAIL01"), std::string::npos);
  // The permissions settings were saved to their own file.
  auto* settings =
      MemberOf<CZIBVOKADServerPermissionsProcessing>(*server, RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing));
  ASSERT_NE(settings, nullptr);
  // Type 1 is the service's own user, chosen in the script; type 0 is a group.
  EXPECT_EQ(settings->GetType().GetValue(), 1u);
  CZIBVOKADServerPermissionsProcessing stored;
  // The settings find their file through the server above them, so a second settings object is
  // linked to the same server to read it. The link is taken off again before the object goes out
  // of scope.
  stored.SetParentLink(server);
  ASSERT_TRUE(VOKConfigReadIfFileExists(stored, CString(), TRUE)) << ErrorsOf(stored);
  EXPECT_EQ(stored.GetType().GetValue(), 1u);
  stored.SetParentLink(nullptr);
}

// Here the share is made by the wizard itself, unlike in the test above. A refused Finish lies
// between making it and cancelling, so this also shows that a refusal does not make the wizard
// forget what it has to undo.
TEST_F(ExchangeServerWizardTest, ARefusedPageThenCancelLeavesNoShareNoFolderAndNoSettingsFile) {
  const BOOL added = AddServer([&](HWND frame) {
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_TRUE(automation::SetText(StepControl(frame, CZWGVOKServerExchange::kNameEdit), u"MAIL01"));
    Press(frame, CVOKWindowGuide::kNext);
    // The share's folder is not there: the share is made when its page is
    // left.
    ASSERT_TRUE(OnPage(frame, CZWGVOKShareCreate::kNewRadio));
    Press(frame, CVOKWindowGuide::kNext);
    ASSERT_TRUE(OnPage(frame, CZWGQJServerPermissionsProcessing::kGroupRadio));
    ASSERT_TRUE(ShareExists(u"MAIL01", u"Steward"));
    // The group choice without a group is refused; the page stays.
    Press(frame, CVOKWindowGuide::kFinish);
    ASSERT_TRUE(OnPage(frame, CZWGQJServerPermissionsProcessing::kGroupRadio));
    Press(frame, CVOKWindowGuide::kCancel);
  });
  // The list was empty to begin with, so the count is 0. Finding drive D empty covers the settings
  // file too, because it would lie in the share's folder there.
  ExpectNothingLeft(added, m_servers, 0, u"MAIL01", m_root.Path());
}

TEST_F(ExchangeServerWizardTest, ThePermissionsPageRemovesOnlyASettingsFileItMade) {
  CZIBQJExchangeServers others;
  CZIBVOKADServerPermissionsProcessing* settings =
      ServerWithShare(others, RUNTIME_CLASS(CZIBQJExchangeServer), u"Steward", m_root.Path());
  ASSERT_NE(settings, nullptr);
  // VOKConfigFileExists reports two things: its result tells whether the question could be
  // answered, the BOOL what the answer is. The lambda checks the first and returns the second.
  const auto fileExists = [&] {
    BOOL exists = FALSE;
    EXPECT_TRUE(VOKConfigFileExists(*settings, exists)) << ErrorsOf(*settings);
    return exists == TRUE;
  };
  ASSERT_FALSE(fileExists());
  // With the service's own user no group is needed, so the two writes below can't be refused for
  // lack of one.
  settings->GetType().SetValue(1);
  // The first page writes the file where there was none, the second over
  // it: each removes only what it made.
  CZWGQJServerPermissionsProcessing first;
  CZWGQJServerPermissionsProcessing second;
  ASSERT_TRUE(first.WriteListedConfigs(settings, nullptr)) << ErrorsOf(first);
  ASSERT_TRUE(fileExists());
  ASSERT_TRUE(second.WriteListedConfigs(settings, nullptr)) << ErrorsOf(second);
  // The order matters. The second page goes first, while the file is there, to show that it leaves
  // alone what it only wrote over. Were the first page to remove the file before that, the check
  // on the second would prove nothing.
  ASSERT_TRUE(second.RemoveMade()) << ErrorsOf(second);
  EXPECT_TRUE(fileExists());
  ASSERT_TRUE(first.RemoveMade()) << ErrorsOf(first);
  EXPECT_FALSE(fileExists());
}

TEST_F(ExchangeServerWizardTest, TheNamePagesRefuseANameAnotherServerHas) {
  CZIBQJPSTServers pstServers;
  struct Case {
    const char* name;
    CVOKInfoBlock* list;
    const CRuntimeClass* serverClass;
    std::unique_ptr<CVOKWindowStep> step;
    DWORD code;
  };
  std::vector<Case> cases;
  cases.push_back({"archive-file", &pstServers, RUNTIME_CLASS(CZIBQJPSTServer), std::make_unique<CZWGQJPSTServerName>(),
                   CZWGQJPSTServerName::kNameTakenCode});
  cases.push_back({"Exchange", &m_servers, RUNTIME_CLASS(CZIBQJExchangeServer),
                   std::make_unique<CZWGQJExchangeServerName>(), CZWGQJExchangeServerName::kNameTakenCode});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two servers in one list get the same name, set directly and so without the page's check. The
    // page is then asked to write the second, and must find the first.
    CVOKInfoBlock* blocks[2] = {};
    for (CVOKInfoBlock*& block : blocks) {
      block = c.list->CreateSubBlock(c.serverClass, 0, CString(), -1);
      ASSERT_NE(block, nullptr);
      static_cast<CZIBVOKADServer*>(block)->GetDisplayNameItem() = CString(u"MAIL01");
    }
    EXPECT_FALSE(c.step->WriteListedConfigs(blocks[1], nullptr));
    // FALSE alone could come from other failures, so the code confirms that the name was the
    // reason.
    EXPECT_TRUE(c.step->HasErrorCode(c.code)) << Codes(*c.step);
  }
}

TEST_F(ExchangeServerWizardTest, ThePermissionsPageStartsWithAGroupAndTellsOfTheServersKind) {
  CZIBQJPSTServers pstServers;
  struct Case {
    const char* name;
    CVOKInfoBlock* list;
    const CRuntimeClass* serverClass;
    // The files with the explanations of the group choice and of the service's own user; they
    // differ between the two kinds of server, while the other two texts of the page are the same
    // for both.
    const char16_t* groupInfo;
    const char16_t* userInfo;
  };
  const std::vector<Case> cases = {
      {"archive-file server", &pstServers, RUNTIME_CLASS(CZIBQJPSTServer),
       u"QK Server Permissions Processing Info Group PST.dat",
       u"QK Server Permissions Processing Info Current User PST.dat"},
      {"Exchange server", &m_servers, RUNTIME_CLASS(CZIBQJExchangeServer),
       u"QK Server Permissions Processing Info Group Exchange.dat",
       u"QK Server Permissions Processing Info Current User Exchange.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both servers are named MAIL01 and are on the same computer, so each kind gets a share name
    // of its own: PSTData for archive files, ExData for Exchange.
    CZIBVOKADServerPermissionsProcessing* settings =
        ServerWithShare(*c.list, c.serverClass, c.list == &m_servers ? u"ExData" : u"PSTData", m_root.Path());
    ASSERT_NE(settings, nullptr);
    // New settings start with type 1. Reading them into the page while no file has been saved
    // turns this into 0, the group choice, which is checked after ReadListedConfigs. The start
    // value is checked first so that the change can be seen.
    EXPECT_EQ(settings->GetType().GetValue(), 1u);
    // The page reads as the guide has it do: showing the settings.
    CZWGQJServerPermissionsProcessing page;
    page.SetShownBlock(settings);
    ASSERT_TRUE(page.ReadListedConfigs(settings, nullptr)) << ErrorsOf(page) << Codes(page) << ErrorsOf(*settings);
    EXPECT_EQ(settings->GetType().GetValue(), 0u);
    const std::vector<std::pair<DWORD, const char16_t*>> texts = {
        {CZWGQJServerPermissionsProcessing::kInfoText, u"QK Server Permissions Processing Info.dat"},
        {CZWGQJServerPermissionsProcessing::kCurrentUserText,
         u"QK Server Permissions Processing Info Current User.dat"},
        {CZWGQJServerPermissionsProcessing::kGroupInfoText, c.groupInfo},
        {CZWGQJServerPermissionsProcessing::kCurrentUserInfoText, c.userInfo}};
    for (const auto& [control, file] : texts) {
      CZZVOKWindowItem* item = page.GetItem(control);
      ASSERT_NE(item, nullptr) << control;
      EXPECT_EQ(item->GetTextOverride().GetCString(), VOKResourcePagePlaceholder(CString(file))) << control;
    }

    // A group chosen is saved at once; read again, the settings keep it.
    const CVOKString guid(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    ASSERT_TRUE(settings->GetGroup().GetObjectGUID().SetFromText(guid));
    ASSERT_TRUE(page.WriteListedConfigs(settings, nullptr)) << ErrorsOf(page);
    page.SetShownBlock(nullptr);
    CZIBVOKADServerPermissionsProcessing stored;
    stored.SetParentLink(settings->GetParent());
    ASSERT_TRUE(VOKConfigReadIfFileExists(stored, CString(), TRUE)) << ErrorsOf(stored);
    EXPECT_EQ(stored.GetType().GetValue(), 0u);
    EXPECT_TRUE(stored.GetGroup().GetObjectGUID().IsEqual(settings->GetGroup().GetObjectGUID()));
    stored.SetParentLink(nullptr);

    // Once saved, the settings are shown as they were saved: the service's
    // own user stays chosen.
    settings->GetType().SetValue(1);
    CZWGQJServerPermissionsProcessing saving;
    ASSERT_TRUE(saving.WriteListedConfigs(settings, nullptr)) << ErrorsOf(saving);
    CZWGQJServerPermissionsProcessing again;
    again.SetShownBlock(settings);
    ASSERT_TRUE(again.ReadListedConfigs(settings, nullptr)) << ErrorsOf(again);
    EXPECT_EQ(settings->GetType().GetValue(), 1u);
    again.SetShownBlock(nullptr);
  }
}

TEST_F(ExchangeServerWizardTest, ThePermissionsPageNeedsItsServerAndAGroupForTheGroupChoice) {
  // Settings outside a server cannot be shown or saved.
  CZIBVOKADServerPermissionsProcessing loose;
  CZWGQJServerPermissionsProcessing page;
  EXPECT_FALSE(page.ReadListedConfigs(&loose, nullptr));
  // Here the block is a server and not its permissions settings; the page refuses that as well.
  CZIBQJExchangeServer server;
  CZWGQJServerPermissionsProcessing other;
  EXPECT_FALSE(other.ReadListedConfigs(&server, nullptr));

  // The group choice without a group: refused with its code, nothing saved.
  CZIBVOKADServerPermissionsProcessing* settings =
      ServerWithShare(m_servers, RUNTIME_CLASS(CZIBQJExchangeServer), u"ExData", m_root.Path());
  ASSERT_NE(settings, nullptr);
  // New settings have type 1, which would be saved without a group, so the group choice has to be
  // set by hand to bring about the refusal.
  settings->GetType().SetValue(0);
  CZWGQJServerPermissionsProcessing refusing;
  EXPECT_FALSE(refusing.WriteListedConfigs(settings, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(CZWGQJServerPermissionsProcessing::kNoGroupCode)) << Codes(refusing);
  // The flag starts as TRUE so that FALSE at the end can only have come from the call.
  BOOL exists = TRUE;
  EXPECT_TRUE(VOKConfigFileExists(*settings, exists)) << ErrorsOf(*settings) << Codes(*settings);
  EXPECT_FALSE(exists);
}

TEST_F(ExchangeServerWizardTest, TheSettingsWindowEditsAServersPermissionsOnItsOnePage) {
  CZIBVOKADServerPermissionsProcessing* settings =
      ServerWithShare(m_servers, RUNTIME_CLASS(CZIBQJExchangeServer), u"ExData", m_root.Path());
  ASSERT_NE(settings, nullptr);
  // The window the registry opens for the settings.
  EXPECT_EQ(ClassRegistryFindLinkedID(RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing)),
            CZWIBQJServerPermissionsProcessing::kClassID);
  CZWIBQJServerPermissionsProcessing window;
  platform::ScopedResourceModule windows{VOKWindowsResources()};
  // The window shows the wizard's permissions page on its own, in a dialog with an OK button
  // instead of Back, Next and Finish. The control is therefore searched for as in the wizard,
  // while OK is a child of the dialog itself.
  const BOOL edited = EditDriven(window, *settings, CZWVOKWizardStepSingle::kTemplate, [&](HWND dialog) {
    HWND user = automation::FindControl(dialog, CZWGQJServerPermissionsProcessing::kCurrentUserRadio);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(automation::Check(user, true));
    EXPECT_TRUE(automation::Click(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_TRUE(edited) << ErrorsOf(window) << ErrorsOf(*settings);
  EXPECT_EQ(settings->GetType().GetValue(), 1u);
  // OK must have saved the settings as well as changed them in memory. The flag starts as FALSE,
  // so TRUE has to come from the call.
  BOOL exists = FALSE;
  EXPECT_TRUE(VOKConfigFileExists(*settings, exists));
  EXPECT_TRUE(exists);
}

}  // namespace
}  // namespace server_wizard_tests
}  // namespace windows_tests
