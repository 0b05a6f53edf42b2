// The analyser: its three assignments with the analysis objects, the rule it
// puts into its policy, and a run over a real archive file that reports what
// the archive holds and changes none of its messages, even when its policy
// holds a rule with actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapi/options/mapi_options.h"
#include "engine/file_conditions.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/placeholders.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "product/analyser/analyser.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_mail_fixture.h"
#include "system/files/pst_files.h"
#include "system/resources/resources.h"
#include "testsupport/build_paths.h"

namespace analyser_tests {

using product_test::BinaryBytes;
using product_test::Codes;
using product_test::MailMessage;

// Runs the analyser against an archive file that the fixture writes through the store backend,
// then reads the messages back and compares their bytes. The results of a run are taken from the
// assignment's associated objects, down to the record of the one rule, by FirstRuleRecord. The
// tests that run over an archive call MakeArchive first, then PlaceUnderServer, then Run, and at
// their end remove the list of open archives from the server. The other tests check the analyser's
// parts, its rule and its texts without an archive.
constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";

// Holds what the tests share: the reports folder the resolver answers with and the id of the
// Inbox, which MakeArchive sets and ReadStored uses.
class AnalyserTest : public product_test::ProductMailFixture {
 protected:
  void SetUp() override {
    ProductMailFixture::SetUp();
    // The archive test expects this text as the object name in the record of the analysed archive.
    m_app.SetText(15001389, u"Mail archive");
    std::filesystem::create_directories(Linux("Archives"));
    // The service's reports folder; an empty one when the test asks.
    m_app.SetResolver([this](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      // The lambda reads m_reports at each call, so a test can change the folder midway. Other
      // paths are put back between "<%" and "%>" and expanded in the general way.
      if (path == CString(u"Application.FolderPathReports")) {
        out = CVOKString(CString(m_reports.c_str()));
        return TRUE;
      }
      // These errors are dropped; the caller learns of a failed expansion from the return value
      // alone.
      CVOKErrors errors;
      return VOKExpandPlaceholders(CVOKString(CString(u"<%") + path + CString(u"%>")), context, out, FALSE, errors,
                                   VOKPlaceholderResources{});
    });
  }

  // An archive whose Inbox holds the messages; their unique names.
  std::vector<std::string> MakeArchive(const std::vector<std::string>& messages) {
    // EXPECT is used because ASSERT cannot leave a function that returns a value, so the null test
    // has to stop the work itself. The store is closed on return, before the analyser opens the
    // same file.
    std::vector<std::string> names;
    std::unique_ptr<platform::StoreBackend> store;
    EXPECT_EQ(platform::OpenArchiveStore(Linux("Archives/Mail.pst"), true, &store), S_OK);
    if (store == nullptr) return names;
    EXPECT_EQ(store->CreateFolder(store->TopFolder(), u"Inbox", &m_inbox), S_OK);
    for (const std::string& mime : messages) {
      std::string name;
      EXPECT_EQ(store->WriteMessage(m_inbox, mime, "S", {}, &name), S_OK);
      names.push_back(name);
    }
    return names;
  }

  // Opens the archive anew on each call, so the bytes come from the file and not from a store
  // object still in memory. Needs the folder id from MakeArchive; on failure the test is marked
  // failed and the result is empty.
  std::string ReadStored(const std::string& name) {
    std::unique_ptr<platform::StoreBackend> store;
    EXPECT_EQ(platform::OpenArchiveStore(Linux("Archives/Mail.pst"), false, &store), S_OK);
    std::string bytes;
    if (store != nullptr) {
      EXPECT_EQ(store->ReadMessage(m_inbox, name, &bytes), S_OK);
    }
    return bytes;
  }

