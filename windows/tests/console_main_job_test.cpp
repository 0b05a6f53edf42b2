// The main job set up from the console, as an administrator does it through
// the console's script interface: a policy written with the policy guide
// from the mailbox policies' "New" command, with one rule, made in the rule
// wizard, that moves the attachments over a size into a shared folder; then
// assigned to the server's mailboxes with the assignment wizard from the
// mailbox assignments' "New" command.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "windows/tests/console_main_job_fixture.h"

namespace windows_tests {
namespace console_main_job {

TEST_F(ConsoleMainJobTest, APolicyWrittenWithTheGuideKeepsItsRuleInItsFile) {
  Load();
  CZPQJPolicyExchangeMailbox* policy = WritePolicyWithTheGuide();
  ASSERT_NE(policy, nullptr);
  // What the guide left is what the policy's file holds.
  CZPQJPolicyExchangeMailbox stored;
  stored.SetConfigID(policy->GetConfigID());
  CVOKInfoBlock* collection = policy->GetParent();
  ASSERT_NE(collection, nullptr);
  collection->AddSubBlock(&stored, 0);
  const BOOL read = VOKConfigReadIfNeeded(stored, CString(), FALSE);
  collection->RemoveSubBlock(&stored);
  ASSERT_TRUE(read) << ErrorsOf(stored);
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, stored.GetRules().GetSubBlockAt(0));
  ASSERT_NE(rule, nullptr);
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
  ASSERT_NE(attachments, nullptr);
  auto* size = DYNAMIC_DOWNCAST(CZCVOKTypeSize, attachments->GetMember(CZPQJRuleAttachment::kSizeConditionID));
  auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
  ASSERT_NE(size, nullptr);
  ASSERT_NE(move, nullptr);
  EXPECT_TRUE(size->IsEnabled());
  EXPECT_EQ(size->GetMoreThan(), static_cast<DWORD>(kLimitKb));
  EXPECT_TRUE(move->IsEnabled());
  EXPECT_EQ(move->GetOptionsLocation().GetNetworkFolder().GetFullPath().GetCString(),
            CString(kMovedShare) + CString(u"\\"));
}

TEST_F(ConsoleMainJobTest, TheAssignmentWizardAssignsThePolicyToTheServersMailboxes) {
  Load();
  ASSERT_NE(WritePolicyWithTheGuide(), nullptr);
  CZPQJAssignmentExchangeMailboxes* assignment = AssignWithTheWizard();
  ASSERT_NE(assignment, nullptr);
  EXPECT_EQ(assignment->GetSchedule().GetScheduleType(), 0u);
  auto* runner =
      DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, assignment->FindSubBlock(CString(u"PoliciesMessages")));
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->GetPoliciesSelected().GetCount(), 1);

  // The assignment keeps a file of its own in the assignments' folder,
  // named by its ConfigID, which is what the server's services read.
  ASSERT_NE(assignment->GetConfigID(), 0u);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(SettingsFolder() + "/Assignments Mailbox")) {
    files.push_back(entry.path().filename().string());
  }
  char expected[32];
  std::snprintf(expected, sizeof expected, "%08u%08u.dat", static_cast<unsigned>(assignment->GetClassID()),
                static_cast<unsigned>(assignment->GetConfigID()));
  EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;
  CZPQJAssignmentExchangeMailboxes stored;
  stored.SetConfigID(assignment->GetConfigID());
  CVOKInfoBlock* collection = assignment->GetParent();
  ASSERT_NE(collection, nullptr);
  collection->AddSubBlock(&stored, 0);
  const BOOL read = VOKConfigReadIfNeeded(stored, CString(), FALSE);
  collection->RemoveSubBlock(&stored);
  ASSERT_TRUE(read) << ErrorsOf(stored);
  CVOKString name;
  ASSERT_TRUE(stored.ReadNamedValue(u"DisplayName", &name));
  EXPECT_EQ(name.GetCString(), CString(u"Mailboxes now"));
  auto* storedRunner =
      DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, stored.FindSubBlock(CString(u"PoliciesMessages")));
  ASSERT_NE(storedRunner, nullptr);
  EXPECT_EQ(storedRunner->GetPoliciesSelected().GetCount(), 1);
}

