// Objects processed with policies: an archive (PST) file of real mail
// walked folder by folder with the policy an assignment selected, read
// from its stored configuration. The large attachments of every folder go
// to files and leave notices, the assignment's record of the object names
// the policy and holds the rule's counts, and an object whose assignment
// selects two policies is refused at its start.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/condition_types.h"
#include "mapi/folders/mapi_folder.h"
#include "platform/mapi/store/store_backend.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_mail_fixture.h"
#include "system/files/pst_files.h"

namespace objects_with_policies_tests {

using product_test::BinaryBytes;
using product_test::Codes;
using product_test::MailMessage;
using product_test::ReadFile;

constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";

// Each test stores a policy, builds the archive through the platform store, lets the product
// process the file, and then reads messages back through the platform store. The two sides name
// one file differently: "Archives/Mail.pst" for the store and "C:\Archives\Mail.pst" for the
// product, so the two paths must change together.
class ObjectsWithPoliciesTest : public product_test::ProductMailFixture {
 protected:
  void SetUp() override {
    ProductMailFixture::SetUp();
    UseArchiveFiles();
  }

  // A stored PST policy whose one rule moves attachments of more than 50 KB
  // into the saved folder.
  void StorePolicy(DWORD configId) { StoreArchivePolicy(configId, u"Large attachments", 50); }

  // The folder and the name given by the store on writing together address a message, so
  // ReadStored can find it again after a run.
  struct Stored {
    platform::FolderId folder;
    std::string name;
  };

  // An archive with Inbox and Inbox\Projects holding the messages.
  std::vector<Stored> MakeArchive(const std::vector<std::pair<bool, std::string>>& messages) {
    std::vector<Stored> out;
    // The store is local and is released on return, so the builder no longer holds the archive
    // when a run opens it.
    std::unique_ptr<platform::StoreBackend> store;
    EXPECT_EQ(platform::OpenArchiveStore(Linux("Archives/Mail.pst"), true, &store), S_OK);
    // EXPECT_EQ does not leave the function, so a failed open has to return here before the
    // pointer is used. The caller then gets an empty list, which the tests that read messages back
    // catch by asserting a size of 3.
    if (store == nullptr) return out;
    platform::FolderId inbox = 0, projects = 0;
    EXPECT_EQ(store->CreateFolder(store->TopFolder(), u"Inbox", &inbox), S_OK);
    EXPECT_EQ(store->CreateFolder(inbox, u"Projects", &projects), S_OK);
    for (const auto& [inProjects, mime] : messages) {
      Stored stored{inProjects ? projects : inbox, {}};
      EXPECT_EQ(store->WriteMessage(stored.folder, mime, "S", {}, &stored.name), S_OK);
      // Added only after WriteMessage has filled in the name, because the vector takes a copy.
      out.push_back(stored);
    }
    return out;
  }

  // Runs the policy of the id over the archive file in an assignment with
  // an interval log, as a run or, when asked, an analysis; the object's
  // record in *record.
  void RunOverArchive(DWORD policyId, BOOL analysis, CZIBQJAssociatedIntervalLogProcessing& record) {
    // The ASSERT macros below return from this helper only, not from the test that calls it.
    // Callers wrap the call in ASSERT_NO_FATAL_FAILURE so that they do not go on to check a record
    // that was never filled.
    CZPVOKAssignment assignment;
    assignment.SetParentLink(&m_server);
    ASSERT_NE(assignment.CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(), -1), nullptr);
    auto* process = static_cast<CZPQJPSTWithPolicies*>(
        assignment.CreateSubBlock(RUNTIME_CLASS(CZPQJPSTWithPolicies), 0, CString(), -1));
    ASSERT_NE(process, nullptr);
    EXPECT_FALSE(process->IsAnalysis()) << "a run changes mail unless it is asked to analyse";
    process->SetAnalysis(analysis);
    ASSERT_TRUE(product_test::SelectPolicies<CZPQJPolicyPST>(*process, {policyId}));
    // The assignment is given the address of the caller's record, and the run's results are read
    // from there afterwards.
    assignment.SetCurrentRecord(&record);
    CZIBVOKPSTFile file;
    file.SetParentLink(&m_server);
    file.SetFullPath(CString(u"C:\\Archives\\Mail.pst"));
    // The result is kept and asserted only after the record is detached, so a failed run takes the
    // same way out as a good one.
    const BOOL ran = process->Run(&file, FALSE);
    assignment.SetCurrentRecord(nullptr);
    ASSERT_TRUE(ran) << Codes(*process);
    // Errors met on the folder messages are checked apart from the result of Run.
    EXPECT_EQ(process->GetFolderMessages().GetErrorCount(), 0) << Codes(process->GetFolderMessages());
  }

