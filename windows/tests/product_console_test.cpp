// The product's console tree over a configuration of servers, policies and
// assignments, driven through the console host: the declared tree, the rows
// with their columns, the object menus and the node commands.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "directory/exchange/exchange_blocks.h"
#include "dialog/host/dlg_tab.h"
#include "windows/classes.h"
#include "windows/console/console_sync.h"
#include "platform/mmc/console_host.h"
#include "product/analyser/analyser.h"
#include "product/services/service_kinds.h"
#include "product/singleshare/single_share_servers.h"
#include "platform/loader/version.h"
#include "platform/scm/winsvc.h"
#include "platform/ui/automation/automation.h"
#include "platform/winreg/machine_db.h"
#include "platform/ui/pickers.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "product/services/console_block.h"
#include "product/services/server_blocks.h"
#include "system/shares/share_blocks.h"
#include "windows/console/mmc_node.h"
#include "windows/console/mmc_snapin.h"
#include "windows/console/product_console_tree.h"
#include "windows/console/product_policy_nodes.h"
#include "windows/files/share_windows.h"
#include "testsupport/shipped_texts.h"
#include "testsupport/test_files.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

using platform::mmc::ConsoleHost;
using platform::mmc::ConsoleItem;
using platform::mmc::MenuEntry;
using Rows = std::vector<std::vector<std::u16string>>;
using Texts = VOKProductMenuTexts;

constexpr GUID kProductSnapin = {0x5a1c7e22, 0x93b4, 0x4d0f, {0x8e, 0x61, 0x0b, 0x2c, 0x4d, 0x6e, 0x8f, 0xa1}};
constexpr LONG kTopAndTask = CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK;

class CProductTestConsole : public CVOKMMCConsole {
 public:
  CProductTestConsole()
      : CVOKMMCConsole(CZWMMCQJConsole::kClassID, kProductSnapin, GUID_NULL, kVOKConsoleFolderLarge,
                       kVOKConsoleFolderSmall, kStripLarge, kStripSmall) {}

 protected:
  BOOL StartApplication() override { return TRUE; }
};

// An assignment node that records the command line instead of starting it.
class CRecordingAssignmentNode : public CZWMMCQJAssignmentExchangeMailboxes {
 public:
  CString m_started;

 protected:
  BOOL StartCommandLine(const CString& commandLine) override {
    m_started = commandLine;
    return TRUE;
  }
};

template <class T>
T* MemberOf(CVOKInfoBlock* block) {
  for (INT i = 0; block != nullptr && i < block->GetSubBlockCountDirect(); ++i) {
    if (auto* found = DYNAMIC_DOWNCAST(T, block->GetSubBlockAt(i))) return found;
  }
  return nullptr;
}

// Names the new block and writes it to its configuration file.
void Name(CVOKInfoBlock* block, const char16_t* name) {
  static DWORD configId = 0;
  ASSERT_NE(block, nullptr);
  const CVOKString text(name);
  ASSERT_TRUE(block->SetDataItemValue(CString(u"DisplayName"), &text));
  block->SetConfigID(++configId);
  ASSERT_TRUE(block->SaveConfig(FALSE)) << ErrorsOf(*block);
}

// A program file as this system's programs are: an ELF image whose version
// section holds the block of the version.
void WriteProgram(const std::string& path, std::uint16_t major, std::uint16_t minor, std::uint16_t build,
                  std::uint16_t revision) {
  const platform::VersionStamp stamp = platform::MakeVersionStamp(major, minor, build, revision);
  std::vector<std::uint8_t> image(0x40, 0);
  const auto put = [&image](std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1};
  std::copy(std::begin(ident), std::end(ident), image.begin());
  const std::size_t data = image.size();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&stamp);
  image.insert(image.end(), bytes, bytes + sizeof stamp);
  const std::string names = std::string(1, '\0') + platform::kVersionSectionName + '\0';
  const std::size_t namesAt = image.size();
  image.insert(image.end(), names.begin(), names.end());
  while (image.size() % 8 != 0) image.push_back(0);
  const std::size_t table = image.size();
  image.resize(table + 3 * 64, 0);
  put(table + 64, 1, 4);
  put(table + 64 + 4, 1, 4);
  put(table + 64 + 24, data, 8);
  put(table + 64 + 32, sizeof stamp, 8);
  put(table + 128 + 4, 3, 4);
  put(table + 128 + 24, namesAt, 8);
  put(table + 128 + 32, names.size(), 8);
  put(0x28, table, 8);
  put(0x3A, 64, 2);
  put(0x3C, 3, 2);
  put(0x3E, 2, 2);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

class ProductConsoleTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(shipped_texts::Load(m_app));
    // Policies and assignments are kept one file each in their folders, in
    // the settings folder the shipped texts name.
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings\\");
    for (const char* folder : {"Policies Mailbox", "Policies PST", "Assignments Mailbox"}) {
      std::filesystem::create_directories(m_root.Path() + "/drive_c/Settings/" + folder);
    }

    // One Exchange server with two mailbox policies (one kept in an external
    // file) and an assignment; one PST server with a policy.
    auto* exchange = static_cast<CZIBQJExchangeServer*>(
        m_console.GetExchangeServers().CreateSubBlock(RUNTIME_CLASS(CZIBQJExchangeServer), 0, CString(), -1));
    ASSERT_NE(exchange, nullptr);
    exchange->GetDisplayNameItem() = CString(u"EX1");
    MemberOf<CZIBVOKShare>(exchange)->GetShareName() = CString();
    auto* policies = MemberOf<CZPQJPoliciesMailbox>(exchange->GetMailboxes());
    ASSERT_NE(policies, nullptr);
    Name(policies->CreateSubBlock(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), 0, CString(), -1), u"Sales");
    m_external = policies->CreateSubBlock(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), 0, CString(), -1);
    Name(m_external, u"Head office");
    auto* assignments = MemberOf<CZIBQJAssignmentsExchangeMailboxes>(exchange->GetMailboxes());
    ASSERT_NE(assignments, nullptr);
    m_assignment = assignments->CreateSubBlock(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), 0, CString(), -1);
    Name(m_assignment, u"Nightly");

    m_pst = static_cast<CZIBQJPSTServer*>(
        m_console.GetPSTServers().CreateSubBlock(RUNTIME_CLASS(CZIBQJPSTServer), 0, CString(), -1));
    ASSERT_NE(m_pst, nullptr);
    m_pst->GetDisplayNameItem() = CString(u"PST1");
    MemberOf<CZIBVOKShare>(m_pst)->GetShareName() = CString();
    Name(MemberOf<CZPQJPoliciesPST>(m_pst)->CreateSubBlock(RUNTIME_CLASS(CZPQJPolicyPST), 0, CString(), -1),
         u"Archive");
  }
  void TearDown() override {
    m_host.Unload();
    if (m_snapin != nullptr) m_snapin->Release();
    m_snapin = nullptr;
    WindowsTest::TearDown();
  }
  void Load() {
    m_snapin = new CProductTestConsole();
    m_snapin->SetInfoBlock(&m_console);
    m_snapin->AddRef();
    ASSERT_EQ(m_host.Load(static_cast<IComponentData*>(m_snapin)), S_OK);
  }
  std::vector<std::u16string> Captions(HSCOPEITEM item) {
    std::vector<std::u16string> out;
    for (HSCOPEITEM child : m_host.Children(item)) out.push_back(m_host.Text(child));
    return out;
  }
  static std::vector<std::u16string> Names(const std::vector<MenuEntry>& menu) {
    std::vector<std::u16string> out;
    for (const MenuEntry& entry : menu) {
      if (!entry.name.empty()) out.push_back(entry.name);
    }
    return out;
  }
  CVOKMMCNode* NodeOf(ConsoleItem item) { return m_snapin->NodeOfCookie(m_host.Cookie(item)); }

  platform::ScopedResourceModule m_images{VOKConsoleResources()};
  CZIBQJMMCConsole m_console;
  CVOKInfoBlock* m_external = nullptr;
  CVOKString m_externalPath{u"Head office.dat"};
  CVOKInfoBlock* m_assignment = nullptr;
  CZIBQJPSTServer* m_pst = nullptr;
  CProductTestConsole* m_snapin = nullptr;
  ConsoleHost m_host;
};

TEST_F(ProductConsoleTest, TheConsoleBlockHoldsTheSuiteInOrder) {
  ASSERT_EQ(m_console.GetSubBlockCountDirect(), 6);
  const std::vector<CVOKInfoBlock*> expected = {&m_console.GetPSTServers(),     &m_console.GetExchangeServers(),
                                                &m_console.GetServicesMaster(), &m_console.GetSingleShareServers(),
                                                &m_console.GetAnalyzer(),       &m_console.GetRoutingGroups()};
  for (INT i = 0; i < 6; ++i) EXPECT_EQ(m_console.GetSubBlockAt(i), expected[i]) << i;
  // Both are made through the registry, as the console program makes them.
  EXPECT_EQ(ClassRegistryGetClass(CZIBQJMMCConsole::kClassID), RUNTIME_CLASS(CZIBQJMMCConsole));
  EXPECT_EQ(ClassRegistryGetClass(CZWMMCQJConsole::kClassID), RUNTIME_CLASS(CZWMMCQJConsole));
}

