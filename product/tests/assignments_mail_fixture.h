// What the mailbox assignments' mail tests share: the Exchange server block
// as the service holds it, the stored policy whose one rule moves the large
// attachments into a folder, the stored assignment that runs it over the
// server's mailboxes, the processors of the server's services, and the
// fixture of one server's mailboxes as Maildirs with a private directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/condition_types.h"
#include "engine/schedule.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/adsi/adsi.h"
#include "product/assignments/assignments.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/server_blocks.h"
#include "product/tests/product_mail_fixture.h"
#include "testsupport/directory_server.h"
#include "testsupport/maildir_fixture.h"

namespace product_test {

// The Exchange server block as the service holds it, with the global
// options it must not read from the directory.
struct ExchangeServer {
  std::unique_ptr<CZIBQJExchangeServer> block;
  std::vector<std::unique_ptr<CVOKReadSuppressScope>> suppressed;
  ~ExchangeServer() {
    suppressed.clear();
    block.reset();
  }
  CZIBQJAssignmentsExchangeMailboxes* Configured() const {
    return FindOf<CZIBQJAssignmentsExchangeMailboxes>(block->GetMailboxes());
  }
};

// A fresh server block of the DN named MAIL01, as a service (re)started
// from its files holds it; made once the classes are registered, since its
// members are found by class.
inline std::unique_ptr<ExchangeServer> MakeExchangeServer(const std::string& dn) {
  auto server = std::make_unique<ExchangeServer>();
  server->block = std::make_unique<CZIBQJExchangeServer>();
  CZIBQJExchangeServer& exchange = *server->block;
  exchange.SetDN(CString::FromUtf8(dn));
  exchange.GetDisplayNameItem() = CVOKString(u"MAIL01");
  if (auto* options = FindOf<CZIBVOKADOptionsGlobal>(&exchange)) {
    server->suppressed.push_back(std::make_unique<CVOKReadSuppressScope>(options));
  }
  for (INT i = 0; i < exchange.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = exchange.GetSubBlockAt(i);
    if (block != nullptr && block->GetClassID() == 24000010) {
      server->suppressed.push_back(std::make_unique<CVOKReadSuppressScope>(block));
    }
  }
  if (auto* mapiOptions = FindOf<CZIBVOKMapiOptionsGlobal>(&exchange)) {
    server->suppressed.push_back(std::make_unique<CVOKReadSuppressScope>(mapiOptions));
    mapiOptions->GetMessageTextAddCompanyName().SetValue(FALSE);
  }
  return server;
}

// Stores the policy (its id given) where the server's mailbox policies
// live: one rule whose attachment sub-rule moves the attachments of more
// than limitKb into the folder (a system path ending in a backslash).
inline void StoreLargeAttachmentPolicy(CZIBQJMailboxes* mailboxes, DWORD policyId, int limitKb,
                                       const std::u16string& folder) {
  CZPQJPolicyExchangeMailbox policy;
  policy.SetParentLink(FindOf<CZPQJPoliciesMailbox>(mailboxes));
  policy.SetConfigID(policyId);
  SaveOneRulePolicy(policy, u"Large attachments", static_cast<DWORD>(limitKb), folder);
}

// The schedule of a stored mailbox assignment: its type, and a window of
// the hours that opens at the offset (minutes from now, to the minute).
struct AssignmentSchedule {
  DWORD type = CZCVOKSchedule::kOnce;
  int startMinutes = -1;
  int hours = 6;
};

// Stores the mailbox assignment of the id, which runs the policy over the
// server's mailboxes on the schedule, with interval logs or without. With
// editStored, one stored before is read and edited as the administrator
// edits it (the policy it selects stays); otherwise it is made new.
inline void StoreMailboxAssignment(CZIBQJAssignmentsExchangeMailboxes& configured, DWORD configId, DWORD policyId,
                                   const AssignmentSchedule& when, BOOL intervalLogs, bool editStored = false) {
  bool edited = false;
  if (editStored) {
    BOOL changed = FALSE;
    ASSERT_TRUE(configured.ConfigReadSubBlockFiles(FALSE, &changed)) << Codes(configured);
    edited = configured.GetSubBlockCountDirect() > 0;
  }
  auto* assignment = DYNAMIC_DOWNCAST(
      CZPQJAssignmentExchangeMailboxes,
      edited ? configured.GetSubBlockAt(0)
             : configured.CreateSubBlock(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), 1, CString(), -1));
  ASSERT_NE(assignment, nullptr);
  assignment->SetConfigID(configId);
  const CVOKString name(CString(u"Mailboxes nightly"));
  ASSERT_TRUE(assignment->SetDataItemValue(u"DisplayName", &name));
  CZCVOKSchedule& schedule = assignment->GetSchedule();
  CVOKTime start = CVOKTime::GetCurrentTime();
  start.AddMinutes(when.startMinutes);
  start.SetSecond(0);
  const mDWORD type(when.type);
  ASSERT_TRUE(schedule.SetDataItemValue(u"ScheduleType", &type));
  ASSERT_TRUE(schedule.SetDataItemValue(u"StartDate", &start));
  ASSERT_TRUE(schedule.SetDataItemValue(u"TimeStart", &start));
  const CVOKTimeSpan duration(0, when.hours, 0, 0);
  ASSERT_TRUE(schedule.SetDataItemValue(u"TimeDuration", &duration));
  auto* runner =
      DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, assignment->FindSubBlock(CString(u"PoliciesMessages")));
  ASSERT_NE(runner, nullptr);
  if (!edited) {
    ASSERT_TRUE(SelectPolicies<CZPQJPolicyExchangeMailbox>(*runner, {policyId}));
  }
  assignment->SetWriteIntervalLogs(intervalLogs);
  const CVOKTime modified = CVOKTime::GetCurrentTime();
  assignment->SetDataItemValue(u"LastModifiedTime", &modified);
  ASSERT_TRUE(assignment->SaveConfig(FALSE)) << Codes(*assignment);
  configured.RemoveSubBlock(assignment);
}

