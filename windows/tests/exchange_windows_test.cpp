// The Exchange windows against the private directory server: the server
// window locates a server by its name; the store and storage-group editors
// list what the server above the condition holds; the specific-mailbox
// editor adds from the server's mailbox tree; the Exchange selection steps
// show the guide's server.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog/controls/lists/tree.h"
#include "dialog/wizard/guide.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/object_conditions.h"
#include "platform/ui/controls/listview.h"
#include "windows/directory/exchange_windows.h"
#include "windows/directory/select_object_steps.h"
#include "windows/engine/assignment_guide.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"
#include "directory/actions/locate_actions.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Works on one located server, MAIL01, which the fixture builds anew for each test. The condition
// editors get at it through their parent link, while the guide steps work on a copy held by a
// small guide class. In each case a script is registered first, the modal window is then shown,
// and the script ticks rows or tree items and closes it. Afterwards the tests check the selected
// objects and usually the number of scripts that ran, since a dialog that never appeared would
// otherwise leave its checks unexecuted.
class ExchangeWindowsTest : public WindowsDirectoryTest {
 protected:
  void SetUp() override {
    WindowsDirectoryTest::SetUp();
    // An ASSERT that fails in the base set-up returns only from that function. Without this check
    // the code below would go on to look for the server with no directory prepared.
    if (HasFatalFailure()) return;
    // The server as its window names it: the name, then the server located
    // when the window is written.
    // How a mailbox store is named, as the product ships it.
    ASSERT_TRUE(shipped_texts::Load(m_app));
    m_serverHolder = std::make_unique<CZIBVOKExchangeServer>();
    ASSERT_TRUE(Name(Server(), u"MAIL01")) << ErrorsOf(Server());
    // The distinguished name is not typed anywhere, so finding CN=MAIL01 in it proves that the
    // server was really located and not just given a display name.
    ASSERT_NE(Server().GetDN().GetCString().ToUtf8().find("CN=MAIL01"), std::string::npos)
        << Server().GetDN().GetCString().ToUtf8();
  }

  // The window's writing with the name typed.
  static BOOL Name(CZIBVOKExchangeServer& server, const char16_t* name) {
    const CVOKString text{CString(name)};
    if (!server.SetDataItemValue(u"DisplayName", &text)) return FALSE;
    // No dialog is shown. The window gets its block and its writing step is called directly, which
    // is the step that looks up the server.
    CZWIBVOKExchangeServer window;
    window.SetShownBlock(&server);
    const BOOL written = window.WriteListedConfigs(&server, nullptr);
    // The window is local and ends with this function. Copying its errors to the server lets
    // callers ask the server for the reason, as the test for an unknown name does.
    if (!written) server.CopyErrorsFrom(&window);
    return written;
  }

  // Valid only once SetUp has created the holder. Tests receive a reference, and the fixture
  // remains the owner.
  CZIBVOKExchangeServer& Server() { return *m_serverHolder; }
  std::unique_ptr<CZIBVOKExchangeServer> m_serverHolder;
};

TEST_F(ExchangeWindowsTest, AServerThatIsNotThereIsRefusedWithTheSearchError) {
  CZIBVOKExchangeServer unknown;
  EXPECT_FALSE(Name(unknown, u"MAIL99"));
  // A failed search must leave the name unresolved. The error code checked next was raised in the
  // window and reached this block through the copy made in Name.
  EXPECT_TRUE(unknown.GetDN().IsEmpty());
  EXPECT_TRUE(unknown.HasErrorCode(CZAVOKADSearch::kErrorNotFound)) << ErrorsOf(unknown);
}

