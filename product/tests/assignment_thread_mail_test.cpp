// A processor thread over a real archive file: the scheduler's thread
// begins the file in the assignment it carries (which
// logs on with the assignment's policy), walks the whole folder tree depth
// first and hands every message to the policy, then ends the file; the
// assignment's record says where the file stood and holds the rule's counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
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
    UseArchiveFiles();
  }

  // A stored policy with one rule that examines every message.
  void StorePolicy(DWORD configId) { StoreArchivePolicy(configId, u"Count"); }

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

  // A scheduler's thread of archive files carrying a copy of an assignment
  // (without interval logs) whose runner selects the policies, the copy's
  // record current, and the archive as the thread's object.
  struct ArchiveThread {
    CZPQJAssignmentsProcessorThreadPST thread;
    CZPQJAssignmentPSTFiles* copy = nullptr;
    CZIBQJAssociatedIntervalLogProcessing record;
    CZIBVOKPSTFile file;
    CVOKInfoBlock* object = nullptr;
    ~ArchiveThread() {
      if (copy != nullptr) copy->SetCurrentRecord(nullptr);
    }
  };
  void Prepare(ArchiveThread& run, std::initializer_list<DWORD> policies) {
    run.thread.SetParentLink(&m_server);
    run.copy = DYNAMIC_DOWNCAST(CZPQJAssignmentPSTFiles, run.thread.GetThreadAssignments().CreateSubBlock(
                                                             RUNTIME_CLASS(CZPQJAssignmentPSTFiles), 0, CString(), -1));
    ASSERT_NE(run.copy, nullptr);
    run.copy->SetWriteIntervalLogs(FALSE);
    auto* runner = DYNAMIC_DOWNCAST(CZPQJPSTWithPolicies, run.copy->FindSubBlock(CString(u"PoliciesMessages")));
    ASSERT_NE(runner, nullptr) << "the assignment runs its policies through the runner of its kind";
    ASSERT_TRUE(product_test::SelectPolicies<CZPQJPolicyPST>(*runner, policies));
    run.copy->SetCurrentRecord(&run.record);
    run.file.SetFullPath(CString(u"C:\\Archives\\Mail.pst"));
    run.object = run.thread.SetThreadObjectCopy(&run.file);
    ASSERT_NE(run.object, nullptr);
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

  ArchiveThread run;
  ASSERT_NO_FATAL_FAILURE(Prepare(run, {21}));
  ASSERT_TRUE(RunToEnd(run.thread, run.object)) << Codes(run.thread);
  EXPECT_EQ(run.thread.GetErrorCount(), 0) << Codes(run.thread);
  CZIBQJAssociatedIntervalLogProcessing& record = run.record;
  EXPECT_EQ(record.m_status.GetValue(), CZPVOKAssignment::kObjectCompleted);
  EXPECT_EQ(record.m_policyProcessing.m_policyID.GetValue(), 21u);
  ASSERT_EQ(record.m_policyProcessing.m_rulesProcessing.GetCount(), 1);
  auto* rule =
      static_cast<CZIBQJRuleMessageAssociatedProcessing*>(record.m_policyProcessing.m_rulesProcessing.GetObjectAt(0));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->m_messagesExaminedTotal.GetValue(), 4u) << "every folder of the tree, depth first";
}

TEST_F(AssignmentThreadMailTest, AnObjectTheAssignmentCannotBeginIsRecordedFailedAndNotWalked) {
  StorePolicy(21);
  StorePolicy(22);
  MakeArchive();
  // An object is processed with one policy: two refuse it at its start.
  ArchiveThread run;
  ASSERT_NO_FATAL_FAILURE(Prepare(run, {21, 22}));
  ASSERT_TRUE(RunToEnd(run.thread, run.object));
  EXPECT_TRUE(run.thread.HasErrorCode(16000115)) << Codes(run.thread);
  EXPECT_EQ(run.record.m_status.GetValue(), CZPVOKAssignment::kObjectFailed);
  EXPECT_EQ(run.record.m_policyProcessing.m_rulesProcessing.GetCount(), 0) << "no message was walked";
}

TEST_F(AssignmentThreadMailTest, AStopRequestedBeforeTheWalkLeavesEveryMessageAndIsRecordedAsStopped) {
  StorePolicy(21);
  MakeArchive();
  ArchiveThread run;
  ASSERT_NO_FATAL_FAILURE(Prepare(run, {21}));

  m_thread.SetStop(TRUE);
  ASSERT_TRUE(RunToEnd(run.thread, run.object));
  m_thread.SetStop(FALSE);
  CZIBQJAssociatedIntervalLogProcessing& record = run.record;
  EXPECT_EQ(record.m_status.GetValue(), CZPVOKAssignment::kObjectStopped);
  for (INT i = 0; i < record.m_policyProcessing.m_rulesProcessing.GetCount(); ++i) {
    auto* rule =
        static_cast<CZIBQJRuleMessageAssociatedProcessing*>(record.m_policyProcessing.m_rulesProcessing.GetObjectAt(i));
    EXPECT_EQ(rule->m_messagesExaminedTotal.GetValue(), 0u) << "no message passed the stop";
  }
}

}  // namespace assignment_thread_mail_tests