  // Opens the archive anew on each call, so the bytes come from the file and not from an object
  // the run used. A failed open or read gives an empty string, but the expectation here has then
  // already failed the test.
  std::string ReadStored(const Stored& stored) {
    std::unique_ptr<platform::StoreBackend> store;
    EXPECT_EQ(platform::OpenArchiveStore(Linux("Archives/Mail.pst"), false, &store), S_OK);
    std::string bytes;
    if (store != nullptr) {
      EXPECT_EQ(store->ReadMessage(stored.folder, stored.name, &bytes), S_OK);
    }
    return bytes;
  }
};

TEST_F(ObjectsWithPoliciesTest, AnArchiveFileIsWalkedWithItsPolicyFolderByFolder) {
  StorePolicy(21);
  // 80 KB and 90 KB lie above the policy's limit of 50 KB, while the 1000 bytes of note.txt lie
  // below it.
  const std::string first = BinaryBytes(80 * 1024);
  const std::string second = BinaryBytes(90 * 1024, 3);
  const std::vector<Stored> stored = MakeArchive({
      {false, MailMessage("Quarterly", kDate, "q1.xlsx", first)},
      {false, MailMessage("Small", kDate, "note.txt", BinaryBytes(1000, 5))},
      {true, MailMessage("Plans", kDate, "plans.pdf", second)},
  });
  ASSERT_EQ(stored.size(), 3u);
  const std::string smallBefore = ReadStored(stored[1]);

  CZIBQJAssociatedIntervalLogProcessing record;
  ASSERT_NO_FATAL_FAILURE(RunOverArchive(21, FALSE, record));

  // Every folder's large attachments went to files and left their notices.
  EXPECT_TRUE(ReadFile(SavedFolder() + "/q1.xlsx") == first);
  // Compared inside EXPECT_TRUE so that a mismatch does not print tens of kilobytes of binary
  // data, as EXPECT_EQ would.
  EXPECT_TRUE(ReadFile(SavedFolder() + "/plans.pdf") == second);
  EXPECT_FALSE(std::filesystem::exists(SavedFolder() + "/note.txt"));
  // Looks for the quoted filename parameter only, so a notice may still mention the saved file in
  // its text.
  EXPECT_EQ(ReadStored(stored[0]).find("filename=\"q1.xlsx\""), std::string::npos);
  EXPECT_EQ(ReadStored(stored[2]).find("filename=\"plans.pdf\""), std::string::npos);
  EXPECT_TRUE(ReadStored(stored[1]) == smallBefore);

  // The record of the object names the policy and holds the rule's counts.
  EXPECT_EQ(record.m_policyProcessing.m_policyID.GetValue(), 21u);
  EXPECT_EQ(record.m_policyProcessing.m_policyName.GetCString(), CString(u"Large attachments"));
  // Must hold before the record at index 0 is taken.
  ASSERT_EQ(record.m_policyProcessing.m_rulesProcessing.GetCount(), 1);
  auto* rule =
      static_cast<CZIBQJRuleMessageAssociatedProcessing*>(record.m_policyProcessing.m_rulesProcessing.GetObjectAt(0));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->m_ruleID.GetValue(), 4u);
  EXPECT_EQ(rule->m_objectName.GetCString(), CString(u"Mail archive"));
  EXPECT_TRUE(rule->m_ruleEnabled.GetValue());
  EXPECT_EQ(rule->m_messagesExaminedTotal.GetValue(), 3u);
  // Of the three messages examined, "Quarterly" and "Plans" pass; "Small" fails on the size of its
  // attachment.
  EXPECT_EQ(rule->m_messagesPassedTotal.GetValue(), 2u);
  EXPECT_EQ(rule->m_messagesProcessedTotal.GetValue(), 2u);
  EXPECT_EQ(rule->m_attachmentsProcessedTotal.GetValue(), 2u);
}

