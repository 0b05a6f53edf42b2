// The product's assignment kinds, their interval logs and logs, the records
// of a run's objects and the collections.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "infoblock/errors/error_record.h"
#include "mapiactions/kinds/assignment_kinds.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "product/tests/product_fixture.h"

namespace assignments_tests {

using product_test::ProductFixture;

// Builds assignment blocks in memory and checks what they hold once constructed, then drives the
// calls that must refuse: a run without the product's interval log, an assignment log saved
// outside its assignment, a collection saved with no server above it. No processor is started. A
// refusal is read back from the error list of the block that refused, as its last code, which is
// 16000115 in each case here. Lookups are compared through the text they save.
class AssignmentsTest : public ProductFixture {};

// An empty error list gives 0, so a comparison with an expected code fails cleanly instead of
// reading through null. Earlier records do not show: only the last one counts.
DWORD LastCode(const CVOKErrors& errors) {
  const CZIBVOKError* error = errors.GetLastErrorRecord();
  return error == nullptr ? 0 : error->GetCode();
}

// A null lookup and one that cannot be saved both give an empty text, which fails the comparison
// with an expected path rather than ending the test run.
std::string LookupText(const CVOKLookup* lookup) {
  CVOKString text;
  if (lookup == nullptr || !lookup->SaveToText(text)) return "";
  return text.GetCString().ToUtf8();
}

TEST_F(AssignmentsTest, EachKindCarriesItsLogsTextsScheduleAndExclusions) {
  struct Kind {
    const CRuntimeClass* assignment;
    const CRuntimeClass* intervalLog;
    const CRuntimeClass* record;
    BOOL realTime;
    DWORD logsFolder;
    DWORD configFolder;
    const char* description;
    // Null means the kind has no exclusion lookups at all; otherwise two are expected, and this is
    // the text of the first.
    const char* firstExclusion;
  };
  const Kind kinds[] = {
      {RUNTIME_CLASS(CZPQJAssignmentPSTFiles), RUNTIME_CLASS(CZIBQJAssignmentIntervalLogPSTFiles),
       RUNTIME_CLASS(CZIBQJPSTFileActiveAssociated), FALSE, 25000460, 25000412, "QK Assignment Description PSTFile.ibs",
       nullptr},
      {RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders),
       RUNTIME_CLASS(CZIBQJAssignmentIntervalLogExchangePublicFolders), RUNTIME_CLASS(CZIBQJAssociatedMapiPublicFolder),
       FALSE, 25000462, 25000422, "QK Assignment Description Exchange PublicFolder.ibs",
       "Assignment.PoliciesMessages.PoliciesSelected.SubBlock.JZPolicyExclusionsPublicFolder"},
      {RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), RUNTIME_CLASS(CZIBQJAssignmentIntervalLogExchangeMailboxes),
       RUNTIME_CLASS(CZIBQJAssociatedExchangeMailbox), TRUE, 25000461, 25000413,
       "QK Assignment Description Exchange Mailbox.ibs",
       "Assignment.PoliciesMessages.PoliciesSelected.SubBlock.JZPolicyExclusionsMailbox"},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.assignment->m_lpszClassName);
    // Made through its runtime class, so one loop serves all three kinds; the owner frees the
    // block even when an ASSERT leaves the test early.
    std::unique_ptr<CObject> made(kind.assignment->CreateObject());
    auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, made.get());
    ASSERT_NE(assignment, nullptr);
    CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
    ASSERT_NE(log, nullptr);
    // The exact class is compared, so a log of a base class would fail here.
    EXPECT_EQ(log->GetRuntimeClass(), kind.intervalLog);
    EXPECT_EQ(log->GetObjects().GetRecordClass(), kind.record);
    EXPECT_NE(log->GetDataItem(u"ProcessingTotals"), nullptr);
    // Searched by kind among the direct sub-blocks, since a class derived from the framework's
    // assignment log counts too.
    bool hasAssignmentLog = false;
    for (INT i = 0; i < log->GetSubBlockCountDirect(); ++i) {
      if (log->GetSubBlockAt(i)->IsKindOf(RUNTIME_CLASS(CZIBVOKAssignmentLog))) hasAssignmentLog = true;
    }
    EXPECT_TRUE(hasAssignmentLog);

    // The item is found by name, and the null check keeps a missing item apart from one that is
    // there and FALSE.
    auto* realTime = DYNAMIC_DOWNCAST(mBOOL, assignment->GetSchedule().GetDataItem(u"RealTimeSupported"));
    ASSERT_NE(realTime, nullptr);
    EXPECT_EQ(realTime->GetValue(), kind.realTime);
    // Number 1 has no text and answers 0; 5 and 23 are the same for every kind, while 9 and 16
    // differ from kind to kind.
    EXPECT_EQ(assignment->GetTextResourceID(1), 0u);
    EXPECT_EQ(assignment->GetTextResourceID(5), 15000839u);
    EXPECT_EQ(assignment->GetTextResourceID(9), kind.logsFolder);
    EXPECT_EQ(assignment->GetTextResourceID(16), kind.configFolder);
    EXPECT_EQ(assignment->GetTextResourceID(23), 15001787u);
    CString description;
    ASSERT_TRUE(assignment->GetNumberedText(18, description));
    EXPECT_EQ(description.ToUtf8(), kind.description);
    auto* report = DYNAMIC_DOWNCAST(CVOKString, assignment->GetDataItem(u"ReportForObjectResourceFilename"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetCString().ToUtf8(), "QK Report Assignment Interval Object.dat");

    auto* exclusions = DYNAMIC_DOWNCAST(CVOKArrayLookup, assignment->GetDataItem(u"LookupExclusions"));
    ASSERT_NE(exclusions, nullptr);
    if (kind.firstExclusion == nullptr) {
      EXPECT_EQ(exclusions->GetCount(), 0);
    } else {
      ASSERT_EQ(exclusions->GetCount(), 2);
      EXPECT_EQ(LookupText(exclusions->GetAt(0)), kind.firstExclusion);
    }
  }
}