// The storage-group and store editors list what the server above the
// condition holds; the exception editors tick the embedded condition's.
TEST_F(ExchangeWindowsTest, TheGroupAndStoreEditorsListWhatTheServerAboveTheConditionHolds) {
  struct Case {
    std::unique_ptr<CVOKInfoBlock> edited;
    std::unique_ptr<CVOKWindow> window;
    // Tells the shared loop where the ticked objects end up. A plain condition holds them itself,
    // while the exception holds them in its embedded condition.
    std::function<CVOKInfoBlocksAssociated&(CVOKInfoBlock&)> selected;
  };
  // Filled with push_back and not from a braced list, because elements of an initializer list can
  // only be copied and these hold unique pointers.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeStorageGroup>(),
                   std::make_unique<CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup>(),
                   [](CVOKInfoBlock& block) -> CVOKInfoBlocksAssociated& {
                     return static_cast<CZCVOKExchangeMailboxBelongsToExchangeStorageGroup&>(block).GetSelected();
                   }});
  cases.push_back({std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeMailboxStore>(),
                   std::make_unique<CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore>(),
                   [](CVOKInfoBlock& block) -> CVOKInfoBlocksAssociated& {
                     return static_cast<CZCVOKExchangeMailboxBelongsToExchangeMailboxStore&>(block).GetSelected();
                   }});
  cases.push_back({std::make_unique<CZEVOKExchangeMailboxBelongsToExchangeMailboxStore>(),
                   std::make_unique<CZWEVOKExchangeMailboxBelongsToExchangeMailboxStore>(),
                   [](CVOKInfoBlock& block) -> CVOKInfoBlocksAssociated& {
                     return static_cast<CZEVOKExchangeMailboxBelongsToExchangeMailboxStore&>(block)
                         .GetEmbeddedCondition()
                         .GetSelected();
                   }});
  for (Case& c : cases) {
    SCOPED_TRACE(c.window->GetRuntimeClass()->m_lpszClassName);
    // The link has to be set before the window opens, since the editor finds the server to list
    // from by looking above the condition.
    c.edited->SetParentLink(&Server());
    const BOOL saved = ShowDriven(
        *c.window, c.edited.get(), CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup::kTemplate, [&](HWND dialog) {
          // The template and list identifiers of the storage-group editor are used for all three
          // windows, so the test depends on the store editors sharing them.
          HWND list = Control(dialog, CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup::kList);
          EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
          EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK))) << "nothing ticked";
          // OK is disabled while no row is ticked, so this tick is what lets the click below close
          // the dialog with a result.
          EXPECT_TRUE(automation::CheckRow(list, 0, true));
          automation::Click(Control(dialog, IDOK));
        });
    EXPECT_TRUE(saved) << ErrorsOf(*c.window);
    EXPECT_EQ(c.selected(*c.edited).GetCount(), 1);
  }
}

TEST_F(ExchangeWindowsTest, TheSpecificMailboxEditorAddsFromTheServersMailboxTree) {
  CZCVOKExchangeMailboxSpecific condition;
  condition.SetParentLink(&Server());
  CZWCVOKExchangeMailboxSpecific editor;
  // Set by the script for the mailbox tree and compared after both dialogs have closed, so no
  // particular mailbox name is written into the test.
  std::u16string picked;
  automation::ReadyScript ready;
  // Both scripts are registered before the editor is shown, because the call that shows it does
  // not return until it closes. The editor's own script clicks no Add button, yet expects one row:
  // the tree opens by itself for an empty condition, and its choice is already listed when that
  // script runs.
  ready.OnDialog(
      CZWVOKExchangeMailboxes::kTemplate, Closing([&](HWND dialog) {
        HWND tree = Control(dialog, CZWVOKExchangeMailboxes::kTree);
        const std::vector<std::u16string> groups = TreeChildTexts(tree, nullptr);
        // A failed ASSERT leaves only this script, not the whole test. It protects the front()
        // call on the next line, which needs at least one entry.
        ASSERT_FALSE(groups.empty()) << "the server's storage groups are shown";
        HTREEITEM store = automation::FindTreeItem(tree, {groups.front(), u"Mailbox Store (MAIL01)"});
        ASSERT_NE(store, nullptr);
        // The store is expanded before its children are read. Tree items are addressed by their
        // texts from the top: storage group, store, then mailbox.
        ASSERT_TRUE(automation::ExpandTreeItem(tree, store));
        const std::vector<std::u16string> mailboxes = TreeChildTexts(tree, store);
        ASSERT_FALSE(mailboxes.empty());
        picked = mailboxes.front();
        EXPECT_TRUE(automation::CheckTreeItem(
            tree, automation::FindTreeItem(tree, {groups.front(), u"Mailbox Store (MAIL01)", picked}), true));
        automation::Click(Control(dialog, IDOK));
      }));
  ready.OnDialog(CZWCVOKExchangeMailboxSpecific::kTemplate, Closing([](HWND dialog) {
                   EXPECT_EQ(
                       SendMessageW(Control(dialog, CZWCVOKExchangeMailboxSpecific::kList), LVM_GETITEMCOUNT, 0, 0), 1);
                   automation::Click(Control(dialog, IDOK));
                 }));
  EXPECT_TRUE(editor.ShowWindowDialog(&condition, nullptr)) << ErrorsOf(editor);
  // Two runs mean that the mailbox tree and the editor each appeared. Without this count a tree
  // that never opened would go unnoticed here.
  EXPECT_EQ(ready.Runs(), 2);
  ASSERT_EQ(condition.GetSelected().GetCount(), 1);
  CVOKString name;
  condition.GetSelected().GetAt(0)->GetDisplayText(name);
  EXPECT_EQ(name.GetCString().ToUtf8(), CString(picked).ToUtf8());
}