  // The analyser below a server whose open archives list the archive.
  void PlaceUnderServer(CZPQJAnalyzer& analyser) {
    // A failed ASSERT leaves just this helper, not the test that called it. The path set below is
    // the Windows form of the file MakeArchive writes, and the two must stay the same.
    CVOKInfoBlock* files =
        m_server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFilesActive), 0, CString(u"PSTFilesActive"), -1);
    ASSERT_NE(files, nullptr);
    auto* file = DYNAMIC_DOWNCAST(CZIBVOKPSTFileActive,
                                  files->CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFileActive), 0, CString(), -1));
    ASSERT_NE(file, nullptr);
    file->SetFullPath(CString(u"C:\\Archives\\Mail.pst"));
    file->SetConfigID(701);
    // The link does not make the server an owner: the analyser is a local of the test and goes
    // before m_server, a member of the fixture.
    analyser.SetParentLink(&m_server);
  }

  std::u16string m_reports = u"C:\\Reports";
  platform::FolderId m_inbox = 0;
};

// Goes from the one analysed object to its interval log record and on to the one rule in it. Any
// other count of objects or rules gives null, so a test that gets a record has also shown that
// there was exactly one of each. The last cast is unchecked and relies on the list holding message
// rule records.
CZIBQJRuleMessageAssociatedProcessing* FirstRuleRecord(CVOKInfoBlocksAssociated& list) {
  if (list.GetCount() != 1) return nullptr;
  auto* record = DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing, list.GetAt(0)->GetProcessing());
  if (record == nullptr || record->m_policyProcessing.m_rulesProcessing.GetCount() != 1) return nullptr;
  return static_cast<CZIBQJRuleMessageAssociatedProcessing*>(
      record->m_policyProcessing.m_rulesProcessing.GetObjectAt(0));
}

TEST_F(AnalyserTest, TheAnalyserHoldsOneAssignmentPerKindThatAnalysesWithItsOwnPolicy) {
  CZPQJAnalyzer analyser;
  EXPECT_EQ(analyser.GetObjectType(), CZPQJAnalyzer::kObjectMailboxes);
  EXPECT_EQ(analyser.GetConfigID(), 1u);
  // The wizard finds the parts by the persisted names of their classes.
  for (const char16_t* lookup :
       {u"AnalyzerAssignmentPSTFile", u"ExchangeServer", u"ExchangeServer.AnalyzerAssignmentExchangeMailbox",
        u"ExchangeServer.AnalyzerAssignmentExchangePublicFolder"}) {
    EXPECT_NE(VOKFindByLookup(&analyser, CVOKLookup(CString(lookup)), FALSE), nullptr) << CString(lookup).ToUtf8();
  }
  // Pairs each assignment with its own policies and the log class expected for it, so that one
  // loop checks all three kinds.
  const struct {
    CZPVOKAssignment* assignment;
    CZPQJObjectWithPolicies* policies;
    const CRuntimeClass* log;
  } kinds[] = {
      {&analyser.GetPSTAssignment(), &analyser.GetPSTAssignment().GetPoliciesMessages(),
       RUNTIME_CLASS(CZIBQJAssignmentIntervalLogPSTFilesBasic)},
      {&analyser.GetMailboxAssignment(), &analyser.GetMailboxAssignment().GetPoliciesMessages(),
       RUNTIME_CLASS(CZIBQJAssignmentIntervalLogExchangeMailboxes)},
      {&analyser.GetPublicFolderAssignment(), &analyser.GetPublicFolderAssignment().GetPoliciesMessages(),
       RUNTIME_CLASS(CZIBQJAssignmentIntervalLogExchangePublicFolders)},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.assignment->GetRuntimeClass()->m_lpszClassName);
    EXPECT_FALSE(kind.assignment->GetWriteIntervalLogs());
    // Compares addresses: the block found by name has to be the very object the getter returns,
    // not another of the same class.
    EXPECT_EQ(kind.assignment->FindSubBlock(CString(u"PoliciesMessages")), kind.policies);
    EXPECT_TRUE(kind.policies->IsAnalysis());
    // ASSERT, because the next lines go through this pointer.
    ASSERT_NE(kind.assignment->GetIntervalLog(), nullptr);
    EXPECT_EQ(kind.assignment->GetIntervalLog()->GetRuntimeClass(), kind.log);
    EXPECT_TRUE(kind.assignment->GetIntervalLog()->GetReportFile().GetFullPath().GetCString().IsEmpty());
  }
  // Any archive file may be chosen, not only the open ones.
  CZPQJAnalyzerAssignmentPSTFile& pst = analyser.GetPSTAssignment();
  EXPECT_EQ(pst.FindSubBlockOfClass(RUNTIME_CLASS(CZCVOKPSTFileSpecificActive), FALSE, FALSE), nullptr);
  EXPECT_EQ(pst.FindSubBlockOfClass(RUNTIME_CLASS(CZEVOKPSTFileSpecificActive), FALSE, FALSE), nullptr);
  // User configured yet not enabled: the choice is left open to the user, and a new analyser has
  // no archive chosen.
  EXPECT_TRUE(pst.GetSpecific().IsUserConfigured());
  EXPECT_FALSE(pst.GetSpecific().IsEnabled());
  EXPECT_FALSE(pst.GetSpecificException().IsEnabled());
}