// Run now from the assignment's row: the guide lists the server's mailboxes,
// runs the assignment on its page, and the large attachment of the first
// mailbox is moved into the shared folder, a hyperlink left in its place.
TEST_F(ConsoleMainJobTest, RunNowMovesTheLargeAttachmentsAndLeavesHyperlinks) {
  PrepareMail();
  if (HasFatalFailure()) return;
  const Mail mail = DeliverTheMail();
  Load();
  ASSERT_NE(WritePolicyWithTheGuide(), nullptr);
  CZPQJAssignmentExchangeMailboxes* assignment = AssignWithTheWizard();
  ASSERT_NE(assignment, nullptr);

  const RunNowSeen seen = RunNowFromTheConsole();
  ExpectEveryMailboxCompleted(seen);
  if (HasFatalFailure()) return;
  // The page tells the run's outcome, with the run's own figures as whole
  // numbers, after the time it was said.
  const std::string outcome =
      " The run's outcome: 2 mailboxes processed, 0 failed; 3 messages examined; 1 attachments moved.";
  EXPECT_NE(std::find_if(seen.pageLines.begin(), seen.pageLines.end(),
                         [&outcome](const std::string& line) {
                           return line.size() > outcome.size() &&
                                  line.compare(line.size() - outcome.size(), outcome.size(), outcome) == 0;
                         }),
            seen.pageLines.end())
      << Joined(seen.pageLines);

  ExpectMovedIntoTheSharedFolder(mail);
}