// Servers the directory has given no GUID yet (their unique keys empty)
// are told apart: each has its node.
TEST_F(ProductConsoleTest, ServersWithoutAGuidEachHaveTheirNode) {
  for (const char16_t* name : {u"EX2", u"EX3"}) {
    auto* server = static_cast<CZIBQJExchangeServer*>(
        m_console.GetExchangeServers().CreateSubBlock(RUNTIME_CLASS(CZIBQJExchangeServer), 0, CString(), -1));
    ASSERT_NE(server, nullptr);
    server->GetDisplayNameItem() = CString(name);
    MemberOf<CZIBVOKShare>(server)->GetShareName() = CString();
  }
  Load();
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  const HSCOPEITEM servers = m_host.Find({u"Exchange servers"});
  ASSERT_NE(servers, 0u);
  ASSERT_TRUE(m_host.Expand(servers));
  std::vector<std::u16string> shown = Captions(servers);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"EX1", u"EX2", u"EX3"}));
}

TEST_F(ProductConsoleTest, TheTreeShowsTheServersAndTheirPoliciesAsRows) {
  Load();
  EXPECT_EQ(m_host.Text(m_host.Root()), u"Mail Steward");
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  EXPECT_EQ(Captions(m_host.Root()),
            (std::vector<std::u16string>{u"Single-share servers", u"Services", u"PST servers", u"Exchange servers"}));
  // The root's pane is the console's page, not a list.
  EXPECT_TRUE(m_snapin->ShowsCustomView());
  EXPECT_EQ(Names(m_host.ContextMenu(ConsoleItem::Scope(m_host.Root()), kTopAndTask)),
            (std::vector<std::u16string>{u"Analyse...", u"Introduction...", u"Settings...", u"About Mail Steward..."}));

  const HSCOPEITEM mailboxes = m_host.Find({u"Exchange servers", u"EX1", u"Mailboxes"});
  ASSERT_NE(mailboxes, 0u);
  EXPECT_EQ(Captions(m_host.Find({u"Exchange servers", u"EX1"})),
            (std::vector<std::u16string>{u"Mailboxes", u"Public folders"}));
  // The real-time service has no node while its block is not built.
  ASSERT_TRUE(m_host.Expand(mailboxes));
  const std::vector<std::u16string> below = Captions(mailboxes);
  ASSERT_GE(below.size(), 3u);
  EXPECT_EQ(std::vector<std::u16string>(below.begin(), below.begin() + 3),
            (std::vector<std::u16string>{u"Mailbox policies", u"Assignments", u"Scheduler"}));

  const HSCOPEITEM policies = m_host.Find({u"Exchange servers", u"EX1", u"Mailboxes", u"Mailbox policies"});
  ASSERT_TRUE(m_host.Select(policies));
  const std::vector<std::u16string> policyColumns = {u"Policy",     u"Status",  u"Type",       u"Actions",
                                                     u"Changed by", u"Changed", u"File server"};
  EXPECT_EQ(m_host.Columns(), policyColumns);
  Rows rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), policyColumns.size());
  EXPECT_EQ(rows[0][0], u"Sales");
  EXPECT_EQ(rows[0][1], u"Enabled");
  EXPECT_EQ(rows[1][0], u"Head office");
  EXPECT_TRUE(m_host.Children(policies).empty());  // policies are rows, not tree nodes
  EXPECT_EQ(Names(m_host.ContextMenu(ConsoleItem::Scope(policies), kTopAndTask)),
            (std::vector<std::u16string>{u"New..."}));

  ASSERT_TRUE(m_host.Select(m_host.Find({u"Exchange servers", u"EX1", u"Mailboxes", u"Assignments"})));
  EXPECT_EQ(m_host.Columns(),
            (std::vector<std::u16string>{u"Assignment", u"Schedule", u"Changed by", u"Changed", u"File server"}));
  rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 5u);
  EXPECT_EQ(rows[0][0], u"Nightly");

  // Shown again, the policies keep their columns once each.
  ASSERT_TRUE(m_host.Select(policies));
  EXPECT_EQ(m_host.Columns(), policyColumns);

  // The PST server without its share asks for it first; declined here.
  platform::automation::ReadyScript ready;
  ready.OnDialog(static_cast<WORD>(CZWIBVOKShare::kTemplate),
                 [](HWND dialog) { platform::automation::Click(platform::automation::FindControl(dialog, IDCANCEL)); });
  ASSERT_TRUE(m_host.Select(m_host.Find({u"PST servers", u"PST1", u"PST file policies"})));
  rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), policyColumns.size());
  EXPECT_EQ(rows[0][0], u"Archive");
  EXPECT_EQ(rows[0][1], u"Enabled");
  EXPECT_EQ(rows[0][6], u"PST1");  // the server whose folder keeps the file
}