TEST_F(AnalyserTest, AnUnknownObjectTypeFailsBeforeAnythingRuns) {
  CZPQJAnalyzer analyser;
  // Any value that names no kind of object would do here.
  analyser.SetObjectType(3);
  EXPECT_FALSE(analyser.RunProcess(nullptr));
  EXPECT_TRUE(analyser.HasErrorCode(16000115)) << Codes(analyser);
  // An empty policy shows that the run stopped before the analysis rule was put in, not merely
  // that it ended with an error.
  EXPECT_EQ(analyser.GetMailboxAssignment().GetPoliciesMessages().GetPolicy().GetRules().GetSubBlockCountDirect(), 0);
}

TEST_F(AnalyserTest, TheAnalysisRuleIsMadeOnceAndOnlyWithAReportsFolder) {
  CZPQJPolicyPST policy;
  const mBOOL off(FALSE);
  // The policy starts switched off, so that finding it enabled further down proves
  // EnsureAnalysisRule did it.
  ASSERT_TRUE(policy.SetDataItemValue(u"Enabled", &off));

  // No reports folder: nothing is added, so the next object tries again.
  m_reports.clear();
  EXPECT_FALSE(CZPQJAnalyzer::EnsureAnalysisRule(&policy));
  // A rule left behind by the failed call would be taken for a finished one by the next call,
  // which would then never complete it.
  EXPECT_EQ(policy.GetRules().GetSubBlockCountDirect(), 0);

  m_reports = u"C:\\Reports";
  ASSERT_TRUE(CZPQJAnalyzer::EnsureAnalysisRule(&policy));
  EXPECT_TRUE(policy.IsEnabled());
  ASSERT_EQ(policy.GetRules().GetSubBlockCountDirect(), 1);
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, policy.GetRules().GetSubBlockAt(0));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->GetConfigID(), 1u);
  EXPECT_TRUE(rule->IsEnabled());
  // Nothing of the rule is switched on: it passes every message and acts on
  // none.
  for (const DWORD id : CZPQJRuleMessage::MemberClassIDs()) {
    // A member may be missing, in which case there is nothing to be switched on.
    if (CVOKInfoBlock* member = rule->GetMember(id)) {
      EXPECT_FALSE(member->IsEnabled()) << id;
    }
  }

  // A second object finds the rule and leaves it as it is.
  rule->SetConfigID(9);
  // The 9 set just before is a mark: a rule made again would carry ID 1, so finding 9 afterwards
  // proves that the old one was kept.
  ASSERT_TRUE(CZPQJAnalyzer::EnsureAnalysisRule(&policy));
  ASSERT_EQ(policy.GetRules().GetSubBlockCountDirect(), 1);
  EXPECT_EQ(rule->GetConfigID(), 9u);
  // A missing policy is answered with FALSE and must not crash.
  EXPECT_FALSE(CZPQJAnalyzer::EnsureAnalysisRule(nullptr));
}

