// The demonstration's configuration as demo_config writes it, read back with
// the product's own classes: the machine named as the Exchange server with
// its share holding the resource texts, the server's file beside the
// programs, the policy whose one rule moves attachments over the size into
// the attachments folder, the scheduled and the real-time assignment of that
// policy, the mailbox scheduler logging on to no mailbox of its own and the
// real-time service with its mailbox's profile. A second run on the same
// machine root overwrites nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/demo/demo_settings.h"
#include "product/reports/attachment_report.h"
#include "apps/program.h"
#include "apps/tests/demonstration.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/condition_types.h"
#include "engine/schedule.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/storage/config_road.h"
#include "platform/adsi/adsi.h"
#include "platform/security/shares.h"
#include "platform/winreg/machine_db.h"
#include "platform/winreg/winreg.h"
#include "registry/binding.h"
#include "product/assignments/assignments.h"
#include "product/classes.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/console_block.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "system/resources/resources.h"
#include "system/shares/share_blocks.h"
#include "testsupport/fake_application.h"
#include "testsupport/build_paths.h"

namespace {

namespace fs = std::filesystem;
using demonstration::Demonstration;

std::string ErrorsOf(const CVOKErrors& errors) {
  CVOKString text;
  errors.GetErrorsText(text, FALSE, FALSE);
  return text.GetCString().ToUtf8();
}

// The system's path of a Linux folder (drive Z: is the root), with a
// trailing backslash.
CString WindowsFolder(const fs::path& folder) {
  CString out(u"Z:");
  for (const char ch : folder.string()) out += ch == '/' ? u'\\' : static_cast<char16_t>(ch);
  return out + CString(u"\\");
}

DWORD DwordItem(CVOKInfoBlock* block, const char16_t* name) {
  mDWORD value;
  return block != nullptr && block->ReadNamedValue(CString(name), &value) ? value.GetValue() : 0xFFFFFFFFu;
}

class DemoConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The classes only: the mail library's module stays unregistered, as the
    // other tests of the program expect.
    RegisterAllClasses(VOKProgramClassLibraries());
    InitProductLibrary();
    const std::string failure = m_demo.LayOut();
    ASSERT_EQ(failure, "");
  }

  // Reads the block's configuration file from the folder.
  template <class T>
  void Read(T& block, const CString& folder) {
    BOOL read = FALSE;
    ASSERT_TRUE(VOKConfigReadIfNeeded(block, folder, FALSE, &read)) << ErrorsOf(block);
    ASSERT_TRUE(read) << folder.ToUtf8();
  }

  Demonstration m_demo;
  CFakeApplication m_app;
  CVOKScopedApplication m_appScope{&m_app};
  const CString m_settings = CString(u"C:\\Steward\\Settings\\");
};

