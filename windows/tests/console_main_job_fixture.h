// The console's main job set up through the console: the site its tests
// share (a directory with two users, the server MAIL01 with its shares and
// settings folders, the shipped texts), the console loaded over it, the
// mail set-up of a run, and the steps an administrator takes with the guides
// through the console's script interface.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "dialog/host/dlg_wnd.h"
#include "dialog/window/window_columns.h"
#include "dialog/wizard/process_run.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/condition_types.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/storage/config_road.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "platform/mmc/console_host.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/listbox.h"
#include "platform/security/shares.h"
#include "platform/ui/pickers.h"
#include "product/singleshare/single_share_servers.h"
#include "testsupport/single_share_fixture.h"
#include "platform/winreg/machine_db.h"
#include "product/assignments/assignments.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/console_block.h"
#include "product/services/server_blocks.h"
#include "system/shares/share_blocks.h"
#include "windows/console/mmc_node.h"
#include "windows/console/mmc_snapin.h"
#include "windows/console/product_console_tree.h"
#include "windows/console/product_policy_nodes.h"
#include "windows/engine/assignment_guide.h"
#include "windows/engine/condition_type_windows.h"
#include "windows/engine/schedule_windows.h"
#include "windows/files/location_steps.h"
#include "windows/product/assignment_wizards.h"
#include "testsupport/mail_client_library.h"
#include "testsupport/mailbox_inbox.h"
#include "testsupport/share_add.h"
#include "testsupport/build_paths.h"
#include "testsupport/shipped_texts.h"
#include "windows/product/policy_guide.h"
#include "windows/product/rule_windows.h"
#include "config/seams.h"
#include "testsupport/mime_text.h"
#include "testsupport/private_dovecot.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace console_main_job {

namespace automation = platform::automation;
namespace fs = std::filesystem;
using platform::mmc::ConsoleHost;
using platform::mmc::ConsoleItem;

inline constexpr LONG kTopAndTask = CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK;
inline constexpr GUID kSnapin = {0x3b6f0d41, 0x27c9, 0x4e8a, {0x9d, 0x15, 0x6c, 0x0e, 0x52, 0x7a, 0xb3, 0x84}};

class CMainJobConsole : public CVOKMMCConsole {
 public:
  CMainJobConsole()
      : CVOKMMCConsole(CZWMMCQJConsole::kClassID, kSnapin, GUID_NULL, kVOKConsoleFolderLarge, kVOKConsoleFolderSmall,
                       kStripLarge, kStripSmall) {}

 protected:
  BOOL StartApplication() override { return TRUE; }
};

inline HWND Page(HWND frame, DWORD id) { return automation::FindControl(frame, static_cast<int>(id)); }
inline void Press(HWND frame, DWORD id) { EXPECT_TRUE(automation::Click(GetDlgItem(frame, static_cast<int>(id)))); }

inline bool IsRowChecked(HWND list, int row) {
  return ((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12) & 0xF) == 2;
}

// Double-clicks the row's label, as a person opens a row.
inline void OpenRow(HWND list, int row) {
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  RECT rect{};
  rect.left = LVIR_LABEL;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect)));
  SendMessageW(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
}

// The row of the list whose object is of the class; -1 when none is.
inline int RowOf(HWND list, const CRuntimeClass* kind) {
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    const auto* object = reinterpret_cast<CVOKObject*>(item.lParam);
    if (object != nullptr && object->IsKindOf(kind)) return row;
  }
  return -1;
}