TEST_F(AnalyserTest, AnArchiveIsAnalysedAndNoneOfItsMessagesChanges) {
  // One message with an 80 KB attachment, one with 1000 bytes and one with none. The rule below is
  // meant for the first alone, which gives the totals checked at the end: 3 examined, 1 passed, 1
  // attachment.
  const std::vector<std::string> names = MakeArchive({
      MailMessage("Quarterly", kDate, "q1.xlsx", BinaryBytes(80 * 1024)),
      MailMessage("Small", kDate, "note.txt", BinaryBytes(1000, 5)),
      MailMessage("Plain", kDate, "", ""),
  });
  // Stops here when a message was not written, since the comparison after the run pairs names and
  // bytes by index.
  ASSERT_EQ(names.size(), 3u);
  // Taken before the run and through the same reader as afterwards, so that a difference can come
  // only from the run.
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(ReadStored(name));

  CZPQJAnalyzer analyser;
  PlaceUnderServer(analyser);
  analyser.SetObjectType(CZPQJAnalyzer::kObjectPSTFiles);
  // The policy already holds a rule that would move large attachments: the
  // analyser uses it as it is, and still changes nothing.
  CZPQJPolicyPST& policy = analyser.GetPSTAssignment().GetPoliciesMessages().GetPolicy();
  // Added before the run, so the analyser finds a policy that has a rule and adds none of its own.
  CZPQJRuleMessage* rule = product_test::AddMessageRule(policy, 4);
  ASSERT_NE(rule, nullptr);
  ASSERT_TRUE(product_test::MoveAttachments(rule, 50, SavedFolderWindows()));

  ASSERT_TRUE(analyser.Run(&analyser, FALSE)) << Codes(analyser) << "|" << Codes(analyser.GetPSTAssignment());

  // The comparison is made inside EXPECT_TRUE, so a failure reports the number of the message and
  // does not print its many bytes.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(ReadStored(names[i]) == before[i]) << "message " << i;
  // The rule's target folder shows the other half of a move: no attachment was written there
  // either.
  EXPECT_TRUE(std::filesystem::is_empty(SavedFolder()));
  CVOKInfoBlocksAssociated* objects = analyser.GetPSTAssignment().GetLogAssociatedObjects();
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->GetAt(0)->GetRuntimeClass(), RUNTIME_CLASS(CZIBQJPSTFileBasicAssociated));
  CZIBQJRuleMessageAssociatedProcessing* record = FirstRuleRecord(*objects);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_objectName.GetCString(), CString(u"Mail archive"));
  // The rule's conditions are really tested on all three messages. The processed totals are
  // counted although nothing was moved, for they tell what the rule would do.
  EXPECT_EQ(record->m_messagesExaminedTotal.GetValue(), 3u);
  EXPECT_EQ(record->m_messagesPassedTotal.GetValue(), 1u);
  EXPECT_EQ(record->m_messagesProcessedTotal.GetValue(), 1u) << "what a run would process";
  EXPECT_EQ(record->m_attachmentsProcessedTotal.GetValue(), 1u);
  // The end of the run gathered the object's record into the rule's totals.
  EXPECT_EQ(rule->GetProcessingDataTotals().m_objectsTotal.GetValue(), 1u);
  // One object was analysed, so the rule's list has one entry and its total is 1; a larger number
  // would mean that the record was gathered twice.
  EXPECT_EQ(rule->GetProcessingDataObjects().GetCount(), 1);
  // The archive was not made an open archive of the server.
  auto* files = DYNAMIC_DOWNCAST(CVOKInfoBlock, m_server.FindSubBlock(CString(u"PSTFilesActive")));
  ASSERT_NE(files, nullptr);
  // The one entry is the one PlaceUnderServer made; a second would mean that the run had
  // registered the archive again.
  EXPECT_EQ(files->GetSubBlockCountDirect(), 1);
  // Comes last, because files points to the block that is removed here.
  m_server.RemoveSubBlockByName(CString(u"PSTFilesActive"));
}