// A policy file of the collection's folder cut short (as a copy broken off
// midway leaves it) is no policy, but not absent either: its row, named by
// the file, says it is damaged and not run, where the file lies on this
// machine and why (the line where it stops being well formed), and offers
// nothing to run on it. Once the file is gone, a refresh drops the row.
TEST_F(ProductConsoleTest, APolicyFileThatDoesNotReadHasARowSayingItIsDamaged) {
  const std::filesystem::path folder = m_root.Path() + "/drive_c/Settings/Policies Mailbox";
  std::string whole;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    whole = platform_test::ReadAll(entry.path().string());
  ASSERT_GT(whole.size(), 100u);
  const std::filesystem::path damaged = folder / "2200002200009999.dat";
  platform_test::WriteAll(damaged.string(), whole.substr(0, whole.size() / 2));
  Load();
  const HSCOPEITEM policies = m_host.Find({u"Exchange servers", u"EX1", u"Mailboxes", u"Mailbox policies"});
  ASSERT_TRUE(m_host.Select(policies));
  Rows rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], u"Sales");
  EXPECT_EQ(rows[1][0], u"Head office");
  EXPECT_EQ(rows[2][0], u"2200002200009999.dat");
  const std::string status = CString(rows[2][1]).ToUtf8();
  const std::string lead = "Damaged, not run until the file is mended: " + damaged.string() + ": ";
  EXPECT_EQ(status.substr(0, lead.size()), lead) << status;
  EXPECT_NE(status.find("(line "), std::string::npos) << status;
  EXPECT_TRUE(
      Names(m_host.ContextMenu(ConsoleItem::Result(m_host.FindResult(u"2200002200009999.dat")), kTopAndTask)).empty());

  std::filesystem::remove(damaged);
  ASSERT_TRUE(NodeOf(ConsoleItem::Scope(policies))->RefreshNode());
  rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], u"Head office");
}

TEST_F(ProductConsoleTest, PolicyMenusFollowWhereThePolicyIsKept) {
  Load();
  ASSERT_TRUE(m_host.Select(m_host.Find({u"Exchange servers", u"EX1", u"Mailboxes", u"Mailbox policies"})));
  // Sales is enabled by default: disable is offered, enable is not.
  EXPECT_EQ(Names(m_host.ContextMenu(ConsoleItem::Result(m_host.FindResult(u"Sales")), kTopAndTask)),
            (std::vector<std::u16string>{u"New...", u"Copy", u"Edit...", u"Disable", u"Rename...", u"Delete",
                                         u"Exclusions...", u"Process mailboxes now..."}));
  // Kept in an external file: new, copy and view of the common items, and
  // the kind's process command; no exclusions.
  const HRESULTITEM headOffice = m_host.FindResult(u"Head office");
  NodeOf(ConsoleItem::Result(headOffice))
      ->GetInfoBlock()
      ->AddDataItem(&m_externalPath, u"ExternalConfigFileRelativePath", 0);
  EXPECT_EQ(Names(m_host.ContextMenu(ConsoleItem::Result(m_host.FindResult(u"Head office")), kTopAndTask)),
            (std::vector<std::u16string>{u"New...", u"Copy", u"View...", u"Process mailboxes now..."}));

  // The assignment (new ones are switched off) in an external file still
  // offers enable.
  ASSERT_TRUE(m_host.Select(m_host.Find({u"Exchange servers", u"EX1", u"Mailboxes", u"Assignments"})));
  const HRESULTITEM nightly = m_host.FindResult(u"Nightly");
  NodeOf(ConsoleItem::Result(nightly))
      ->GetInfoBlock()
      ->AddDataItem(&m_externalPath, u"ExternalConfigFileRelativePath", 0);
  EXPECT_EQ(Names(m_host.ContextMenu(ConsoleItem::Result(nightly), kTopAndTask)),
            (std::vector<std::u16string>{u"New...", u"Copy", u"View...", u"Enable", u"Open the text logs folder",
                                         u"Run now..."}));
}