// Uses the same policy and the same three messages as the test above, so the counts expected in
// both have to be changed together.
TEST_F(ObjectsWithPoliciesTest, AnAnalysisCountsWhatTheRunWouldDoAndChangesNothing) {
  StorePolicy(21);
  const std::vector<Stored> stored = MakeArchive({
      {false, MailMessage("Quarterly", kDate, "q1.xlsx", BinaryBytes(80 * 1024))},
      {false, MailMessage("Small", kDate, "note.txt", BinaryBytes(1000, 5))},
      {true, MailMessage("Plans", kDate, "plans.pdf", BinaryBytes(90 * 1024, 3))},
  });
  ASSERT_EQ(stored.size(), 3u);
  // Holds the bytes from before the analysis in the order of stored, so one index serves both in
  // the comparison.
  std::vector<std::string> before;
  for (const Stored& one : stored) before.push_back(ReadStored(one));

  CZIBQJAssociatedIntervalLogProcessing record;
  ASSERT_NO_FATAL_FAILURE(RunOverArchive(21, TRUE, record));

  for (size_t i = 0; i < stored.size(); ++i) EXPECT_TRUE(ReadStored(stored[i]) == before[i]) << "message " << i;
  // is_empty throws for a path that does not exist, so the folder itself has to be there even
  // though nothing is saved.
  EXPECT_TRUE(std::filesystem::is_empty(SavedFolder())) << "nothing was saved";
  ASSERT_EQ(record.m_policyProcessing.m_rulesProcessing.GetCount(), 1);
  auto* rule =
      static_cast<CZIBQJRuleMessageAssociatedProcessing*>(record.m_policyProcessing.m_rulesProcessing.GetObjectAt(0));
  ASSERT_NE(rule, nullptr);
  // The counts of the real run of the same policy over the same messages.
  EXPECT_EQ(rule->m_messagesExaminedTotal.GetValue(), 3u);
  EXPECT_EQ(rule->m_messagesPassedTotal.GetValue(), 2u);
  EXPECT_EQ(rule->m_messagesProcessedTotal.GetValue(), 2u);
  // Each of the three messages carries one attachment, yet only those of the two passing messages
  // are counted.
  EXPECT_EQ(rule->m_attachmentsExaminedTotal.GetValue(), 2u) << "the small one kept its message out";
  EXPECT_EQ(rule->m_attachmentsPassedTotal.GetValue(), 2u);
  EXPECT_EQ(rule->m_attachmentsProcessedTotal.GetValue(), 2u);
  // Everything that passed counts as processed at its full size, although the analysis moved
  // nothing.
  EXPECT_EQ(rule->m_attachmentsProcessedSize.GetValue(), rule->m_attachmentsPassedSize.GetValue());
  EXPECT_EQ(rule->m_messagesProcesedSize.GetValue(), rule->m_messagesPassedSize.GetValue());
}

TEST_F(ObjectsWithPoliciesTest, AnObjectWithTwoPoliciesIsRefusedAtItsStart) {
  StorePolicy(21);
  StorePolicy(22);
  // The attachment is over the limit and would be saved by either policy, so its absence from the
  // saved folder shows that the refusal came before any processing.
  MakeArchive({{false, MailMessage("Quarterly", kDate, "q1.xlsx", BinaryBytes(80 * 1024))}});
  CZPVOKAssignment assignment;
  auto* process = static_cast<CZPQJPSTWithPolicies*>(
      assignment.CreateSubBlock(RUNTIME_CLASS(CZPQJPSTWithPolicies), 0, CString(), -1));
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(product_test::SelectPolicies<CZPQJPolicyPST>(*process, {21, 22}));
  CZIBQJAssociatedIntervalLogProcessing record;
  assignment.SetCurrentRecord(&record);
  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Mail.pst"));
  // Calls the step for a single object directly, where the helper above goes through Run.
  EXPECT_FALSE(process->RunForObject(&file));
  EXPECT_TRUE(process->HasErrorCode(16000115)) << Codes(*process);
  EXPECT_FALSE(std::filesystem::exists(SavedFolder() + "/q1.xlsx"));
  // Locals are destroyed in reverse order, so record goes before assignment; detaching it keeps
  // the assignment from holding a dangling pointer.
  assignment.SetCurrentRecord(nullptr);
}

TEST_F(ObjectsWithPoliciesTest, TheFolderConditionTakesFoldersOnly) {
  CZCQJMapiFolderShouldBeProcessed condition;
  EXPECT_EQ(condition.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKMapiFolder));
  // Starts as TRUE so that the last check proves Evaluate itself wrote FALSE when it failed on the
  // null object.
  BOOL answer = TRUE;
  EXPECT_FALSE(condition.Evaluate(nullptr, answer));
  EXPECT_FALSE(answer);
}

}  // namespace objects_with_policies_tests