TEST_F(AssignmentsTest, ARunWithoutItsOwnIntervalLogFailsAndProcessesNothing) {
  CZPQJAssignmentExchangeMailboxes assignment;
  // A new assignment already holds its log, so the log has to be taken out to reach this state.
  assignment.RemoveSubBlock(&assignment.GetProductIntervalLog());
  EXPECT_FALSE(assignment.RunProcess(nullptr)) << "no log";
  EXPECT_EQ(LastCode(assignment), 16000115u);

  // A log of the framework's kind is not the product's.
  assignment.ClearErrors();
  // The errors were cleared just before because both runs must fail with the same code: a record
  // left from the first would satisfy the second check.
  assignment.CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogExchangeMailboxes), 0, CString(), -1);
  EXPECT_FALSE(assignment.RunProcess(nullptr));
  EXPECT_EQ(LastCode(assignment), 16000115u);
  EXPECT_EQ(assignment.GetLogAssociatedObjects()->GetCount(), 0);
}

TEST_F(AssignmentsTest, TheAssignmentLogNamesThePoliciesTheAssignmentApplies) {
  // Outside its assignment the log saves nothing.
  CZIBQJAssignmentLogMailboxes loose;
  EXPECT_FALSE(loose.SaveConfig(FALSE));
  EXPECT_EQ(LastCode(loose), 16000115u);

  CZPQJAssignmentExchangeMailboxes assignment;
  CZIBQJAssignmentLog& log = assignment.GetProductIntervalLog().GetAssignmentLog();
  // Selected policies stand in a "PoliciesMessages.PoliciesSelected" list.
  CVOKInfoBlock* runner =
      assignment.FindSubBlock(CString(u"PoliciesMessages")) != nullptr
          ? static_cast<CVOKInfoBlock*>(assignment.FindSubBlock(CString(u"PoliciesMessages")))
          : assignment.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"PoliciesMessages"), -1);
  ASSERT_NE(runner, nullptr);
  auto* selected = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, runner->FindSubBlock(CString(u"PoliciesSelected")));
  if (selected == nullptr) {
    selected = DYNAMIC_DOWNCAST(
        CVOKInfoBlocksAssociated,
        runner->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlocksAssociated), 1, CString(u"PoliciesSelected"), -1));
  }
  ASSERT_NE(selected, nullptr);
  selected->SetClasses(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));

  // None selected: an empty list.
  log.SaveConfig(FALSE);
  EXPECT_EQ(log.GetAssignmentPolicies().GetCount(), 0);

  for (DWORD id : {4u, 9u}) {
    // The policy lives for one pass only, so what the log lists afterwards must come from what the
    // selection kept of it.
    CZPQJPolicyExchangeMailbox policy;
    policy.SetConfigID(id);
    ASSERT_NE(selected->AddAssociated(&policy), nullptr);
  }
  log.SaveConfig(FALSE);
  ASSERT_EQ(log.GetAssignmentPolicies().GetCount(), 2);
  CVOKString first;
  // The entries follow the order of selection: 4 was added before 9, so the first key saves as
  // "4".
  ASSERT_TRUE(log.GetAssignmentPolicies().GetAt(0)->GetUniqueKey()->SaveToText(first));
  EXPECT_EQ(first.GetCString().ToUtf8(), "4");
}

