// The public-folder windows over the organisation's Maildir public folders
// and the private directory server: the specific-folder editors add from
// the tree of the folders the server above the condition holds, read
// through the session of the assignment's mailbox; OK keeps what was picked
// with the entry IDs the application's session gives, Cancel keeps the
// condition as it was, and a server without public folders or a list
// without an assignment above it is refused.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment.h"
#include "engine/object_conditions.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/ui/controls/listview.h"
#include "platform/win32/folders.h"
#include "testsupport/public_folder_store.h"
#include "testsupport/mail_client_library.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/maildir_fixture.h"
#include "windows/directory/exchange_windows.h"
#include "windows/mail/public_folder_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

constexpr char16_t kOrganisation[] = u"First Organization";

class PublicFolderWindowsTest : public WindowsDirectoryTest {
 protected:
  void SetUp() override {
    WindowsDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(platform_test::MakeMaildirFixture(m_root.Path(), {"--users", "12", "--messages", "1"}));
    // The system folder, where the mail library's service file lives.
    std::filesystem::create_directories(m_root.Path() + "/drive_c");
    ASSERT_TRUE(platform_test::MakeSystemFolder());
    platform::RegisterMapiModule();
    m_mapiRegistered = true;
    ASSERT_TRUE(platform_test::NameMailClientLibrary());
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr)) << ErrorsOf(init);
    ASSERT_TRUE(platform_test::WriteMailboxProfile(u"Service", u"user001", u"MAIL01"));

    // The server, located by its name as its window does.
    m_server = std::make_unique<CZIBVOKExchangeServer>();
    const CVOKString name{CString(u"MAIL01")};
    ASSERT_TRUE(m_server->SetDataItemValue(u"DisplayName", &name));
    CZWIBVOKExchangeServer serverWindow;
    serverWindow.SetShownBlock(m_server.get());
    ASSERT_TRUE(serverWindow.WriteListedConfigs(m_server.get(), nullptr)) << ErrorsOf(serverWindow);
    // A public-folder assignment under it, whose mailbox is logged on.
    m_assignment = DYNAMIC_DOWNCAST(
        CZPVOKAssignmentExchangePublicFolders,
        m_server->CreateSubBlock(RUNTIME_CLASS(CZPVOKAssignmentExchangePublicFolders), 0, CString(u"Folders"), -1));
    ASSERT_NE(m_assignment, nullptr);
    CVOKInfoBlock* user =
        m_assignment->CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeMailbox), 0, CString(u"ADUserMailSession"), -1);
    ASSERT_NE(user, nullptr);
    auto* session = DYNAMIC_DOWNCAST(
        CZIBVOKMapiSession, user->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSession), 0, CString(u"MailSession"), -1));
    ASSERT_NE(session, nullptr);
    LogOn(*session);
    // The application's session, whose entry IDs the picked folders get.
    auto* appSession = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
    ASSERT_NE(appSession, nullptr);
    LogOn(*appSession);
  }

  void TearDown() override {
    m_server.reset();
    if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)))) {
      session->ClearInterface();
    }
    WindowsDirectoryTest::TearDown();
    if (m_mapiRegistered) {
      EXPECT_EQ(platform::MapiLiveObjects(), 0u) << "every object of the library is released";
      platform::UnregisterMapiModule();
    }
  }

  static void LogOn(CZIBVOKMapiSession& session) {
    session.GetProfile().GetDisplayName() = CString(u"Service");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(&session)) << ErrorsOf(logon);
  }

  // Writes a text property of the public folder (by its path of names)
  // beside the folder in the public-folder store.
  static void SetFolderText(const std::vector<std::u16string>& path, ULONG tag, const std::u16string& text) {
    ASSERT_TRUE(platform_test::SetPublicFolderText(kOrganisation, path, tag, text));
  }

  // Writes the replica server of each top-level public folder.
  static void SetReplicaServers(const std::vector<std::pair<std::u16string, std::u16string>>& folders) {
    for (const auto& [name, server] : folders) SetFolderText({name}, PR_REPLICA_SERVER, server);
  }

  template <class TBlock>
  TBlock* MemberOfAssignment() {
    for (INT i = 0; i < m_assignment->GetSubBlockCount(); ++i) {
      CVOKInfoBlock* block = m_assignment->GetSubBlockAt(i);
      if (block != nullptr && block->GetRuntimeClass() == TBlock::GetThisClass()) return static_cast<TBlock*>(block);
    }
    return nullptr;
  }

  // Edits the block as a console does (a copy, taken over on OK) while the
  // scripts drive the dialogs.
  static BOOL EditWith(CVOKWindow& window, CVOKInfoBlock& block) {
    CZZVOKInfoBlockDisplaySettings settings;
    settings.GetWindowHolder().HoldObject(&window, FALSE);
    settings.SetWindowClassID(window.GetClassID());
    return VOKDisplayForEdit(block, &settings);
  }

  static std::vector<std::string> NamesOf(const CVOKInfoBlocksAssociated& list) {
    std::vector<std::string> names;
    for (INT i = 0; i < list.GetCount(); ++i) {
      CVOKString name;
      list.GetAt(i)->GetDisplayText(name, CString());
      names.push_back(name.GetCString().ToUtf8());
    }
    return names;
  }

  bool m_mapiRegistered = false;
  std::unique_ptr<CZIBVOKExchangeServer> m_server;
  CZPVOKAssignmentExchangePublicFolders* m_assignment = nullptr;
};