TEST_F(DemoConfigTest, TheMachineIsTheExchangeServerWithItsShareAndDirectory) {
  struct stat st {};
  ASSERT_EQ(::stat(m_demo.MachineRoot().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the machine root is the user's own";
  EXPECT_EQ(platform::LocalComputerName(), std::u16string(kVOKDemoServerName));
  std::string root, folder;
  ASSERT_TRUE(platform::ResolveShare(kVOKDemoServerName, kVOKDemoShareName, root, folder));
  EXPECT_EQ(fs::canonical(folder), fs::canonical(m_demo.DriveC() / "Steward"));
  EXPECT_TRUE(fs::exists(m_demo.DriveC() / "Steward" / "Resources.dat")) << "the services read their texts there";
  char16_t uri[512] = {};
  DWORD size = sizeof(uri);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::kDirectorySettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  const LSTATUS status =
      RegQueryValueExW(key, platform::kDirectoryServerUriValue, nullptr, nullptr, reinterpret_cast<LPBYTE>(uri), &size);
  RegCloseKey(key);
  ASSERT_EQ(status, ERROR_SUCCESS);
  EXPECT_EQ(CString(uri).ToUtf8(), m_demo.Directory().Uri());
}

TEST_F(DemoConfigTest, TheServerAndItsServiceAreConfiguredBesideTheProgramsAndInTheShare) {
  CZIBQJExchangeServer server;
  server.SetConfigID(1);
  server.RemoveDataItem(u"ConfigFilenameAddDataItems");
  for (const char* service : demonstration::kServices) {
    SCOPED_TRACE(service);
    EXPECT_TRUE(fs::exists(m_demo.ServiceFolder(service) / "2300000600000001.dat"));
  }
  Read(server, WindowsFolder(m_demo.ServiceFolder(demonstration::kScheduler)));
  EXPECT_EQ(server.GetDN().GetCString().ToUtf8(), m_demo.Directory().Expect("SERVER1_DN"));
  EXPECT_EQ(server.GetDisplayNameItem().GetCString(), CString(kVOKDemoServerName));
  CZIBVOKShare* share = nullptr;
  for (INT i = 0; i < server.GetSubBlockCount() && share == nullptr; ++i) {
    share = DYNAMIC_DOWNCAST(CZIBVOKShare, server.GetSubBlockAt(i));
  }
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->GetShareName().GetCString(), CString(kVOKDemoShareName));

  CZIBQJServiceSchedulerMailbox scheduler;
  CZIBQJServiceRealTimeMailbox realTime;
  for (CZIBVOKService* service : {static_cast<CZIBVOKService*>(&scheduler), static_cast<CZIBVOKService*>(&realTime)}) {
    SCOPED_TRACE(service->GetClassID());
    service->SetConfigID(1);
    Read(*service, m_settings);
    auto* logon = DYNAMIC_DOWNCAST(CVOKInfoBlock, service->FindSubBlock(CString(u"MailSessionLogonSettings")));
    ASSERT_NE(logon, nullptr);
    if (service == &scheduler) {
      EXPECT_EQ(DwordItem(logon, u"LogonType"), 0u)
          << "each mailbox is logged on to by its thread, the scheduler has no mailbox of its own";
    } else {
      // The real-time service opens the mailboxes it watches through its
      // own session: the profile of its mailbox.
      EXPECT_EQ(DwordItem(logon, u"LogonType"), 1u);
      CVOKString profile;
      ASSERT_TRUE(logon->ReadNamedValue(CString(u"LogonProfile"), &profile));
      EXPECT_EQ(profile.GetCString(), CString(kVOKDemoServiceProfile));
    }
    // Its folder lies in the server's share, under its program's name.
    ASSERT_NE(service->GetShareService(), nullptr);
    EXPECT_EQ(service->GetShareService()->GetShareName().GetCString(), CString(kVOKDemoShareName));
    EXPECT_FALSE(service->GetServiceFileFolder().GetCString().IsEmpty());
  }
}

TEST_F(DemoConfigTest, ThePolicyMovesTheAttachmentsOverTheSizeAndLeavesHyperlinks) {
  // The rule's attachment report keeps its columns by the report
  // definitions of the shipped resources, which the services find beside
  // their programs.
  CZIBVOKResources resources;
  resources.SetAppFolder(WindowsFolder(build_paths::Path("program_folder")));
  ASSERT_TRUE(resources.ReadLanguage()) << ErrorsOf(resources);
  ASSERT_TRUE(resources.LoadTextFiles(CString(u"QK"))) << ErrorsOf(resources);
  CVOKResourcesApplication resourcesApp(&resources);
  CVOKScopedApplication resourcesScope(&resourcesApp);
  CZPQJPolicyExchangeMailbox policy;
  policy.SetConfigID(kVOKDemoPolicyConfigID);
  Read(policy, m_settings + CString(u"Policies Mailbox\\"));
  CVOKString name;
  ASSERT_TRUE(policy.ReadNamedValue(CString(u"DisplayName"), &name));
  EXPECT_EQ(name.GetCString(), CString(u"Large attachments"));
  ASSERT_EQ(policy.GetRules().GetSubBlockCountDirect(), 1);
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, policy.GetRules().GetSubBlockAt(0));
  ASSERT_NE(rule, nullptr);
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
  ASSERT_NE(attachments, nullptr);
  auto* size = DYNAMIC_DOWNCAST(CZCVOKTypeSize, attachments->GetMember(CZPQJRuleAttachment::kSizeConditionID));
  auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
  ASSERT_NE(size, nullptr);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(DwordItem(size, u"Enabled"), 1u);
  EXPECT_EQ(DwordItem(size, u"LimitType"), 0u) << "more than";
  EXPECT_EQ(DwordItem(size, u"MoreThan"), static_cast<DWORD>(demonstration::kKilobytes));
  EXPECT_EQ(DwordItem(size, u"UnitsType"), 0u) << "kilobytes";
  EXPECT_EQ(DwordItem(move, u"Enabled"), 1u);
  EXPECT_EQ(move->GetOptionsLocation().GetNetworkFolder().GetFullPath().GetCString(),
            CString(kVOKDemoAttachmentsFolder));
  // The report of the attachments moved: CSV and HTML details and the
  // rule's summary, into the reports folder that the layout made.
  auto* report = DYNAMIC_DOWNCAST(CZAQJReport, attachments->GetMember(CZPQJRuleAttachment::kReportID));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(DwordItem(report, u"Enabled"), 1u);
  EXPECT_TRUE(report->GetDetails() && report->GetCSVDetails() && report->GetHTMDetails() && report->GetHTMSummary());
  EXPECT_EQ(report->GetFileFolder().GetFullPath().GetCString(), CString(kVOKDemoReportsFolder));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(m_demo.MachineRoot()) / "drive_c" / "Steward" /
                                            "Settings" / "Reports Mailbox"));
}