// The server's mailbox services are the files the services themselves keep
// (as the installation leaves them and the running service reads them), not
// rows of the console's server file: each service's item lists its row with
// the state the machine has for it and its server; one never installed has
// none.
TEST_F(ProductConsoleTest, TheServiceItemsOfAServerShowTheServicesItKeeps) {
  ASSERT_TRUE(platform::SetLocalComputerName(u"EX1"));
  {
    // The scheduler as the running service has it, written by a block of
    // its own.
    CZIBQJExchangeServer server;
    server.GetDisplayNameItem() = CString(u"EX1");
    MemberOf<CZIBVOKShare>(&server)->GetShareName() = CString();
    auto* scheduler = MemberOf<CZIBQJServiceSchedulerMailbox>(server.GetMailboxes());
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(scheduler->GetConfigID(), 1u);
    scheduler->SetServiceNameShort(u"QKSchedulerMailbox");
    scheduler->SetServiceNameDisplay(u"Mail Steward Scheduler Mailbox");
    const CVOKString computer(u"EX1");
    scheduler->GetServerService()->SetDataItemValue(u"DisplayName", &computer);
    scheduler->GetServerService()->SetDataItemValue(u"displayName", &computer);
    ASSERT_TRUE(scheduler->SaveConfig(FALSE)) << ErrorsOf(*scheduler);
  }
  EXPECT_TRUE(std::filesystem::exists(m_root.Path() + "/drive_c/Settings/2300002900000001.dat"));
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE record =
      CreateServiceW(manager, u"QKSchedulerMailbox", u"Mail Steward Scheduler Mailbox", SERVICE_ALL_ACCESS,
                     SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                     u"C:\\QKSchedulerMailbox.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(record, nullptr);
  CloseServiceHandle(record);
  CloseServiceHandle(manager);
  // The program the service manager starts for it, as built.
  WriteProgram(m_root.Path() + "/drive_c/QKSchedulerMailbox.exe", 7, 0, 2006, 1013);

  Load();
  const HSCOPEITEM scheduler = m_host.Find({u"Exchange servers", u"EX1", u"Mailboxes", u"Scheduler"});
  ASSERT_NE(scheduler, 0u);
  ASSERT_TRUE(m_host.Select(scheduler));
  EXPECT_EQ(m_host.Columns(), (std::vector<std::u16string>{u"Status", u"Version", u"Server"}));
  const Rows rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 3u);
  EXPECT_EQ(rows[0][0], u"Stopped");
  EXPECT_EQ(rows[0][1], u"7.0.2006.1013");
  EXPECT_EQ(rows[0][2], u"EX1");

  // Properties opens the service's window (the tabbed frame with its pages),
  // shown on the service.
  {
    platform::ScopedResourceModule windows{VOKWindowsResources()};
    platform::automation::ReadyScript ready;
    std::u16string caption;
    ready.OnDialog(static_cast<WORD>(CVOKDlgTab::kFrameTemplate), [&caption](HWND dialog) {
      caption.resize(200);
      caption.resize(static_cast<std::size_t>(GetWindowTextW(dialog, caption.data(), 200)));
      platform::automation::Click(platform::automation::FindControl(dialog, IDCANCEL));
    });
    ASSERT_TRUE(m_host.RunCommand(ConsoleItem::Result(m_host.ResultItems()[0]), u"Properties...", kTopAndTask));
    EXPECT_EQ(ready.Runs(), 1);
    EXPECT_NE(caption.find(u"Service"), std::u16string::npos) << CString(caption).ToUtf8();
  }
  // The public folders' scheduler keeps no file: not installed, no row.
  const HSCOPEITEM other = m_host.Find({u"Exchange servers", u"EX1", u"Public folders", u"Scheduler"});
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(m_host.Select(other));
  EXPECT_TRUE(m_host.ResultRows().empty());
}

// Masters installed on no server this computer knows: opening and showing
// their items asks nothing, and each pane says why it lists nothing.
TEST_F(ProductConsoleTest, MastersInstalledNowhereSayWhyTheirPanesAreEmpty) {
  m_app.SetFolderPath(u"FolderPathExternal", u"C:\\External\\");
  Load();
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  const HSCOPEITEM enterprise = m_host.Find({u"Services", u"Enterprise master"});
  ASSERT_NE(enterprise, 0u);
  ASSERT_TRUE(m_host.Expand(enterprise));
  ASSERT_TRUE(m_host.Select(enterprise));
  EXPECT_TRUE(m_host.ResultRows().empty());
  const std::u16string note = m_snapin->GetShownNote();
  EXPECT_NE(note.find(u"not installed"), std::u16string::npos) << CString(note).ToUtf8();
  EXPECT_EQ(note.find(u"16000148"), std::u16string::npos) << CString(note).ToUtf8();
}