// An empty condition opens the tree at once; it shows the folders the
// server holds (not another server's), below them their subfolders; OK
// keeps the picked folder with its entry ID and the subfolder choice, and
// the saved condition reads back the same.
TEST_F(PublicFolderWindowsTest, TheConditionEditorAddsTheFoldersTheServerHolds) {
  SetReplicaServers({{u"Announcements", u"mail01"}, {u"Help Desk", u"MAIL02"}});
  auto* condition = MemberOfAssignment<CZCVOKMapiPublicFolderSpecific>();
  ASSERT_NE(condition, nullptr);
  CZWCVOKMapiPublicFolderSpecific editor;
  automation::ReadyScript ready;
  ready.OnDialog(CZWVOKExchangePublicFolders::kTemplate, Closing([](HWND dialog) {
                   HWND tree = Control(dialog, CZWVOKExchangePublicFolders::kTree);
                   EXPECT_EQ(TreeChildTexts(tree, nullptr), std::vector<std::u16string>{u"Announcements"});
                   HTREEITEM top = automation::FindTreeItem(tree, {u"Announcements"});
                   ASSERT_NE(top, nullptr);
                   ASSERT_TRUE(automation::ExpandTreeItem(tree, top));
                   EXPECT_EQ(TreeChildTexts(tree, top), std::vector<std::u16string>{u"2025"});
                   EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK))) << "nothing picked yet";
                   EXPECT_TRUE(automation::CheckTreeItem(tree, top, true));
                   EXPECT_TRUE(automation::CheckTreeItem(
                       tree, automation::FindTreeItem(tree, {u"Announcements", u"2025"}), false));
                   automation::Click(Control(dialog, IDOK));
                 }));
  ready.OnDialog(
      CZWCVOKMapiPublicFolderSpecific::kTemplate, Closing([](HWND dialog) {
        HWND list = Control(dialog, CZWCVOKMapiPublicFolderSpecific::kList);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
        // Remove needs a row picked.
        HWND remove = Control(dialog, CZWCVOKMapiPublicFolderSpecific::kRemoveButton);
        EXPECT_FALSE(IsWindowEnabled(remove));
        EXPECT_TRUE(automation::SelectRow(list, 0));
        EXPECT_TRUE(IsWindowEnabled(remove));
        EXPECT_TRUE(IsChecked(dialog, CZWCVOKMapiPublicFolderSpecific::kSubfoldersCheck));
        EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKMapiPublicFolderSpecific::kSubfoldersCheck), false));
        automation::Click(Control(dialog, IDOK));
      }));
  EXPECT_TRUE(EditWith(editor, *condition)) << ErrorsOf(editor) << ErrorsOf(*condition);
  EXPECT_EQ(ready.Runs(), 2);
  ASSERT_EQ(NamesOf(condition->GetSelected()), std::vector<std::string>{"Announcements"});
  EXPECT_FALSE(condition->GetIncludeSubfolders());
  // The record names the folder as the application's session opens it.
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKMapiObjectAssociated, condition->GetSelected().GetAt(0));
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->m_entryId.IsEmpty());
  CZCVOKMapiPublicFolderSpecific readBack;
  ReadBackInto(*condition, readBack);
  EXPECT_EQ(NamesOf(readBack.GetSelected()), std::vector<std::string>{"Announcements"});
  EXPECT_FALSE(readBack.GetIncludeSubfolders());
}