TEST_F(AssignmentsTest, TheRunsOfMailboxesAndPublicFoldersKeepTheProcessingPerPolicy) {
  const VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  ASSERT_NE(kinds.recordClassOf, nullptr);
  EXPECT_EQ(kinds.recordClassOf(RUNTIME_CLASS(CZIBVOKExchangeMailbox)), RUNTIME_CLASS(CZIBQJAssociatedExchangeMailbox));
  EXPECT_EQ(kinds.recordClassOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder)),
            RUNTIME_CLASS(CZIBQJAssociatedMapiPublicFolder));
  EXPECT_EQ(kinds.recordClassOf(RUNTIME_CLASS(CZIBVOKPSTFile)), RUNTIME_CLASS(CZIBQJPSTFileBasicAssociated));
  // Other classes go to the mail layer; installing twice keeps one link to it.
  InstallProductAssignmentRecordClasses();
  // The expected class is asked of the mail layer itself, so the check holds whatever that layer
  // answers. A second install that linked the product's function to itself would never get there.
  EXPECT_EQ(kinds.recordClassOf(RUNTIME_CLASS(CZIBVOKFile)), MailAssignmentRecordClass(RUNTIME_CLASS(CZIBVOKFile)));

  CZIBQJAssociatedExchangeMailbox record;
  ASSERT_NE(record.GetProcessing(), nullptr);
  EXPECT_NE(record.GetProcessing()->GetValue(CString(u"PolicyProcessing")), nullptr);
  // The same value is asked for in lower case: the names of the processing values are matched
  // without regard to case.
  EXPECT_NE(record.GetProcessing()->GetValue(CString(u"policyprocessing")), nullptr);
}

TEST_F(AssignmentsTest, AnExchangeCollectionUnderNoExchangeServerIsNotSaved) {
  for (CZIBQJAssignmentsExchange* collection : std::initializer_list<CZIBQJAssignmentsExchange*>{
           new CZIBQJAssignmentsExchangeMailboxes, new CZIBQJAssignmentsExchangePublicFolders}) {
    // Each collection gets its owner on its own pass. The checks in the body are EXPECTs, so a
    // failure on the first still lets the loop reach, and free, the second.
    std::unique_ptr<CZIBQJAssignmentsExchange> owned(collection);
    SCOPED_TRACE(collection->GetRuntimeClass()->m_lpszClassName);
    EXPECT_FALSE(collection->SaveConfig(FALSE));
    EXPECT_EQ(LastCode(*collection), 16000115u);
  }
  CZIBQJAssignmentsPSTFiles files;
  EXPECT_EQ(files.GetSubBlockClass(), RUNTIME_CLASS(CZPQJAssignmentPSTFiles));
}

}  // namespace assignments_tests