// The pages a frame shows, by the controls the test knows them by.
inline std::string PageName(HWND frame) {
  const std::pair<DWORD, const char*> pages[] = {
      {CZWGQJBasicRuleSetName::kNameEdit, "policy name"}, {CZWGQJRules::kList, "rules"},
      {CZWGQJRuleConditions::kList, "conditions"},        {CZWGQJRuleActions::kList, "actions"},
      {CZWGQJRuleExceptions::kList, "exceptions"},        {CZWGQJRuleName::kNameEdit, "rule name"},
  };
  for (const auto& [id, name] : pages) {
    if (Page(frame, id) != nullptr) return name;
  }
  std::string out = "other:";
  EnumChildWindows(
      frame,
      [](HWND child, LPARAM data) -> BOOL {
        auto* text = reinterpret_cast<std::string*>(data);
        *text += " " + std::to_string(GetDlgCtrlID(child)) + "(" + CString(automation::TextOf(child).c_str()).ToUtf8() +
                 (IsWindowVisible(child) ? "" : ",hidden") + ")";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// Records a dialog the test did not expect and closes it.
// Pages are dialogs too: they are left alone.
inline std::function<void(HWND)> UnexpectedDialog(std::vector<std::string>& seen) {
  return [&seen](HWND dialog) {
    if ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) != 0) return;
    seen.push_back("unexpected dialog " + PageName(dialog));
    automation::Close(dialog);
  };
}

class ConsoleMainJobTest : public WindowsDirectoryTest {
 protected:
  // A directory of its own with two users, so that the server has two
  // mailboxes.
  static void SetUpTestSuite() { s_directory = new testing_directory::DirectoryServer(2); }
  static void TearDownTestSuite() {
    delete s_directory;
    s_directory = nullptr;
  }
  void SetUp() override {
    WindowsDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s_directory->Running());
    ASSERT_TRUE(s_directory->PointMachineRoot());
    // The texts and pages the product ships, beside the programs.
    ASSERT_TRUE(shipped_texts::Load(m_app));
    fs::create_directories(MovedFolder());
    ASSERT_TRUE(platform::SetLocalComputerName(u"MAIL01"));
    ASSERT_EQ(platform_test::AddShare(nullptr, u"Moved", MovedFolderWindows()), NERR_Success);
    // The machine as the demonstration's set-up lays it out: the share
    // "Steward" on C:\Steward holding the product's resource texts, and the
    // console registered with that folder, whose texts and settings the
    // application then reads.
    const fs::path product = m_root.Path() + "/drive_c/Steward";
    fs::create_directories(product);
    ASSERT_EQ(platform_test::AddShare(nullptr, u"Steward", u"C:\\Steward"), NERR_Success);
    for (const char* name : {"Resources.dat", "Language.txt", "Resources"}) {
      fs::copy(fs::path(build_paths::Path("program_folder")) / name, product / name, fs::copy_options::recursive);
    }
    ASSERT_TRUE(VOKConsoleRegisterFolder(CString(u"C:\\Steward\\")));
    m_application.SetAppPath(CString(u"C:\\Steward\\"));
    ASSERT_TRUE(m_application.LoadResources()) << ErrorsOf(m_application);
    CString settings;
    ASSERT_TRUE(GetAppFolderPath(CString(u"FolderPathSettings"), settings));
    m_app.SetFolderPath(u"FolderPathSettings", settings);
    // MAIL01 added to the console's servers as the add-server wizard leaves
    // it: a file of its own, its share the one its settings are kept in.
    m_exchange = VOKConsoleAddExchangeServer(m_console, CString::FromUtf8(s_directory->Expect("SERVER1_DN")),
                                             CString(u"MAIL01"), CString(u"Steward"));
    ASSERT_NE(m_exchange, nullptr) << ErrorsOf(m_console.GetExchangeServers());
  }
  // The product's settings folder in the share, as the console finds it.
  std::string SettingsFolder() const { return m_root.Path() + "/drive_c/Steward/Settings"; }
  void TearDown() override {
    m_host.Unload();
    if (m_snapin != nullptr) m_snapin->Release();
    m_snapin = nullptr;
    if (m_mail) {
      if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)))) {
        session->ClearInterface();
      }
      SystemHooks().resourceFilePath = m_previousFinder;
      VOKSetMainThreadInfo(0, nullptr);
      if (m_registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
    }
    WindowsDirectoryTest::TearDown();
    if (m_mail) {
      EXPECT_EQ(platform::MapiLiveObjects(), 0u) << "every object of the mail library is released";
      platform::UnregisterMapiModule();
    }
  }

  // The console's machine as it runs the main job: the mail library bound
  // and started, the server's mailboxes as Maildirs, the notices a move
  // leaves, the assignments' logs folder, and this thread as the
  // application's main thread.
  void PrepareMail() {
    m_mail = true;
    platform::RegisterMapiModule();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Clients\\Mail\\Microsoft Outlook", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    const std::u16string library = u"MSMAPI32.DLL";
    ASSERT_EQ(RegSetValueExW(key, u"DllPathEx", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                             static_cast<DWORD>((library.size() + 1) * sizeof(char16_t))),
              0);
    RegCloseKey(key);
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr)) << ErrorsOf(init);
    ASSERT_TRUE(platform_test::MakeSystemFolder());
    m_previousFinder = SystemHooks().resourceFilePath;
    SystemHooks().resourceFilePath = [](const CString& key) {
      std::u16string out = u"Z:";
      for (const char ch : shipped_texts::LanguageFolder() + "/" + key.ToUtf8()) {
        out.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
      }
      return CString(out.c_str());
    };
    if (GetCurrentThreadInfo() == nullptr) {
      ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &m_thread));
      m_registered = true;
    }
    VOKSetMainThreadInfo(GetCurrentThreadId(), &m_mainInfo);
    m_app.SetMapiClientCheckOn(TRUE);
  }
  // Delivers the message into the account's Inbox on MAIL01; its unique name.
  static std::string Deliver(const std::u16string& account, const std::string& mime) {
    const std::string name = platform_test::DeliverToInbox(u"MAIL01", account, mime, true);
    EXPECT_FALSE(name.empty()) << "not delivered to " << CString(account).ToUtf8();
    return name;
  }
  static std::string Stored(const std::u16string& account, const std::string& name) {
    const std::optional<std::string> bytes = platform_test::ReadFromInbox(u"MAIL01", account, name);
    EXPECT_TRUE(bytes.has_value()) << "the store of " << CString(account).ToUtf8() << " does not open";
    return bytes.value_or("");
  }
  static std::string Message(const std::string& subject, const std::string& fileName, const std::string& bytes) {
    return "From: Ann Lee <ann@example.org>\r\nTo: user001@example.org\r\nSubject: " + subject +
           "\r\nDate: Mon, 06 Jan 2025 09:00:00 +0000\r\nMessage-ID: <" + subject.substr(0, 3) +
           std::to_string(bytes.size()) +
           "@example.org>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\nThe report is attached.\r\n\r\n--b1\r\n"
           "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=\"" +
           fileName + "\"\r\n\r\n" + platform_test::Base64(bytes) + "--b1--\r\n";
  }
  void Load() {
    m_snapin = new CMainJobConsole();
    m_snapin->SetInfoBlock(&m_console);
    m_snapin->AddRef();
    ASSERT_EQ(m_host.Load(static_cast<IComponentData*>(m_snapin)), S_OK);
  }

  // The folder the attachments move into: C:\Moved, shared as "Moved".
  std::string MovedFolder() const { return m_root.Path() + "/drive_c/Moved"; }
  static std::u16string MovedFolderWindows() { return u"C:\\Moved"; }
  static constexpr const char16_t* kMovedShare = u"\\\\MAIL01\\Moved";

  // Writes the policy from the mailbox policies' "New" command: the guide's
  // name page, then a rule added on its rules page with the rule wizard,
  // whose size condition and move are set up in their own windows. The
  // policy the console then lists; null when it does not. The move's
  // location window is answered by moveWindow when given, else with the
  // shared folder chosen with the folder browser.
  CZPQJPolicyExchangeMailbox* WritePolicyWithTheGuide(const std::function<void(HWND)>& moveWindow = {}) {
    const HSCOPEITEM policies = m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes", u"Mailbox policies"});
    EXPECT_NE(policies, 0u);
    if (policies == 0 || !m_host.Select(policies)) return nullptr;
    automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, [](HWND frame) {
      for (int page = 0; page < 3 && Page(frame, CZWGQJBasicRuleSetName::kNameEdit) == nullptr; ++page) {
        Press(frame, CVOKWindowGuide::kNext);
      }
      if (!OnPage(frame, CZWGQJBasicRuleSetName::kNameEdit)) return;
      EXPECT_TRUE(automation::SetText(Page(frame, CZWGQJBasicRuleSetName::kNameEdit), u"Large attachments"));
      Press(frame, CVOKWindowGuide::kNext);
      if (!OnPage(frame, CZWGQJRules::kList)) return;
      EXPECT_TRUE(automation::Click(Page(frame, CZWGQJRules::kAddButton)));
      EXPECT_EQ(SendMessageW(Page(frame, CZWGQJRules::kList), LVM_GETITEMCOUNT, 0, 0), 1);
      Press(frame, CVOKWindowGuide::kFinish);
      if (IsWindow(frame)) automation::Close(frame);
    });
    // The rule wizard, opened from the rules page.
    ready.OnDialog(kGuideFrame, [](HWND frame) {
      for (int page = 0; page < 10 && IsWindow(frame); ++page) {
        if (HWND list = Page(frame, CZWGQJRuleConditions::kList)) {
          TickAndOpen(list, RUNTIME_CLASS(CZCVOKTypeSize));
        } else if (HWND actions = Page(frame, CZWGQJRuleActions::kList)) {
          TickAndOpen(actions, RUNTIME_CLASS(CZAQJMapiAttachmentMove));
        } else if (HWND name = Page(frame, CZWGQJRuleName::kNameEdit)) {
          EXPECT_TRUE(automation::SetText(name, u"Move large attachments"));
        }
        if (IsWindowEnabled(GetDlgItem(frame, static_cast<int>(CVOKWindowGuide::kFinish)))) {
          Press(frame, CVOKWindowGuide::kFinish);
          break;
        }
        Press(frame, CVOKWindowGuide::kNext);
      }
      if (IsWindow(frame)) automation::Close(frame);
    });
    // The size condition's window, when it is ticked and when its row is
    // opened: more than the limit, in kilobytes.
    const auto sizeWindow = [](HWND dialog) {
      EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeSize::kMoreThanRadio)));
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKTypeSize::kMoreThanEdit), u"50"));
      EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeSize::kKilobytesRadio)));
      EXPECT_TRUE(automation::Click(Control(dialog, IDOK)));
    };
    for (int i = 0; i < 2; ++i) ready.OnDialog(static_cast<WORD>(CZWCVOKTypeSize::kTemplate), sizeWindow);
    // The move's location window, likewise: the network folder, chosen
    // with the folder browser.
    const auto networkFolder = [](HWND dialog) {
      EXPECT_TRUE(automation::Click(automation::FindControl(dialog, CZWGVOKFileOptionsLocation::kNetworkRadio)));
      EXPECT_TRUE(automation::Click(automation::FindControl(dialog, CZWGVOKFileOptionsLocation::kNetworkButton)));
      EXPECT_FALSE(
          automation::TextOf(automation::FindControl(dialog, CZWGVOKFileOptionsLocation::kNetworkPath)).empty());
      EXPECT_TRUE(automation::Click(Control(dialog, IDOK)));
    };
    for (int i = 0; i < 2; ++i) {
      ready.OnDialog(kOneStepWindow, moveWindow ? moveWindow : std::function<void(HWND)>(networkFolder));
    }
    for (int i = 0; i < 60; ++i) ready.OnAny(UnexpectedDialog(m_unexpected));
    EXPECT_TRUE(m_host.RunCommand(ConsoleItem::Scope(policies), u"New...", kTopAndTask));
    EXPECT_TRUE(m_unexpected.empty()) << Joined(m_unexpected);
    // Shown again, the policies list the new one.
    CVOKMMCNode* node = m_snapin->NodeOfCookie(m_host.Cookie(ConsoleItem::Scope(policies)));
    if (node == nullptr || node->GetInfoBlock() == nullptr) return nullptr;
    EXPECT_TRUE(m_host.Select(m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes"})));
    EXPECT_TRUE(m_host.Select(policies));
    const std::vector<std::vector<std::u16string>> rows = m_host.ResultRows();
    EXPECT_EQ(rows.size(), 1u);
    if (rows.size() != 1) return nullptr;
    EXPECT_EQ(rows[0][0], u"Large attachments");
    return DYNAMIC_DOWNCAST(CZPQJPolicyExchangeMailbox, node->GetInfoBlock()->GetSubBlockAt(0));
  }
  // Makes an assignment from the mailbox assignments' "New" command: its
  // name, no condition (every mailbox of the server), the policy, no
  // exception, a schedule that runs it at once, and the mailboxes it would
  // process. The assignment the console then lists; null when it does not.
  CZPQJAssignmentExchangeMailboxes* AssignWithTheWizard() {
    const HSCOPEITEM assignments = m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes", u"Assignments"});
    EXPECT_NE(assignments, 0u);
    if (assignments == 0 || !m_host.Select(assignments)) return nullptr;
    int objects = -1;
    bool policyOffered = false;
    automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, [&](HWND frame) {
      for (int page = 0; page < 12 && IsWindow(frame); ++page) {
        if (HWND name = Page(frame, CZWGVOKAssignmentName::kNameEdit)) {
          EXPECT_TRUE(automation::SetText(name, u"Mailboxes now"));
        } else if (HWND policies = Page(frame, CZWGVOKAssignmentPolicies::kPolicyList)) {
          // The only policy there is is offered, and chosen.
          policyOffered = SendMessageW(policies, LVM_GETITEMCOUNT, 0, 0) == 1;
        } else if (HWND immediate = Page(frame, CZWGVOKScheduleType::kImmediateRadio)) {
          EXPECT_TRUE(automation::Click(immediate));
        } else if (HWND list = Page(frame, CZWGVOKAssignmentSummaryObjects::kObjectList)) {
          objects = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
          Press(frame, CVOKWindowGuide::kFinish);
          break;
        }
        Press(frame, CVOKWindowGuide::kNext);
      }
      if (IsWindow(frame)) automation::Close(frame);
    });
    for (int i = 0; i < 60; ++i) ready.OnAny(UnexpectedDialog(m_unexpected));
    EXPECT_TRUE(m_host.RunCommand(ConsoleItem::Scope(assignments), u"New...", kTopAndTask));
    EXPECT_TRUE(m_unexpected.empty()) << Joined(m_unexpected);
    EXPECT_TRUE(policyOffered);
    EXPECT_EQ(objects, 2) << "the server's mailboxes";
    CVOKMMCNode* node = m_snapin->NodeOfCookie(m_host.Cookie(ConsoleItem::Scope(assignments)));
    if (node == nullptr || node->GetInfoBlock() == nullptr) return nullptr;
    EXPECT_EQ(Codes(*node->GetInfoBlock()), "");
    EXPECT_TRUE(m_host.Select(m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes"})));
    EXPECT_TRUE(m_host.Select(assignments));
    const std::vector<std::vector<std::u16string>> rows = m_host.ResultRows();
    EXPECT_EQ(rows.size(), 1u);
    if (rows.size() != 1) return nullptr;
    EXPECT_EQ(rows[0][0], u"Mailboxes now");
    return DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, node->GetInfoBlock()->GetSubBlockAt(0));
  }

  // What the run-now guide showed: the objects it listed, whether the run
  // ended and how, its errors, and the statuses its log gives the objects.
  struct RunNowSeen {
    int objects = -1;
    bool ended = false;
    bool succeeded = false;
    std::string codes;
    DWORD logStatus = 0;
    std::vector<DWORD> statuses;
    // The run's log as a list of runs shows it: the headings of its
    // columns and its row.
    std::vector<std::u16string> logHeadings;
    std::vector<std::u16string> logRow;
    // The lines the run's page shows once the run has ended.
    std::vector<std::string> pageLines;
  };
  // Runs the assignment "Mailboxes now" from its row's "Run now" command:
  // the guide's pages up to the run, which is waited for (bounded), then
  // the guide is closed.
  RunNowSeen RunNowFromTheConsole() {
    RunNowSeen seen;
    const HSCOPEITEM assignments = m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes", u"Assignments"});
    EXPECT_TRUE(m_host.Select(assignments));
    const HRESULTITEM row = m_host.FindResult(u"Mailboxes now");
    EXPECT_NE(row, 0);
    if (row == 0) return seen;
    automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, [&](HWND frame) {
      for (int page = 0; page < 4 && IsWindow(frame); ++page) {
        if (HWND list = Page(frame, CZWGVOKAssignmentSummaryObjects::kObjectList)) {
          seen.objects = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        }
        if (HWND log = Page(frame, CZWGVOKProcessRun::kListControl)) {
          CVOKDlgWnd* host = CVOKDlgWnd::FromHandle(GetParent(log));
          auto* step = host != nullptr ? DYNAMIC_DOWNCAST(CZWGVOKProcessRun, host->GetShownWindow()) : nullptr;
          auto* copy = step != nullptr ? DYNAMIC_DOWNCAST(CVOKProcess, step->GetProcessTemp()) : nullptr;
          if (copy == nullptr) break;
          // Until the run's thread is through: it has ended and the page
          // has taken its last word (which may show the run's errors).
          const auto finished = [copy] {
            const CZIBVOKThreadInfo* info = copy->GetThreadInfo();
            return !copy->IsRunning() && copy->IsEnded() && (info == nullptr || info->GetThreadID() == 0);
          };
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
          while (!finished() && std::chrono::steady_clock::now() < end) {
            automation::RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          automation::RunUntilIdle();
          seen.ended = !copy->IsRunning();
          seen.succeeded = copy->GetLastRunResult() == 1;
          seen.codes = Codes(*copy);
          seen.pageLines = ListBoxLines(log);
          if (auto* run = DYNAMIC_DOWNCAST(CZPVOKAssignment, copy)) {
            if (CZIBVOKAssignmentIntervalLog* runLog = run->GetIntervalLog()) {
              seen.logStatus = runLog->GetStatus();
              ReadLogRow(*runLog, seen.logHeadings, seen.logRow);
            }
            CVOKArrayPtr records;
            if (run->CollectLogProcessingData(records)) {
              for (INT i = 0; i < records.GetCount(); ++i) {
                seen.statuses.push_back(
                    static_cast<CVOKInfoBlockAssociatedProcessing*>(records.GetAt(i))->m_status.GetValue());
              }
            }
          }
          break;
        }
        Press(frame, CVOKWindowGuide::kNext);
      }
      if (IsWindow(frame)) automation::Close(frame);
    });
    for (int i = 0; i < 20; ++i) ready.OnAny(UnexpectedDialog(m_unexpected));
    EXPECT_TRUE(m_host.RunCommand(ConsoleItem::Result(row), u"Run now...", kTopAndTask));
    return seen;
  }

  // The lines of a list box as a reader of its lines takes them.
  static std::vector<std::string> ListBoxLines(HWND box) {
    std::vector<std::string> lines;
    const auto count = box != nullptr ? static_cast<int>(SendMessageW(box, LB_GETCOUNT, 0, 0)) : 0;
    for (int line = 0; line < count; ++line) {
      const auto length = static_cast<int>(SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0));
      std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
      SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<size_t>(std::max(length, 0)));
      lines.push_back(CString(text.c_str()).ToUtf8());
    }
    return lines;
  }
  // Ticks the row of the member of the class (its window shows) and opens
  // it, as a person confirms a ticked member in its window.
  static void TickAndOpen(HWND list, const CRuntimeClass* kind) {
    const int row = RowOf(list, kind);
    EXPECT_GE(row, 0) << kind->m_lpszClassName;
    if (row < 0 || IsRowChecked(list, row)) return;
    EXPECT_TRUE(automation::CheckRow(list, row, true));
    OpenRow(list, row);
  }
  // FALSE, with the frame closed, when the page is not shown.
  static bool OnPage(HWND frame, DWORD control) {
    if (Page(frame, control) != nullptr) return true;
    ADD_FAILURE() << "not on the page of " << control << ": " << PageName(frame);
    automation::Close(frame);
    return false;
  }
  // The log's columns, as its kind names them for a list of runs: their
  // headings, and the texts of the log's row.
  static void ReadLogRow(CZIBVOKAssignmentIntervalLog& log, std::vector<std::u16string>& headings,
                         std::vector<std::u16string>& row) {
    CVOKWindowColumns columns;
    log.UpdateSummaryItems(&columns);
    for (INT i = 0; i < columns.GetColumnCount(); ++i) {
      CVOKWindowColumn* column = columns.GetColumnAt(i);
      CVOKString heading;
      CVOKString text;
      column->GetHeadingText(heading);
      column->GetText(&log, text);
      headings.emplace_back(heading.GetCString().view());
      row.emplace_back(text.GetCString().view());
    }
  }
  // The mail of the run-now tests: user001 gets a message with a large
  // attachment the policy moves and one with a small one that stays,
  // user002 one with a small one.
  struct Mail {
    std::string large;
    std::string largeName;
    std::string smallName;
    std::string smallBefore;
  };
  Mail DeliverTheMail() {
    Mail mail;
    mail.large = platform_test::PseudoRandomBytes(120 * 1024, 12345);
    const std::string small = platform_test::PseudoRandomBytes(2048, 7);
    mail.largeName = Deliver(u"user001", Message("Quarterly", "report.xlsx", mail.large));
    mail.smallName = Deliver(u"user001", Message("Note", "note.txt", small));
    Deliver(u"user002", Message("Hello", "hello.txt", small));
    mail.smallBefore = Stored(u"user001", mail.smallName);
    return mail;
  }
  // A run now over the server's two mailboxes that ended with each of them
  // completed and nothing to show.
  void ExpectEveryMailboxCompleted(const RunNowSeen& seen) {
    EXPECT_TRUE(m_unexpected.empty()) << Joined(m_unexpected);
    EXPECT_EQ(seen.objects, 2) << "the server's mailboxes";
    ASSERT_TRUE(seen.ended) << "the run ended";
    EXPECT_EQ(seen.codes, "");
    EXPECT_TRUE(seen.succeeded);
    EXPECT_EQ(seen.statuses, std::vector<DWORD>(2, CZPVOKAssignment::kObjectCompleted));
  }
  // The message of user001's inbox with the subject, as a private Dovecot
  // over the mailbox's Maildir serves it (of its first two messages).
  // The message with the large attachment as a private Dovecot serves it
  // (skipped without dovecot), the attachment gone from it.
  void ServeTheProcessedMessage(std::string& served) {
    if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot-imapd is not installed";
    ServeOverImap("Quarterly", served);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(served.empty()) << "the server serves the processed message";
    EXPECT_EQ(served.find("filename=\"report.xlsx\""), std::string::npos);
  }
  void ServeOverImap(const std::string& subject, std::string& served) {
    const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", u"user001");
    for (const std::string& folder : {m_root.Path(), m_root.Path() + "/mail", m_root.Path() + "/mail/MAIL01"}) {
      chmod(folder.c_str(), 0711);
    }
    private_dovecot::PrivateDovecot imap(m_root.Path() + "/dovecot", maildir);
    ASSERT_EQ(imap.Error(), "");
    for (int index = 1; index <= 2 && served.empty(); ++index) {
      std::string failure;
      const std::string fetched = imap.Imap("INBOX/;MAILINDEX=" + std::to_string(index), "", &failure);
      EXPECT_EQ(failure, "");
      if (fetched.find("Subject: " + subject) != std::string::npos) served = fetched;
    }
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + " / ";
    return out;
  }

  // After a run now into the shared folder: the large attachment of
  // user001 moved into the mailbox's own folder of the share, below it the
  // message's folder, as the move's options place it unless changed; the
  // small one stays; a real IMAP server serves the message with its
  // hyperlink to the file (skipped without dovecot).
  void ExpectMovedIntoTheSharedFolder(const Mail& mail) {
    std::vector<std::string> moved;
    for (const auto& entry : fs::recursive_directory_iterator(MovedFolder())) {
      if (entry.is_regular_file()) moved.push_back(fs::relative(entry.path(), MovedFolder()).string());
    }
    ASSERT_EQ(moved.size(), 1u) << "the one large attachment";
    const fs::path file = fs::path(moved[0]);
    EXPECT_EQ(file.filename(), "report.xlsx");
    EXPECT_FALSE(file.parent_path().empty()) << "a folder of the mailbox's own";
    EXPECT_EQ(private_dovecot::ReadFile(MovedFolder() + "/" + moved[0]), mail.large);
    const std::string stored = Stored(u"user001", mail.largeName);
    EXPECT_EQ(stored.find("filename=\"report.xlsx\""), std::string::npos) << stored.substr(0, 2000);
    EXPECT_NE(stored.find("report.xlsx was moved to"), std::string::npos) << stored.substr(0, 3000);
    EXPECT_EQ(Stored(u"user001", mail.smallName), mail.smallBefore) << "a small attachment stays";

    std::string served;
    ServeTheProcessedMessage(served);
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_NE(served.find("report.xlsx was moved to"), std::string::npos) << served.substr(0, 3000);
    // The link names the file where it lies in the share (a space written
    // %20, as a link writes it).
    std::string link = "file://\\\\MAIL01\\Moved";
    for (const char ch : "/" + moved[0]) link += ch == '/' ? std::string("\\") : ch == ' ' ? "%20" : std::string(1, ch);
    EXPECT_NE(served.find(link), std::string::npos) << link << "\n" << served.substr(0, 3000);
  }

  // The single share of this machine for one test and the mailbox
  // scheduler's mover on this machine (the mover the service obeys), both
  // ended at the test's end, the mover first.
  struct SingleShareScope {
    single_share_fixture::SingleShareSite site;
    std::optional<single_share_fixture::CMoverService> mover;
    ~SingleShareScope() {
      mover.reset();
      site.TearDown();
    }
  };
  // The mail and the single share of a run into it (skipped without the
  // web server), numbers shown as the run's log shows them.
  void PrepareSingleShareRun(SingleShareScope& scope) {
    PrepareMail();
    if (HasFatalFailure()) return;
    m_app.SetNumberFormat(2, 1, 3, u".", u",", 1);
    SetUpSingleShare(scope.site);
    if (HasFatalFailure() || IsSkipped()) return;
    scope.mover.emplace();
  }

  // The single share of this machine, its server configured below the
  // routing group the directory gives the Exchange server (skipped without
  // the web server), and the mailbox scheduler's mover on this machine.
  void SetUpSingleShare(single_share_fixture::SingleShareSite& site) {
    site.SetUpForServer(m_app, m_root.Path(), *m_exchange);
  }
  // The move of the policy's one rule; null when there is none.
  static CZAQJMapiAttachmentMove* MoveOf(CZPQJPolicyExchangeMailbox& policy) {
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, policy.GetRules().GetSubBlockAt(0));
    auto* attachments = rule != nullptr ? DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule()) : nullptr;
    if (attachments == nullptr) return nullptr;
    return DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
  }
  // Starts the single share's service, obeying the mover of this machine
  // and knowing the mailboxes' store, for the move.
  void StartSingleShareService(single_share_fixture::SingleShareSite& site, CZAQJMapiAttachmentMove& move) {
    CZIBQJSingleShareThreadInfo probe;
    probe.SetParentLink(&move);
    const BOOL prepared = PrepareRequestRecord(&probe, &move);
    probe.SetParentLink(nullptr);
    ASSERT_TRUE(prepared) << ErrorsOf(move);
    const GUID storeGuid = {0x5678abcd, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}};
    site.StartService(site.installed, probe.GetInSenderUniqueKey().GetCString(),
                      CString::FromUtf8(s_directory->Expect("STORE1_DN")), storeGuid);
  }
  // After a run now into the single share: the large attachment stored
  // once there and nothing in the shared folder; the small one stays; the
  // message, served over IMAP (skipped without dovecot), carries one
  // hyperlink, which the web folder follows to the attachment's bytes.
  void ExpectMovedIntoTheSingleShare(single_share_fixture::SingleShareSite& site, const Mail& mail) {
    const std::vector<fs::path> stored = site.StoredFiles();
    std::string names;
    for (const fs::path& file : stored) names += file.string() + " ";
    ASSERT_EQ(stored.size(), 1u) << "the one large attachment: " << names;
    EXPECT_EQ(private_dovecot::ReadFile(stored[0].string()), mail.large);
    EXPECT_TRUE(fs::is_empty(MovedFolder()));
    const std::string message = Stored(u"user001", mail.largeName);
    EXPECT_EQ(message.find("filename=\"report.xlsx\""), std::string::npos) << message.substr(0, 2000);
    EXPECT_EQ(Stored(u"user001", mail.smallName), mail.smallBefore) << "a small attachment stays";

    std::string served;
    ServeTheProcessedMessage(served);
    if (HasFatalFailure() || IsSkipped()) return;
    const std::vector<std::string> links = single_share_fixture::LinksIn(served, site.web->Address() + "/SingleShare");
    ASSERT_FALSE(links.empty()) << served.substr(0, 3000);
    EXPECT_EQ(std::set<std::string>(links.begin(), links.end()).size(), 1u) << "one link, to the one stored file";
    long status = 0;
    EXPECT_EQ(private_web_server::Fetch(links[0], &status), mail.large) << links[0];
    EXPECT_EQ(status, 200) << links[0];
  }

  // The one-page window a move's location shows in.
  static constexpr WORD kOneStepWindow = 18507;
  // The limit the size window is given ("50").
  static constexpr int kLimitKb = 50;
  platform::ScopedResourceModule m_images{VOKConsoleResources()};
  CZIBQJMMCConsole m_console;
  CZIBQJExchangeServer* m_exchange = nullptr;
  static inline testing_directory::DirectoryServer* s_directory = nullptr;
  CMainJobConsole* m_snapin = nullptr;
  // Dialogs the test did not expect, and the messages shown.
  std::vector<std::string> m_unexpected;
  // The folder browser is answered with the share the attachments go to.
  platform::ScopedPickerAnswerer m_answerer{[this](const platform::PickerRequest& request, std::u16string& chosen) {
    if (request.kind == platform::PickerKind::Folder) {
      chosen = kMovedShare;
      return TRUE;
    }
    m_unexpected.push_back("message: " + CString(request.text.c_str()).ToUtf8());
    return FALSE;
  }};
  ConsoleHost m_host;
  // The mail set-up, when the test made it.
  bool m_mail = false;
  bool m_registered = false;
  CZIBVOKThreadInfo m_thread;
  CZIBVOKThreadInfo m_mainInfo;
  CString (*m_previousFinder)(const CString&) = nullptr;
};

}  // namespace console_main_job
}  // namespace windows_tests