// A subfolder that holds no messages (a calendar) is not offered.
TEST_F(PublicFolderWindowsTest, TheTreeLeavesOutFoldersWithoutMessages) {
  SetReplicaServers({{u"Announcements", u"MAIL01"}});
  SetFolderText({u"Announcements", u"2025"}, PR_CONTAINER_CLASS, u"IPF.Appointment");
  auto* condition = MemberOfAssignment<CZCVOKMapiPublicFolderSpecific>();
  ASSERT_NE(condition, nullptr);
  CZWVOKExchangePublicFolders tree;
  CZIBVOKMapiPublicFoldersAssociated picked;
  picked.SetParentLink(condition);
  std::vector<std::u16string> below;
  const BOOL shown = ShowDriven(tree, &picked, CZWVOKExchangePublicFolders::kTemplate, [&](HWND dialog) {
    HWND control = Control(dialog, CZWVOKExchangePublicFolders::kTree);
    HTREEITEM top = automation::FindTreeItem(control, {u"Announcements"});
    ASSERT_NE(top, nullptr);
    automation::ExpandTreeItem(control, top);
    below = TreeChildTexts(control, top);
    automation::Click(Control(dialog, IDCANCEL));
  });
  EXPECT_FALSE(shown);
  EXPECT_TRUE(below.empty());
  EXPECT_EQ(picked.GetCount(), 0);
}

// Cancelling the tree of an empty condition cancels the editor; cancelling
// the editor after adding keeps the condition as it was.
TEST_F(PublicFolderWindowsTest, CancelKeepsTheCondition) {
  SetReplicaServers({{u"Announcements", u"MAIL01"}, {u"Help Desk", u"MAIL01"}});
  auto* condition = MemberOfAssignment<CZCVOKMapiPublicFolderSpecific>();
  ASSERT_NE(condition, nullptr);
  {
    CZWCVOKMapiPublicFolderSpecific editor;
    automation::ReadyScript ready;
    ready.OnDialog(CZWVOKExchangePublicFolders::kTemplate,
                   Closing([](HWND dialog) { automation::Click(Control(dialog, IDCANCEL)); }));
    EXPECT_FALSE(EditWith(editor, *condition));
    EXPECT_EQ(ready.Runs(), 1) << "the editor closes without showing";
    EXPECT_EQ(condition->GetSelected().GetCount(), 0);
  }
  {
    CZWCVOKMapiPublicFolderSpecific editor;
    automation::ReadyScript ready;
    ready.OnDialog(CZWVOKExchangePublicFolders::kTemplate, Closing([](HWND dialog) {
                     HWND tree = Control(dialog, CZWVOKExchangePublicFolders::kTree);
                     EXPECT_TRUE(automation::CheckTreeItem(tree, automation::FindTreeItem(tree, {u"Help Desk"}), true));
                     automation::Click(Control(dialog, IDOK));
                   }));
    ready.OnDialog(
        CZWCVOKMapiPublicFolderSpecific::kTemplate, Closing([](HWND dialog) {
          EXPECT_EQ(SendMessageW(Control(dialog, CZWCVOKMapiPublicFolderSpecific::kList), LVM_GETITEMCOUNT, 0, 0), 1);
          automation::Click(Control(dialog, IDCANCEL));
        }));
    EXPECT_FALSE(EditWith(editor, *condition));
    EXPECT_EQ(ready.Runs(), 2);
    EXPECT_EQ(condition->GetSelected().GetCount(), 0);
    EXPECT_TRUE(condition->GetIncludeSubfolders());
  }
}