TEST_F(ProductConsoleTest, TheTextLogsCommandOpensTheAssignmentsFolder) {
  CRecordingAssignmentNode node;
  CVOKMenuItem* item = node.GetMainMenu().FindItem(Texts::kTextLogs);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetKind(), 0u);

  // The kind's folder is named by the shipped text of its logs folder:
  // without that text (no folder), and with an empty folder, nothing starts.
  constexpr DWORD kMailboxLogsFolderText = 25000461;
  m_app.RemoveText(kMailboxLogsFolderText);
  EXPECT_FALSE(node.RunNodeCommand(nullptr, item, m_assignment)) << node.m_started.ToUtf8();
  CVOKString folder;
  m_assignment->AddDataItem(&folder, u"TextLogsFolderPath", 0);
  node.ClearErrors();
  EXPECT_FALSE(node.RunNodeCommand(nullptr, item, m_assignment));
  EXPECT_EQ(node.GetErrorCount(), 1);
  EXPECT_TRUE(node.m_started.IsEmpty());

  // A folder with blanks is handed to the shell as it is.
  folder = CString(u"C:\\Text Logs\\Nightly");
  node.ClearErrors();
  EXPECT_TRUE(node.RunNodeCommand(nullptr, item, m_assignment)) << ErrorsOf(node);
  EXPECT_EQ(node.m_started, CString(u"explorer.exe C:\\Text Logs\\Nightly"));

  // Another item, or an object that is no assignment, fails.
  EXPECT_FALSE(node.RunNodeCommand(nullptr, node.GetMainMenu().FindItem(Texts::kRunNow), m_assignment));
  EXPECT_FALSE(node.RunNodeCommand(nullptr, item, m_external));
  EXPECT_FALSE(node.RunNodeCommand(nullptr, nullptr, m_assignment));
}

TEST_F(ProductConsoleTest, APSTServerWithoutShareOpensTheShareWindowAndADeclinedWindowStopsThere) {
  Load();
  platform::automation::ReadyScript ready;
  ready.OnDialog(static_cast<WORD>(CZWIBVOKShare::kTemplate),
                 [](HWND dialog) { platform::automation::Click(platform::automation::FindControl(dialog, IDCANCEL)); });
  const HSCOPEITEM pst = m_host.Find({u"PST servers", u"PST1"});
  ASSERT_NE(pst, 0u);
  ASSERT_TRUE(m_host.Expand(pst));

  EXPECT_EQ(ready.Runs(), 1);
  CZWMMCQJPSTServer* kind = static_cast<CZWMMCQJPSTServer*>(NodeOf(ConsoleItem::Scope(pst))->GetWindow());
  // Declined: no synchronisation started; the children are there all the same.
  EXPECT_FALSE(kind->GetSyncAction()->IsRunning());
  EXPECT_EQ(Captions(pst)[0], u"PST file policies");
}

TEST_F(ProductConsoleTest, AShareThatFailsItsCheckIsAskedForAgainBeforeAnythingElse) {
  CZIBQJExchangeServer* exchange = m_console.GetExchangeServers().GetSubBlockOfClassAt<CZIBQJExchangeServer>(0);
  ASSERT_NE(exchange, nullptr);
  MemberOf<CZIBVOKShare>(exchange)->GetShareName() = CString(u"NoSuchShare");
  Load();
  platform::automation::ReadyScript ready;
  ready.OnDialog(static_cast<WORD>(CZWIBVOKShare::kTemplate),
                 [](HWND dialog) { platform::automation::Click(platform::automation::FindControl(dialog, IDCANCEL)); });
  const HSCOPEITEM server = m_host.Find({u"Exchange servers", u"EX1"});
  ASSERT_NE(server, 0u);
  ASSERT_TRUE(m_host.Expand(server));
  EXPECT_EQ(ready.Runs(), 1);  // the failed check opened the share window
  auto* kind = static_cast<CZWMMCQJExchangeServer*>(NodeOf(ConsoleItem::Scope(server))->GetWindow());
  EXPECT_FALSE(kind->GetSyncAction()->IsRunning());
  EXPECT_EQ(Captions(server), (std::vector<std::u16string>{u"Mailboxes", u"Public folders"}));
}