// The processor of the server's service of the class (its second child
// process, as the service starts it); null when the server has none.
template <class Service, class Processor>
Processor* ProcessorOf(CZIBQJMailboxes* mailboxes) {
  auto* service = FindOf<Service>(mailboxes);
  if (service == nullptr || service->GetChildProcesses().GetCount() < 2) return nullptr;
  return DYNAMIC_DOWNCAST(Processor, static_cast<CVOKObject*>(service->GetChildProcesses().GetAt(1)));
}

// The accounts among user001 to user<users> whose Maildir the mail fixture
// made on MAIL01 below the root.
inline std::vector<std::u16string> MaildirAccounts(const std::string& root, int users) {
  std::vector<std::u16string> accounts;
  for (int i = 1; i <= users; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "user%03d", i);
    const std::string account(name);
    if (std::filesystem::exists(root + "/mail/MAIL01/" + account))
      accounts.emplace_back(account.begin(), account.end());
  }
  return accounts;
}

// Delivers the message into the account's Inbox on MAIL01 as a mail server
// does: written into tmp/ under the name, then renamed into new/.
inline void DeliverToNew(const std::u16string& account, const std::string& name, const std::string& mime) {
  const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", account);
  const std::string temporary = maildir + "/tmp/" + name;
  std::ofstream(temporary, std::ios::binary) << mime;
  std::filesystem::rename(temporary, maildir + "/new/" + name);
}

// One server's mailboxes: a private directory of the users (one for the
// suite), their Maildirs on MAIL01 below the root with a message each (and
// what MaildirOptions() adds), and the application installed as the
// assignments service runs it, this thread its main thread.
template <int Users>
class MailboxesFixture : public ProductMailFixture {
 protected:
  static void SetUpTestSuite() { s_directory = new testing_directory::DirectoryServer(Users); }
  static void TearDownTestSuite() {
    delete s_directory;
    s_directory = nullptr;
  }

  void SetUp() override {
    ProductMailFixture::SetUp();
    platform::RegisterAdsiModule();
    ASSERT_TRUE(s_directory->Running());
    ASSERT_TRUE(s_directory->PointMachineRoot());
    std::vector<std::string> options = {"--users", std::to_string(Users), "--messages", "1"};
    for (const std::string& option : MaildirOptions()) options.push_back(option);
    ASSERT_TRUE(platform_test::MakeMaildirFixture(m_root.Path(), options));
    InstallAssignmentsApplication(&m_mainInfo);
  }
  void TearDown() override {
    VOKSetMainThreadInfo(0, nullptr);
    ProductMailFixture::TearDown();
  }

  // What the Maildir fixture is asked for beyond the users and their
  // message.
  virtual std::vector<std::string> MaildirOptions() const { return {}; }

  // The accounts of the server's mailboxes that have a Maildir.
  std::vector<std::u16string> Accounts() const { return MaildirAccounts(m_root.Path(), Users); }

  // A fresh server block, as a service (re)started from its files holds it.
  std::unique_ptr<ExchangeServer> MakeExchange() const { return MakeExchangeServer(s_directory->Expect("SERVER1_DN")); }

  static inline testing_directory::DirectoryServer* s_directory = nullptr;
  CZIBVOKThreadInfo m_mainInfo;
};

}  // namespace product_test