// A guide with the server the Exchange steps start from.
class ServerGuide : public CVOKWindowGuide {
 public:
  // The steps appear in the order given. By default the stores come first and the mailboxes
  // second, and a test can pass its own list to open the guide on a single step.
  explicit ServerGuide(CZIBVOKExchangeServer& server,
                       std::initializer_list<const CRuntimeClass*> steps = {
                           RUNTIME_CLASS(CZWGVOKSelectObjectExchangeMailboxStoresInclude),
                           RUNTIME_CLASS(CZWGVOKSelectObjectExchangeMailboxesInclude)}) {
    AddSubBlock(&m_server, 1, CString(u"ExchangeServer"));
    // The guide works on a copy, so its steps do not touch the fixture's server, which can serve a
    // second guide in the same test.
    m_server.CopyFrom(&server, FALSE, FALSE);
    AddSubBlock(&m_include, 1, CString(u"SelectedObjectsInclude"));
    AddSubBlock(&m_exclude, 1, CString(u"SelectedObjectsExclude"));
    AddSubBlock(&m_hidden, 1, CString(u"ExcludedFromDisplayObjects"));
    AddDataItem(&m_excludeSub, CVOKString(u"ExcludeSubObjects"), kItemNotSaved);
    INT number = 0;
    for (const CRuntimeClass* step : steps) {
      // The number is raised before use, so the steps are named Step1, Step2 and so on.
      AddStep(CString::FromAscii(("Step" + std::to_string(++number)).c_str()), step, CVOKLookup(), -1);
    }
  }
  // C++ destroys the members before the base class. The blocks are taken out of the guide here so
  // that the base does not still list blocks that are already gone.
  ~ServerGuide() override {
    for (CVOKInfoBlock* block : std::initializer_list<CVOKInfoBlock*>{&m_server, &m_include, &m_exclude, &m_hidden})
      RemoveSubBlock(block);
  }

  CZIBVOKExchangeServer m_server;
  CZIBVOKADObjectsAssociated m_include;
  CZIBVOKADObjectsAssociated m_exclude;
  CZIBVOKADObjectsAssociated m_hidden;
  mBOOL m_excludeSub;
};