// The exception editor changes the condition it wraps; a folder already
// selected cannot be picked again.
TEST_F(PublicFolderWindowsTest, TheExceptionEditorAddsToItsConditionAndLeavesOutWhatIsSelected) {
  SetReplicaServers({{u"Announcements", u"MAIL01"}, {u"Help Desk", u"MAIL01"}});
  auto* exception = MemberOfAssignment<CZEVOKMapiPublicFolderSpecific>();
  ASSERT_NE(exception, nullptr);
  CZCVOKMapiPublicFolderSpecific& wrapped = exception->GetEmbeddedCondition();
  // Announcements picked before.
  {
    CZWEVOKExchangePublicFolderSpecific editor;
    automation::ReadyScript ready;
    ready.OnDialog(CZWVOKExchangePublicFolders::kTemplate, Closing([](HWND dialog) {
                     HWND tree = Control(dialog, CZWVOKExchangePublicFolders::kTree);
                     HTREEITEM top = automation::FindTreeItem(tree, {u"Announcements"});
                     EXPECT_TRUE(automation::CheckTreeItem(tree, top, true));
                     ASSERT_TRUE(automation::ExpandTreeItem(tree, top));
                     EXPECT_TRUE(automation::CheckTreeItem(
                         tree, automation::FindTreeItem(tree, {u"Announcements", u"2025"}), true));
                     automation::Click(Control(dialog, IDOK));
                   }));
    ready.OnDialog(CZWEVOKExchangePublicFolderSpecific::kTemplate,
                   Closing([](HWND dialog) { automation::Click(Control(dialog, IDOK)); }));
    EXPECT_TRUE(EditWith(editor, *exception)) << ErrorsOf(editor) << ErrorsOf(*exception);
    EXPECT_EQ(ready.Runs(), 2);
  }
  ASSERT_EQ(NamesOf(wrapped.GetSelected()), (std::vector<std::string>{"Announcements", "2025"}));
  // The editor opens on the list; Add offers only what is not selected.
  CZWEVOKExchangePublicFolderSpecific editor;
  automation::ReadyScript ready;
  std::vector<std::u16string> offered;
  ready.OnDialog(
      CZWVOKExchangePublicFolders::kTemplate, Closing([&](HWND dialog) {
        HWND tree = Control(dialog, CZWVOKExchangePublicFolders::kTree);
        offered = TreeChildTexts(tree, nullptr);
        // A subfolder picked before is not shown.
        HTREEITEM top = automation::FindTreeItem(tree, {u"Announcements"});
        ASSERT_TRUE(automation::ExpandTreeItem(tree, top));
        EXPECT_TRUE(TreeChildTexts(tree, top).empty());
        EXPECT_FALSE(automation::CheckTreeItem(tree, automation::FindTreeItem(tree, {u"Announcements"}), true));
        EXPECT_TRUE(automation::CheckTreeItem(tree, automation::FindTreeItem(tree, {u"Help Desk"}), true));
        automation::Click(Control(dialog, IDOK));
      }));
  ready.OnDialog(CZWEVOKExchangePublicFolderSpecific::kTemplate, Closing([](HWND dialog) {
                   HWND list = Control(dialog, CZWEVOKExchangePublicFolderSpecific::kList);
                   EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
                   automation::Click(Control(dialog, CZWEVOKExchangePublicFolderSpecific::kAddButton));
                   EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
                   automation::Click(Control(dialog, IDOK));
                 }));
  EXPECT_TRUE(EditWith(editor, *exception)) << ErrorsOf(editor) << ErrorsOf(*exception);
  EXPECT_EQ(ready.Runs(), 2);
  // Picked before: still shown at the top, but no longer to be picked.
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"Announcements", u"Help Desk"}));
  EXPECT_EQ(NamesOf(wrapped.GetSelected()), (std::vector<std::string>{"Announcements", "2025", "Help Desk"}));
}