TEST_F(DemoConfigTest, TheServersMailboxesHaveAScheduledAndARealTimeAssignmentOfThePolicy) {
  const struct {
    unsigned configId;
    DWORD scheduleType;
  } cases[] = {{kVOKDemoScheduledConfigID, CZCVOKSchedule::kRecurring},
               {kVOKDemoRealTimeConfigID, CZCVOKSchedule::kRealTime}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configId);
    CZPQJAssignmentExchangeMailboxes assignment;
    assignment.SetConfigID(c.configId);
    Read(assignment, m_settings + CString(u"Assignments Mailbox\\"));
    EXPECT_EQ(DwordItem(&assignment.GetSchedule(), u"ScheduleType"), c.scheduleType);
    auto* runner =
        DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, assignment.FindSubBlock(CString(u"PoliciesMessages")));
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(runner->GetPoliciesSelected().GetCount(), 1);
    const CVOKObject* key = runner->GetPoliciesSelected().GetAt(0)->GetUniqueKey();
    CVOKString keyText;
    ASSERT_TRUE(key != nullptr && key->SaveToText(keyText));
    EXPECT_EQ(keyText.GetCString().ToUtf8(), std::to_string(kVOKDemoPolicyConfigID));
  }
  // The scheduled one is due now: its daily window covers the whole day.
  CZPQJAssignmentExchangeMailboxes scheduled;
  scheduled.SetConfigID(kVOKDemoScheduledConfigID);
  Read(scheduled, m_settings + CString(u"Assignments Mailbox\\"));
  BOOL due = FALSE;
  ASSERT_TRUE(scheduled.GetSchedule().Evaluate(nullptr, due)) << ErrorsOf(scheduled.GetSchedule());
  EXPECT_TRUE(due);
}

// The console on the machine: the machine names the share's product folder
// as the console program's, and the console's Exchange servers, read from
// that folder's settings, hold MAIL01 as the add-server wizard leaves it.
TEST_F(DemoConfigTest, TheConsoleOnTheMachineFindsTheServer) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVOKConsoleAppPathsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  char16_t folder[260] = {};
  DWORD size = sizeof(folder);
  const LSTATUS status = RegQueryValueExW(key, u"Path", nullptr, nullptr, reinterpret_cast<LPBYTE>(folder), &size);
  RegCloseKey(key);
  ASSERT_EQ(status, ERROR_SUCCESS);
  EXPECT_EQ(CString(folder), CString(u"C:\\Steward\\"));

  m_app.SetFolderPath(u"FolderPathSettings", m_settings);
  CZIBQJMMCConsole console;
  CZIBQJExchangeServers& servers = console.GetExchangeServers();
  ASSERT_TRUE(servers.ConfigReadSubBlockFiles(FALSE, nullptr)) << ErrorsOf(servers);
  ASSERT_EQ(servers.GetSubBlockCountDirect(), 1);
  auto* server = DYNAMIC_DOWNCAST(CZIBQJExchangeServer, servers.GetSubBlockAt(0));
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetDisplayNameItem().GetCString(), CString(kVOKDemoServerName));
  EXPECT_EQ(server->GetDN().GetCString().ToUtf8(), m_demo.Directory().Expect("SERVER1_DN"));
  EXPECT_NE(server->GetConfigID(), 0u) << "the server keeps a file of its own";
  // Its policy and assignments, in the share, are read through the console's
  // page (console_demo_test.cpp).
}