TEST_F(AnalyserTest, AnArchiveIsAnalysedWithTheAnalysisRuleWhenThePolicyHasNone) {
  // The names are not needed: this test looks at the totals and not at the stored bytes.
  MakeArchive({MailMessage("Quarterly", kDate, "q1.xlsx", BinaryBytes(8 * 1024)), MailMessage("Plain", kDate, "", "")});
  CZPQJAnalyzer analyser;
  PlaceUnderServer(analyser);
  analyser.SetObjectType(CZPQJAnalyzer::kObjectPSTFiles);
  ASSERT_TRUE(analyser.Run(&analyser, FALSE)) << Codes(analyser) << "|" << Codes(analyser.GetPSTAssignment());
  CZPQJPolicyPST& policy = analyser.GetPSTAssignment().GetPoliciesMessages().GetPolicy();
  // The policy was empty before Run, so this one rule was added by the run itself.
  ASSERT_EQ(policy.GetRules().GetSubBlockCountDirect(), 1);
  CVOKInfoBlocksAssociated* objects = analyser.GetPSTAssignment().GetLogAssociatedObjects();
  ASSERT_NE(objects, nullptr);
  CZIBQJRuleMessageAssociatedProcessing* record = FirstRuleRecord(*objects);
  ASSERT_NE(record, nullptr);
  // The ID that EnsureAnalysisRule gives its rule, which ties the record to that rule.
  EXPECT_EQ(record->m_ruleID.GetValue(), 1u);
  // A rule that tests nothing passes and would process every message.
  EXPECT_EQ(record->m_messagesExaminedTotal.GetValue(), 2u);
  EXPECT_EQ(record->m_messagesPassedTotal.GetValue(), 2u);
  EXPECT_EQ(record->m_messagesProcessedTotal.GetValue(), 2u);
  // With no condition and no action, what passed and what would be processed are the same
  // messages, so their sizes must agree too.
  EXPECT_EQ(record->m_messagesProcesedSize.GetValue(), record->m_messagesPassedSize.GetValue());
  // More than 8192 bytes, the size of the one attachment: the sum has to include attachments and
  // not just the message texts.
  EXPECT_GT(record->m_messagesPassedSize.GetValue(), 8u * 1024u);
  m_server.RemoveSubBlockByName(CString(u"PSTFilesActive"));
}

TEST_F(AnalyserTest, TheAnalysersTextsAndDescriptionFilesAreShipped) {
  CZIBVOKResources resources;
  // The folder comes from the build as a Linux path, while the resources take a Windows path, so
  // it is converted first.
  resources.SetAppFolder(CString(platform::WindowsPathFromLinux(build_paths::Path("program_folder"))));
  ASSERT_TRUE(resources.ReadLanguage());
  ASSERT_TRUE(resources.LoadTextFiles(CString(u"QK")));
  CZPQJAnalyzer analyser;
  // Started, finished and stopped.
  const std::pair<DWORD, DWORD> texts[] = {{6, 25000023}, {7, 25000024}, {10, 25000047}};
  for (const auto& [kind, id] : texts) {
    EXPECT_EQ(analyser.GetTextResourceID(kind), id) << kind;
    CVOKString text;
    EXPECT_TRUE(resources.FindResourceLine(analyser.GetTextResourceID(kind), text)) << kind;
    EXPECT_FALSE(text.GetCString().IsEmpty()) << kind;
  }
  CVOKString folder;
  EXPECT_TRUE(resources.FindResourceLine(CZPQJAnalyzer::kTextReportFolderConsole, folder));
  // The placeholder has to stand in the text unexpanded, so that the report folder follows the
  // reports folder of the service.
  EXPECT_NE(folder.GetCString().Find(u"<%Application.FolderPathReports%>"), -1);
  // The element type is spelled out because the three pointers have different classes, from which
  // no common list type could be deduced.
  for (CVOKInfoBlock* assignment : std::initializer_list<CVOKInfoBlock*>{
           &analyser.GetPSTAssignment(), &analyser.GetMailboxAssignment(), &analyser.GetPublicFolderAssignment()}) {
    CString name;
    ASSERT_TRUE(assignment->GetNumberedText(18, name));
    // The name comes from the assignment and the file from the program folder, so renaming either
    // one alone fails here.
    EXPECT_FALSE(resources.FindResourceFile(name).IsEmpty()) << name.ToUtf8();
  }
}

}  // namespace analyser_tests