// Add refused (the server holds no public folder any more) keeps the
// editor open with its list as it was.
TEST_F(PublicFolderWindowsTest, ARefusedAddKeepsTheEditorOpen) {
  SetReplicaServers({{u"Announcements", u"MAIL01"}, {u"Help Desk", u"MAIL01"}});
  auto* condition = MemberOfAssignment<CZCVOKMapiPublicFolderSpecific>();
  ASSERT_NE(condition, nullptr);
  {
    CZWCVOKMapiPublicFolderSpecific editor;
    automation::ReadyScript ready;
    ready.OnDialog(CZWVOKExchangePublicFolders::kTemplate, Closing([](HWND dialog) {
                     HWND tree = Control(dialog, CZWVOKExchangePublicFolders::kTree);
                     EXPECT_TRUE(automation::CheckTreeItem(tree, automation::FindTreeItem(tree, {u"Help Desk"}), true));
                     automation::Click(Control(dialog, IDOK));
                   }));
    ready.OnDialog(CZWCVOKMapiPublicFolderSpecific::kTemplate,
                   Closing([](HWND dialog) { automation::Click(Control(dialog, IDOK)); }));
    ASSERT_TRUE(EditWith(editor, *condition)) << ErrorsOf(editor);
  }
  SetReplicaServers({{u"Announcements", u"MAIL02"}, {u"Help Desk", u"MAIL02"}});
  CZWCVOKMapiPublicFolderSpecific editor;
  automation::ReadyScript ready;
  ready.OnDialog(CZWVOKExchangePublicFolders::kTemplate, [](HWND dialog) { automation::Close(dialog); });
  bool stayedOpen = false;
  ready.OnDialog(CZWCVOKMapiPublicFolderSpecific::kTemplate, Closing([&](HWND dialog) {
                   HWND list = Control(dialog, CZWCVOKMapiPublicFolderSpecific::kList);
                   automation::Click(Control(dialog, CZWCVOKMapiPublicFolderSpecific::kAddButton));
                   stayedOpen = IsWindow(dialog) != FALSE;
                   EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
                   automation::Click(Control(dialog, IDCANCEL));
                 }));
  EXPECT_FALSE(EditWith(editor, *condition));
  EXPECT_EQ(ready.Runs(), 1) << "no tree is shown";
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(NamesOf(condition->GetSelected()), std::vector<std::string>{"Help Desk"});
}

// The tree is refused for a server that holds no public folder (with the
// server as the source) and for a list with no assignment above it.
TEST_F(PublicFolderWindowsTest, TheTreeIsRefusedWithoutFoldersOrAssignment) {
  SetReplicaServers({{u"Announcements", u"MAIL02"}, {u"Help Desk", u"MAIL02"}});
  auto* condition = MemberOfAssignment<CZCVOKMapiPublicFolderSpecific>();
  ASSERT_NE(condition, nullptr);
  {
    CZWVOKExchangePublicFolders tree;
    CZIBVOKMapiPublicFoldersAssociated picked;
    picked.SetParentLink(condition);
    automation::ReadyScript ready;
    ready.OnAny([](HWND dialog) { automation::Close(dialog); });
    EXPECT_FALSE(tree.ShowWindowDialog(&picked, nullptr));
    EXPECT_EQ(ready.Runs(), 0) << "no dialog is shown";
    EXPECT_TRUE(tree.HasErrorCode(CZWVOKExchangePublicFolders::kErrorNoPublicFolders)) << Codes(tree);
  }
  {
    CZWVOKExchangePublicFolders tree;
    CZCVOKMapiPublicFolderSpecific loose;
    CZIBVOKMapiPublicFoldersAssociated picked;
    picked.SetParentLink(&loose);
    EXPECT_FALSE(tree.ShowWindowDialog(&picked, nullptr));
    EXPECT_TRUE(tree.HasErrorCode(16000115)) << Codes(tree);
  }
}

}  // namespace
}  // namespace windows_tests