TEST_F(ExchangeWindowsTest, TheExchangeStepsShowTheGuidesServer) {
  // Declared before the guide so that the resources stay available until after the guide has been
  // destroyed.
  platform::ScopedResourceModule guideResources{VOKWindowsGuideResources()};
  ServerGuide guide(Server());
  automation::ReadyScript ready;
  ready.OnDialog(
      kGuideFrame, Closing([&](HWND frame) {
        // The stores of every storage group, in a check-box list.
        HWND list = automation::FindControl(frame, VOKSelectObjectControls::kList);
        ASSERT_NE(list, nullptr);
        EXPECT_GE(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
        EXPECT_TRUE(automation::CheckRow(list, 0, true));
        // Next and Finish are direct children of the frame, so GetDlgItem finds them. The list and
        // the tree are searched for with FindControl instead.
        EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
        // The mailbox tree: storage groups and stores cannot be
        // ticked, only mailboxes.
        HWND tree = automation::FindControl(frame, VOKSelectObjectControls::kTree);
        ASSERT_NE(tree, nullptr);
        const std::vector<std::u16string> groups = TreeChildTexts(tree, nullptr);
        ASSERT_FALSE(groups.empty());
        HTREEITEM group = automation::FindTreeItem(tree, {groups.front()});
        // The helper reports whether the tick took hold, so false is the expected answer for a
        // group and, below, for a store.
        EXPECT_FALSE(automation::CheckTreeItem(tree, group, true));
        HTREEITEM store = automation::FindTreeItem(tree, {groups.front(), u"Mailbox Store (MAIL01)"});
        ASSERT_NE(store, nullptr);
        EXPECT_FALSE(automation::CheckTreeItem(tree, store, true));
        ASSERT_TRUE(automation::ExpandTreeItem(tree, store));
        const std::vector<std::u16string> mailboxes = TreeChildTexts(tree, store);
        ASSERT_FALSE(mailboxes.empty());
        EXPECT_TRUE(automation::CheckTreeItem(
            tree, automation::FindTreeItem(tree, {groups.front(), u"Mailbox Store (MAIL01)", mailboxes[0]}), true));
        EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
      }));
  EXPECT_TRUE(guide.ShowWindowDialog(nullptr, nullptr)) << ErrorsOf(guide);
  // One run covers both steps, because Next changes the page inside the same frame and opens no
  // second dialog.
  EXPECT_EQ(ready.Runs(), 1);
  // Both steps write the included objects: the mailbox step's replace the
  // store's.
  ASSERT_EQ(guide.m_include.GetCount(), 1);
}

// The storage-group list offers every storage group of the server with the
// exclude flag only, and writes the checked group into the guide; the
// server exclude step offers every storage group whatever was included.
TEST_F(ExchangeWindowsTest, TheStorageGroupListAndTheServerExcludeStepOfferEveryStorageGroup) {
  platform::ScopedResourceModule guideResources{VOKWindowsGuideResources()};
  // With a single step the guide opens on its last page, so the script can click Finish without
  // Next.
  ServerGuide guide(Server(), {RUNTIME_CLASS(CZWGVOKSelectObjectExchangeStorageGroupsInclude)});
  automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   HWND list = automation::FindControl(frame, VOKSelectObjectControls::kList);
                   ASSERT_NE(list, nullptr);
                   ASSERT_GE(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2) << "every storage group of the server";
                   EXPECT_NE(automation::FindControl(frame, VOKSelectObjectControls::kExcludeSubObjects), nullptr);
                   EXPECT_EQ(automation::FindControl(frame, VOKSelectObjectControls::kIncludeSubObjects), nullptr);
                   // Ticks the second row, which is why the row count above is an ASSERT for at
                   // least 2 and not merely an expectation.
                   EXPECT_TRUE(automation::CheckRow(list, 1, true));
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
                 }));
  EXPECT_TRUE(guide.ShowWindowDialog(nullptr, nullptr)) << ErrorsOf(guide);
  EXPECT_EQ(ready.Runs(), 1);
  ASSERT_EQ(guide.m_include.GetCount(), 1);
  CVOKString name;
  guide.m_include.GetAt(0)->GetDisplayText(name);
  EXPECT_NE(name.GetCString().ToUtf8().find("Storage Group"), std::string::npos) << name.GetCString().ToUtf8();

  // A new guide starts with empty lists, so the group included through the first guide plays no
  // part in what this one shows.
  ServerGuide whole(Server(), {RUNTIME_CLASS(CZWGVOKSelectObjectExchangeServerExclude)});
  automation::ReadyScript again;
  again.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   HWND tree = automation::FindControl(frame, VOKSelectObjectControls::kTree);
                   ASSERT_NE(tree, nullptr);
                   const std::vector<std::u16string> groups = TreeChildTexts(tree, nullptr);
                   EXPECT_GE(groups.size(), 2u);
                   // A plain condition is used here so that an empty tree is reported by the
                   // expectation above while the script still reaches the Cancel button.
                   if (!groups.empty()) {
                     EXPECT_TRUE(automation::CheckTreeItem(tree, automation::FindTreeItem(tree, {groups[0]}), true));
                   }
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
                 }));
  // Cancel gives FALSE. Only the contents of the tree and the ability to tick a group are tested,
  // so nothing is read from the guide afterwards.
  EXPECT_FALSE(whole.ShowWindowDialog(nullptr, nullptr));
  EXPECT_EQ(again.Runs(), 1);
}

}  // namespace
}  // namespace windows_tests