TEST_F(DemoConfigTest, ASecondRunOnTheSameMachineRootOverwritesNothing) {
  const fs::path policy = m_demo.DriveC() / "Steward" / "Settings" / "Policies Mailbox" / "2200002200000001.dat";
  std::ofstream(policy, std::ios::app) << "\r\n";
  const auto before = fs::file_size(policy);
  const int code =
      m_demo.Run({demonstration::DemoConfigProgram(), "--program-folder", m_demo.Programs().string(), "--server-dn",
                  m_demo.Directory().Expect("SERVER1_DN"), "--ldap-uri", m_demo.Directory().Uri()},
                 (m_demo.Folder() / "second.err").string());
  EXPECT_NE(code, 0);
  EXPECT_EQ(fs::file_size(policy), before);
  std::ifstream errors(m_demo.Folder() / "second.err");
  const std::string said((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("holds a configuration already"), std::string::npos) << said;
}

// The mailbox scheduler started on the demonstration runs the daily
// assignment at once: its interval log, in the service's folder in the
// share, records every mailbox of the server completed, and the service
// stops cleanly.
TEST_F(DemoConfigTest, TheSchedulerRunsTheDailyAssignmentOverEveryMailboxAndStopsCleanly) {
  ASSERT_TRUE(m_demo.StartService(demonstration::kScheduler));
  const CString logs(u"C:\\Steward\\Services\\QKSchedulerMailbox\\Processing\\Assignments\\");
  // The statuses of the log's mailboxes as the file holds them now.
  const auto statuses = [&]() {
    std::vector<DWORD> found;
    CZPQJAssignmentExchangeMailboxes assignment;
    assignment.SetConfigID(kVOKDemoScheduledConfigID);
    BOOL read = FALSE;
    if (!VOKConfigReadIfNeeded(assignment, m_settings + CString(u"Assignments Mailbox\\"), FALSE, &read)) return found;
    CZIBVOKAssignmentIntervalLog* log = assignment.GetIntervalLog();
    if (log == nullptr) return found;
    log->SetConfigID(1);
    if (!VOKConfigReadIfNeeded(*log, logs, FALSE, &read) || !read) return found;
    CVOKArrayPtr records;
    if (!assignment.CollectLogProcessingData(records)) return found;
    for (INT i = 0; i < records.GetCount(); ++i) {
      found.push_back(static_cast<CVOKInfoBlockAssociatedProcessing*>(records.GetAt(i))->m_status.GetValue());
    }
    return found;
  };
  // The server's mailboxes: the users with a Maildir.
  size_t mailboxes = 0;
  for (const auto& entry : fs::directory_iterator(m_demo.MachineRoot() / "mail" / "MAIL01")) {
    if (entry.is_directory()) ++mailboxes;
  }
  ASSERT_GT(mailboxes, 2u);
  const auto allCompleted = [&] {
    const std::vector<DWORD> now = statuses();
    return now.size() == mailboxes && std::all_of(now.begin(), now.end(), [](DWORD status) {
             return status == CZPVOKAssignment::kObjectCompleted;
           });
  };
  // The run writes the rule's three reports per mailbox: a sanitizer build
  // on a machine busy with other tests takes minutes (15 s when quiet).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
  while (!allCompleted() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string seen;
  for (DWORD status : statuses()) seen += std::to_string(status) + " ";
  EXPECT_TRUE(allCompleted()) << "statuses: " << seen << "\n" << m_demo.ServiceLog();
  EXPECT_EQ(m_demo.ServiceLog().find("16000115"), std::string::npos) << m_demo.ServiceLog();
  m_demo.SignalService(SIGTERM);
  EXPECT_EQ(m_demo.WaitForService(std::chrono::seconds(60)), 0) << m_demo.ServiceLog();
  EXPECT_NE(m_demo.ServiceLog().find("Service process ended"), std::string::npos);
}

// A port for the single share that is no port is refused before anything
// of the machine root is written.
TEST(DemoConfigPortTest, AWebPortThatIsNoPortIsRefusedBeforeAnythingIsWritten) {
  Demonstration demo;
  for (const char* port : {"0", "65536", "abc", "80x", "-1", "99999999999"}) {
    SCOPED_TRACE(port);
    const std::string errors = (demo.Folder() / "demo_config.err").string();
    EXPECT_EQ(demo.Run({demonstration::DemoConfigProgram(), "--program-folder", demo.Programs().string(), "--server-dn",
                        "CN=MAIL01", "--ldap-uri", "ldapi://none", "--single-share-port", port},
                       errors),
              1);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("--single-share-port must be a number from 1 to 65535"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(demo.DriveC())) << "nothing is laid out";
  }
}

}  // namespace