TEST_F(ProductConsoleTest, ListsFetchedFromTheDirectoryAreFetchedOnlyWhileEmpty) {
  // What is stored is used: no directory is asked (none runs here, so a
  // fetch would fail).
  ASSERT_NE(m_console.GetRoutingGroups().CreateSubBlock(nullptr, 0, CString(), -1), nullptr);
  auto* masters = MemberOf<CZIBQJServicesAdminMaster>(&m_console.GetServicesMaster());
  ASSERT_NE(masters, nullptr);
  ASSERT_NE(masters->CreateSubBlock(nullptr, 0, CString(), -1), nullptr);
  Load();
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  CVOKMMCNode* root = m_snapin;
  ASSERT_EQ(root->GetScopeChildren().GetCount(), 4);
  CVOKMMCNode* singleShare = root->GetScopeChildren().GetAt(0);
  EXPECT_TRUE(singleShare->GetWindow()->UpdateConsole(singleShare)) << ErrorsOf(*singleShare->GetWindow());
  CZWMMCQJServicesAdminMasters kind;
  CVOKMMCNode* services = root->GetScopeChildren().GetAt(1);
  ASSERT_TRUE(services->InsertChildren(FALSE));
  ASSERT_EQ(services->GetScopeChildren().GetCount(), 2);
  CVOKMMCNode* adminMasters = services->GetScopeChildren().GetAt(1);
  EXPECT_EQ(adminMasters->GetInfoBlock(), masters);
  EXPECT_TRUE(adminMasters->GetWindow()->UpdateConsole(adminMasters)) << ErrorsOf(*adminMasters->GetWindow());
  EXPECT_EQ(masters->GetSubBlockCountDirect(), 1);
  // Any other object is refused.
  EXPECT_FALSE(kind.UpdateConsole(singleShare));
}

TEST_F(ProductConsoleTest, ToolsAreOnlyMadeByClassID) {
  CVOKPtrAutoDeleteObjectWindowMMCNode holder;
  ASSERT_TRUE(holder.CreateOfClassID(CZWMMCQJTools::kClassID));
  std::vector<DWORD> declared;
  for (INT i = 0; i < holder.GetPtr()->GetScopeDeclarations().GetCount(); ++i) {
    declared.push_back(holder.GetPtr()->GetScopeDeclarations().GetObject(i)->GetWindowClassID());
  }
  EXPECT_EQ(declared, (std::vector<DWORD>{27000103, 27000099, 27000098, 27000097}));
  ASSERT_TRUE(holder.CreateOfClassID(CZWMMCQJPolicyPST::kClassID));
  EXPECT_EQ(holder.GetPtr()->GetNodeClass(), RUNTIME_CLASS(CZPQJPolicyPST));
  ASSERT_TRUE(holder.CreateOfClassID(CZWQJAbout::kClassID) == FALSE);  // a window, not a node
}

}  // namespace
}  // namespace windows_tests

namespace windows_tests {
namespace {

TEST_F(ProductConsoleTest, AnEmptyPSTServersListWhoseMarkCannotBeKeptOpensNoWizard) {
  // The test's application names no product, so the product's registry key
  // can be neither read nor written: the wizard must not open (it would
  // open every time the list is shown).
  ASSERT_TRUE(m_console.GetPSTServers().RemoveSubBlock(m_pst));
  Load();
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  const HSCOPEITEM servers = m_host.Find({u"PST servers"});
  ASSERT_NE(servers, 0u);
  ASSERT_TRUE(m_host.Expand(servers));
  EXPECT_TRUE(platform::automation::LiveDialogs().empty());
  EXPECT_EQ(m_console.GetPSTServers().GetSubBlockCountDirect(), 0);
  EXPECT_TRUE(m_host.Children(servers).empty());
}

// What showing an empty Exchange servers list asked of the administrator:
// the windows opened (each cancelled) and the messages shown.
struct AskedCount {
  std::shared_ptr<int> windows = std::make_shared<int>(0);
  std::shared_ptr<int> messages = std::make_shared<int>(0);
  int Total() const { return *windows + *messages; }
};

void ExpandEmptyExchangeServers(ConsoleHost& host, BOOL selectFirst, AskedCount& asked) {
  // A wizard's pages become ready as dialogs of their own, each taking up a
  // script: only the windows themselves are counted and cancelled.
  platform::automation::ReadyScript ready;
  for (int i = 0; i < 32; ++i) {
    ready.OnAny([windows = asked.windows](HWND dialog) {
      if ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) != 0) return;
      ++*windows;
      platform::automation::Close(dialog);
    });
  }
  platform::ScopedPickerAnswerer answerer(
      [messages = asked.messages](const platform::PickerRequest& request, std::u16string&) {
        if (request.kind == platform::PickerKind::Message) ++*messages;
        return FALSE;
      });
  ASSERT_TRUE(host.Expand(host.Root()));
  if (selectFirst) {
    ASSERT_TRUE(host.Select(host.Find({u"PST servers"})));
  }
  const HSCOPEITEM servers = host.Find({u"Exchange servers"});
  ASSERT_NE(servers, 0u);
  ASSERT_TRUE(host.Expand(servers));
}

