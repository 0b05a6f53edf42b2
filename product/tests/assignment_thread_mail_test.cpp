// A processor thread over a real archive file: the scheduler's thread
// begins the file in the assignment it carries (which
// logs on with the assignment's policy), walks the whole folder tree depth
// first and hands every message to the policy, then ends the file; the
// assignment's record says where the file stood and holds the rule's counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/mapi/store/store_backend.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/rule_message.h"
#include "product/tests/product_mail_fixture.h"
#include "system/files/pst_files.h"

namespace assignment_thread_mail_tests {

using product_test::Codes;
using product_test::MailMessage;

constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";

class AssignmentThreadMailTest : public product_test::ProductMailFixture {
 protected:
  void SetUp() override {
    ProductMailFixture::SetUp();
    m_app.SetText(25000295, u"C:\\Settings\\Policies PST");
    m_app.SetText(15001389, u"Mail archive");
    std::filesystem::create_directories(Linux("Archives"));
  }

  // A stored policy with one rule that examines every message.
  void StorePolicy(DWORD configId) {
    CZPQJPolicyPST policy;
    policy.SetConfigID(configId);
    const CVOKString name(CString(u"Count"));
    ASSERT_TRUE(policy.SetDataItemValue(u"DisplayName", &name));
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                  policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    ASSERT_NE(rule, nullptr);
    rule->SetConfigID(4);
    ASSERT_TRUE(policy.SaveConfig(FALSE)) << Codes(policy);
  }

  // An archive with Inbox, Inbox\Projects and Inbox\Projects\Old, one
  // message in each and two in the Inbox.
  void MakeArchive() {
    std::unique_ptr<platform::StoreBackend> store;
    ASSERT_EQ(platform::OpenArchiveStore(Linux("Archives/Mail.pst"), true, &store), S_OK);
    platform::FolderId inbox = 0, projects = 0, old = 0;
    ASSERT_EQ(store->CreateFolder(store->TopFolder(), u"Inbox", &inbox), S_OK);
    ASSERT_EQ(store->CreateFolder(inbox, u"Projects", &projects), S_OK);
    ASSERT_EQ(store->CreateFolder(projects, u"Old", &old), S_OK);
    int n = 0;
    for (platform::FolderId folder : {inbox, inbox, projects, old}) {
      std::string name;
      ASSERT_EQ(
          store->WriteMessage(folder, MailMessage("Message " + std::to_string(++n), kDate, "", ""), "S", {}, &name),
          S_OK);
    }
  }

  // Runs the thread's work on the test's thread, which the fixture
  // registered as a worker; the run's step after it follows as on a thread
  // of its own.
  static bool RunToEnd(CZPVOKAssignmentsProcessorThread& thread, CVOKInfoBlock* object) {
    thread.Run(object, FALSE);
    return true;
  }
};

TEST_F(AssignmentThreadMailTest, TheThreadWalksTheWholeArchiveWithTheAssignmentsPolicy) {
  StorePolicy(21);
  MakeArchive();

  CZPQJAssignmentsProcessorThreadPST thread;
  thread.SetParentLink(&m_server);
  auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentPSTFiles, thread.GetThreadAssignments().CreateSubBlock(
                                                             RUNTIME_CLASS(CZPQJAssignmentPSTFiles), 0, CString(), -1));
  ASSERT_NE(copy, nullptr);
  copy->SetWriteIntervalLogs(FALSE);
  auto* runner = DYNAMIC_DOWNCAST(CZPQJPSTWithPolicies, copy->FindSubBlock(CString(u"PoliciesMessages")));
  ASSERT_NE(runner, nullptr) << "the assignment runs its policies through the runner of its kind";
  CZPQJPolicyPST selected;
  selected.SetConfigID(21);
  ASSERT_NE(runner->GetPoliciesSelected().AddAssociated(&selected), nullptr);
  CZIBQJAssociatedIntervalLogProcessing record;
  copy->SetCurrentRecord(&record);

  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Mail.pst"));
  CVOKInfoBlock* object = thread.SetThreadObjectCopy(&file);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(RunToEnd(thread, object)) << Codes(thread);
  EXPECT_EQ(thread.GetErrorCount(), 0) << Codes(thread);
  EXPECT_EQ(record.m_status.GetValue(), CZPVOKAssignment::kObjectCompleted);
  EXPECT_EQ(record.m_policyProcessing.m_policyID.GetValue(), 21u);
  ASSERT_EQ(record.m_policyProcessing.m_rulesProcessing.GetCount(), 1);
  auto* rule =
      static_cast<CZIBQJRuleMessageAssociatedProcessing*>(record.m_policyProcessing.m_rulesProcessing.GetObjectAt(0));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->m_messagesExaminedTotal.GetValue(), 4u) << "every folder of the tree, depth first";
  copy->SetCurrentRecord(nullptr);
}