// After a run now, with the texts the product ships: the run's log gives
// its state and the number of mailboxes it processed under the headings a
// list of runs shows, and the console, shown again, lists the policy and
// the assignment under every heading of their columns (an empty heading
// would end the columns there), with the texts they compute.
TEST_F(ConsoleMainJobTest, AfterARunNowTheColumnsShowTheRunAndTheAssignment) {
  PrepareMail();
  if (HasFatalFailure()) return;
  // The number format the resources of the product's language give.
  m_app.SetNumberFormat(2, 1, 3, u".", u",", 1);
  Deliver(u"user001", Message("Quarterly", "report.xlsx", platform_test::PseudoRandomBytes(120 * 1024, 12345)));
  Deliver(u"user002", Message("Hello", "hello.txt", platform_test::PseudoRandomBytes(2048, 7)));
  Load();
  ASSERT_NE(WritePolicyWithTheGuide(), nullptr);
  ASSERT_NE(AssignWithTheWizard(), nullptr);

  const RunNowSeen seen = RunNowFromTheConsole();
  EXPECT_TRUE(m_unexpected.empty()) << Joined(m_unexpected);
  ASSERT_TRUE(seen.ended);
  EXPECT_TRUE(seen.succeeded) << seen.codes;
  EXPECT_EQ(seen.logStatus, 1u) << "every mailbox completed";
  ASSERT_EQ(seen.logHeadings, (std::vector<std::u16string>{u"Status", u"Started", u"Ended", u"Mailboxes"}));
  ASSERT_EQ(seen.logRow.size(), 4u);
  EXPECT_EQ(seen.logRow[0], u"Completed");
  EXPECT_FALSE(seen.logRow[1].empty()) << "started";
  EXPECT_FALSE(seen.logRow[2].empty()) << "ended";
  EXPECT_EQ(seen.logRow[3], u"2") << "the server's mailboxes";

  // Shown again, as a person goes back to them.
  const HSCOPEITEM mailboxes = m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes"});
  ASSERT_TRUE(m_host.Select(m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes", u"Mailbox policies"})));
  EXPECT_EQ(m_host.Columns(), (std::vector<std::u16string>{u"Policy", u"Status", u"Type", u"Actions", u"Changed by",
                                                           u"Changed", u"File server"}));
  std::vector<std::vector<std::u16string>> rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 7u);
  EXPECT_EQ(rows[0][0], u"Large attachments");
  EXPECT_EQ(rows[0][1], u"Enabled");
  EXPECT_EQ(rows[0][2], u"Processes messages");
  ASSERT_TRUE(m_host.Select(mailboxes));
  ASSERT_TRUE(m_host.Select(m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes", u"Assignments"})));
  EXPECT_EQ(m_host.Columns(),
            (std::vector<std::u16string>{u"Assignment", u"Schedule", u"Changed by", u"Changed", u"File server"}));
  rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 5u);
  EXPECT_EQ(rows[0][0], u"Mailboxes now");
  EXPECT_EQ(rows[0][1], u"Now");
}

// The same job with the move pointed at the single share, as an
// administrator chooses it in the move's window among the single-share
// servers of the Exchange server's routing group. The run now stores the
// large attachment once in the single share; the message, served over IMAP,
// carries its hyperlink, which the web folder follows to the attachment's
// exact bytes; the run's log says it completed the server's mailboxes.
TEST_F(ConsoleMainJobTest, RunNowMovesTheLargeAttachmentsIntoTheSingleShare) {
  SingleShareScope scope;
  PrepareSingleShareRun(scope);
  if (HasFatalFailure() || IsSkipped()) return;
  single_share_fixture::SingleShareSite& site = scope.site;

  const Mail mail = DeliverTheMail();
  Load();
  // The move's window offers the single share and its server by name.
  int offered = -1;
  const auto singleShare = [&offered](HWND dialog) {
    EXPECT_TRUE(automation::Click(automation::FindControl(dialog, CZWGVOKFileOptionsLocation::kSingleShareRadio)));
    HWND combo = automation::FindControl(dialog, CZWGVOKFileOptionsLocation::kSingleShareCombo);
    offered = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    EXPECT_TRUE(automation::SelectComboText(combo, u"MAIL01"));
    EXPECT_TRUE(automation::Click(Control(dialog, IDOK)));
  };
  CZPQJPolicyExchangeMailbox* policy = WritePolicyWithTheGuide(singleShare);
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(offered, 1) << "the routing group's one single-share server";
  CZAQJMapiAttachmentMove* move = MoveOf(*policy);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->GetOptionsLocation().GetLocationType().GetValue(), CZIBVOKFileOptionsLocation::kSingleShareServer);
  EXPECT_EQ(move->GetOptionsLocation().GetSingleShareAssociated().m_displayName.GetCString(), CString(u"MAIL01"));

  // The service runs, obeying the mover of this machine and knowing the
  // mailboxes' store.
  StartSingleShareService(site, *move);
  if (HasFatalFailure()) return;
  ASSERT_NE(AssignWithTheWizard(), nullptr);

  const RunNowSeen seen = RunNowFromTheConsole();
  ExpectEveryMailboxCompleted(seen);
  if (HasFatalFailure()) return;
  EXPECT_EQ(seen.logStatus, 1u) << "every mailbox completed";
  ASSERT_EQ(seen.logRow.size(), 4u);
  EXPECT_EQ(seen.logRow[0], u"Completed");
  EXPECT_EQ(seen.logRow[3], u"2") << "the server's mailboxes";

  ExpectMovedIntoTheSingleShare(site, mail);
}

// A run whose move cannot reach the folder the policy names moves nothing,
// and says so: the share is gone when the run comes. The message is the
// run's errors, shown when the run has ended.
TEST_F(ConsoleMainJobTest, ARunNowThatCannotMoveShowsWhy) {
  PrepareMail();
  if (HasFatalFailure()) return;
  const std::string large = platform_test::PseudoRandomBytes(120 * 1024, 12345);
  const std::string largeName = Deliver(u"user001", Message("Quarterly", "report.xlsx", large));
  const std::string before = Stored(u"user001", largeName);
  Load();
  ASSERT_NE(WritePolicyWithTheGuide(), nullptr);
  ASSERT_NE(AssignWithTheWizard(), nullptr);
  ASSERT_EQ(NetShareDel(nullptr, u"Moved", 0), NERR_Success);

  const RunNowSeen seen = RunNowFromTheConsole();
  ASSERT_TRUE(seen.ended);
  // The page says why, once the run has ended; the log says each mailbox
  // failed.
  ASSERT_EQ(m_unexpected.size(), 1u) << Joined(m_unexpected);
  EXPECT_NE(m_unexpected[0].find("The network name cannot be found"), std::string::npos) << m_unexpected[0];
  EXPECT_NE(seen.codes.find("67 "), std::string::npos) << seen.codes;
  EXPECT_EQ(seen.statuses, std::vector<DWORD>(2, CZPVOKAssignment::kObjectFailed));
  // Not all completed while the run-now interval lasts: the log says so.
  EXPECT_EQ(seen.logStatus, 2u);
  ASSERT_FALSE(seen.logRow.empty());
  EXPECT_EQ(seen.logRow[0], u"Not all completed");
  EXPECT_EQ(Stored(u"user001", largeName), before) << "the attachment stays";
}

}  // namespace console_main_job
}  // namespace windows_tests