TEST_F(ProductConsoleTest, AnEmptyExchangeServersListAsksForAServerOnlyOnceTheConsoleHasASelection) {
  CVOKInfoBlock& servers = m_console.GetExchangeServers();
  while (servers.GetSubBlockCountDirect() > 0) ASSERT_TRUE(servers.RemoveSubBlock(servers.GetSubBlockAt(0)));
  Load();
  // The console opening: nothing selected yet, nothing is asked.
  AskedCount before;
  ExpandEmptyExchangeServers(m_host, FALSE, before);
  EXPECT_EQ(before.Total(), 0);
  EXPECT_FALSE(m_snapin->HasSeenSelection());
}

TEST_F(ProductConsoleTest, AnEmptyExchangeServersListShownAfterASelectionRunsItsAddItem) {
  CVOKInfoBlock& servers = m_console.GetExchangeServers();
  while (servers.GetSubBlockCountDirect() > 0) ASSERT_TRUE(servers.RemoveSubBlock(servers.GetSubBlockAt(0)));
  Load();
  AskedCount asked;
  ExpandEmptyExchangeServers(m_host, TRUE, asked);
  EXPECT_TRUE(m_snapin->HasSeenSelection());
  EXPECT_GE(asked.Total(), 1);
  // Cancelled: no server was added.
  EXPECT_FALSE(servers.HasSubBlocksOfDeclaredClass(TRUE));
}

TEST_F(ProductConsoleTest, AnExchangeServersListWithServersAsksNothing) {
  Load();
  AskedCount asked;
  ExpandEmptyExchangeServers(m_host, TRUE, asked);
  EXPECT_EQ(asked.Total(), 0);
}

}  // namespace
}  // namespace windows_tests

#include "windows/console/single_share_nodes.h"

namespace windows_tests {
namespace {

TEST_F(ProductConsoleTest, ARoutingGroupShownKeepsAListOfItsSingleShareServers) {
  auto* group = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup,
                                 m_console.GetRoutingGroups().CreateSubBlock(nullptr, 0, CString(), -1));
  ASSERT_NE(group, nullptr);
  group->GetDisplayNameItem() = CString(u"First group");
  Load();
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  const HSCOPEITEM servers = m_host.Find({u"Single-share servers"});
  ASSERT_NE(servers, 0u);
  ASSERT_TRUE(m_host.Expand(servers));
  const HSCOPEITEM node = m_host.Find({u"Single-share servers", u"First group"});
  ASSERT_NE(node, 0u);
  EXPECT_EQ(Names(m_host.ContextMenu(ConsoleItem::Scope(node), kTopAndTask)),
            (std::vector<std::u16string>{u"Add a single-share server..."}));
  // Shown, the group holds its list of servers (empty here).
  m_host.Expand(node);
  CVOKInfoBlock* list = group->FindSubBlockOfClass(RUNTIME_CLASS(CZIBQJSingleShareServers), FALSE, TRUE);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->HasSubBlocksOfDeclaredClass(TRUE));
  EXPECT_TRUE(m_host.Children(node).empty());
  // The list keeps no file of its own (each server keeps its own), so the
  // node does not save it: without a configuration number there is no file
  // name, and the save fails, which would fail every routing group shown.
  EXPECT_EQ(list->GetConfigID(), 0u);
  list->ClearErrors();
  EXPECT_FALSE(list->SaveConfig(FALSE));
  EXPECT_TRUE(list->HasErrorCode(16000115));
  list->ClearErrors();

  // A node of another kind's block refuses to expand.
  CZWMMCQJSingleShareServer serverKind;
  EXPECT_FALSE(serverKind.UpdateConsole(NodeOf(ConsoleItem::Scope(node))));
  EXPECT_TRUE(serverKind.HasErrorCode(16000115));
}

}  // namespace
}  // namespace windows_tests