TEST_F(AssignmentThreadMailTest, AnObjectTheAssignmentCannotBeginIsRecordedFailedAndNotWalked) {
  StorePolicy(21);
  StorePolicy(22);
  MakeArchive();
  CZPQJAssignmentsProcessorThreadPST thread;
  thread.SetParentLink(&m_server);
  auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentPSTFiles, thread.GetThreadAssignments().CreateSubBlock(
                                                             RUNTIME_CLASS(CZPQJAssignmentPSTFiles), 0, CString(), -1));
  ASSERT_NE(copy, nullptr);
  copy->SetWriteIntervalLogs(FALSE);
  auto* runner = DYNAMIC_DOWNCAST(CZPQJPSTWithPolicies, copy->FindSubBlock(CString(u"PoliciesMessages")));
  ASSERT_NE(runner, nullptr);
  // An object is processed with one policy: two refuse it at its start.
  for (const DWORD id : {21u, 22u}) {
    CZPQJPolicyPST selected;
    selected.SetConfigID(id);
    ASSERT_NE(runner->GetPoliciesSelected().AddAssociated(&selected), nullptr);
  }
  CZIBQJAssociatedIntervalLogProcessing record;
  copy->SetCurrentRecord(&record);

  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Mail.pst"));
  CVOKInfoBlock* object = thread.SetThreadObjectCopy(&file);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(RunToEnd(thread, object));
  EXPECT_TRUE(thread.HasErrorCode(16000115)) << Codes(thread);
  EXPECT_EQ(record.m_status.GetValue(), CZPVOKAssignment::kObjectFailed);
  EXPECT_EQ(record.m_policyProcessing.m_rulesProcessing.GetCount(), 0) << "no message was walked";
  copy->SetCurrentRecord(nullptr);
}

TEST_F(AssignmentThreadMailTest, AStopRequestedBeforeTheWalkLeavesEveryMessageAndIsRecordedAsStopped) {
  StorePolicy(21);
  MakeArchive();
  CZPQJAssignmentsProcessorThreadPST thread;
  thread.SetParentLink(&m_server);
  auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentPSTFiles, thread.GetThreadAssignments().CreateSubBlock(
                                                             RUNTIME_CLASS(CZPQJAssignmentPSTFiles), 0, CString(), -1));
  ASSERT_NE(copy, nullptr);
  copy->SetWriteIntervalLogs(FALSE);
  auto* runner = DYNAMIC_DOWNCAST(CZPQJPSTWithPolicies, copy->FindSubBlock(CString(u"PoliciesMessages")));
  ASSERT_NE(runner, nullptr);
  CZPQJPolicyPST selected;
  selected.SetConfigID(21);
  ASSERT_NE(runner->GetPoliciesSelected().AddAssociated(&selected), nullptr);
  CZIBQJAssociatedIntervalLogProcessing record;
  copy->SetCurrentRecord(&record);
  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Mail.pst"));
  CVOKInfoBlock* object = thread.SetThreadObjectCopy(&file);
  ASSERT_NE(object, nullptr);

  m_thread.SetStop(TRUE);
  ASSERT_TRUE(RunToEnd(thread, object));
  m_thread.SetStop(FALSE);
  EXPECT_EQ(record.m_status.GetValue(), CZPVOKAssignment::kObjectStopped);
  for (INT i = 0; i < record.m_policyProcessing.m_rulesProcessing.GetCount(); ++i) {
    auto* rule =
        static_cast<CZIBQJRuleMessageAssociatedProcessing*>(record.m_policyProcessing.m_rulesProcessing.GetObjectAt(i));
    EXPECT_EQ(rule->m_messagesExaminedTotal.GetValue(), 0u) << "no message passed the stop";
  }
  copy->SetCurrentRecord(nullptr);
}

}  // namespace assignment_thread_mail_tests
