// The product's assignments (archive files of an archive server, public folders
// and mailboxes of an Exchange server) and the collections that hold them under
// their server. Each assignment applies the policies in its "PoliciesMessages"
// runner to the objects of its run, keeps its policy exclusions out, and
// records the run in its interval log. The mailbox kind also serves real time:
// a new-mail notification runs the runner on that one message, and its run
// figures are counted from the interval log under the log's change lock. Each
// kind names its runner's class (CZPQJPSTWithPolicies and the others), whose
// fixed class ID stored assignments name.
#include "product/assignments/assignments.h"

#include <string>

#include "core/seams.h"
#include "mapi/messages/mapi_message_block.h"
#include "core/containers/infoblock_lock.h"
#include "infoblock/block/names.h"
#include "mapi/notifications/mapi_notification.h"
#include "product/policies/objects_with_policies.h"
#include "product/processing/processing_records.h"

namespace {

// Texts every kind shares.
constexpr DWORD kTextDeleteConfirm = 15000839;
constexpr DWORD kTextKind23 = 15001787;
// The Exchange server the Exchange collections lie under.
constexpr DWORD kExchangeServerClassID = 23000006;
constexpr char16_t kExchangeServerName[] = u"QKExchangeServer";

// What every kind's constructor does after its base: the runner of the
// policies as "PoliciesMessages", an object of the kind's runner class, the
// schedule's real-time support, the description file, the single-object
// report template and the interval log as an unnamed sub-block.
void SetUpKind(CZPVOKAssignment& assignment, const CRuntimeClass* runner, BOOL realTime, const char16_t* description,
               CVOKInfoBlock& log) {
  assignment.CreateSubBlock(runner, CVOKInfoBlock::kItemSaved, CString(u"PoliciesMessages"), -1);
  const mBOOL supported(realTime);
  assignment.GetSchedule().SetDataItemValue(u"RealTimeSupported", &supported);
  assignment.SetNumberedText(18, CString(description));
  const CVOKString report(CString(u"QK Report Assignment Interval Object.dat"));
  assignment.SetDataItemValue(u"ReportForObjectResourceFilename", &report);
  assignment.AddSubBlock(&log, CVOKInfoBlock::kItemNotSaved, CString());
}

// The lookups of the policy exclusions that keep objects out of a run.
void AddExclusionLookups(CZPVOKAssignment& assignment, const char16_t* first, const char16_t* second) {
  auto* lookups = DYNAMIC_DOWNCAST(CVOKArrayLookup, assignment.GetDataItem(u"LookupExclusions"));
  if (lookups == nullptr) return;
  lookups->Add(CVOKLookup(CString(first)));
  lookups->Add(CVOKLookup(CString(second)));
}

DWORD KindText(DWORD textKind, DWORD logsFolder, DWORD configurationFolder, BOOL& answered) {
  answered = TRUE;
  switch (textKind) {
    case 1: return 0;
    case 5: return kTextDeleteConfirm;
    case 9: return logsFolder;
    case 16: return configurationFolder;
    case 23: return kTextKind23;
    default: answered = FALSE; return 0;
  }
}

}  // namespace

// --- Archive files ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPQJAssignmentPSTFiles, CZPVOKAssignmentPSTFiles)

CZPQJAssignmentPSTFiles::CZPQJAssignmentPSTFiles(DWORD classId) : CZPVOKAssignmentPSTFiles(classId) {
  SetUpKind(*this, RUNTIME_CLASS(CZPQJPSTWithPolicies), FALSE, u"QK Assignment Description PSTFile.ibs", m_log);
}

CZPQJAssignmentPSTFiles::~CZPQJAssignmentPSTFiles() { RemoveMemberBlocks({&m_log}); }

BOOL CZPQJAssignmentPSTFiles::RunProcess(CVOKObject* object) {
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  if (log == nullptr || !log->IsKindOf(RUNTIME_CLASS(CZIBQJAssignmentIntervalLogPSTFiles))) return ErrorFail();
  return CZPVOKAssignmentPSTFiles::RunProcess(object);
}

DWORD CZPQJAssignmentPSTFiles::GetTextResourceID(DWORD textKind) const {
  BOOL answered = FALSE;
  const DWORD text = KindText(textKind, 25000460, 25000412, answered);
  return answered ? text : CZPVOKAssignmentPSTFiles::GetTextResourceID(textKind);
}

// --- Public folders ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPQJAssignmentExchangePublicFolders, CZPVOKAssignmentExchangePublicFolders)

CZPQJAssignmentExchangePublicFolders::CZPQJAssignmentExchangePublicFolders(DWORD classId)
    : CZPVOKAssignmentExchangePublicFolders(classId) {
  SetUpKind(*this, RUNTIME_CLASS(CZPQJExchangePublicFolderWithPolicies), FALSE,
            u"QK Assignment Description Exchange PublicFolder.ibs", m_log);
  AddExclusionLookups(
      *this, u"Assignment.PoliciesMessages.PoliciesSelected.SubBlock.JZPolicyExclusionsPublicFolder",
      u"Assignment.Parent!Class=ExchangeServer.JZPolicyExclusionsExchangeServer.JZPolicyExclusionsPublicFolder");
}

CZPQJAssignmentExchangePublicFolders::~CZPQJAssignmentExchangePublicFolders() { RemoveMemberBlocks({&m_log}); }

BOOL CZPQJAssignmentExchangePublicFolders::RunProcess(CVOKObject* object) {
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  if (log == nullptr || !log->IsKindOf(RUNTIME_CLASS(CZIBQJAssignmentIntervalLogExchangePublicFolders))) {
    return ErrorFail();
  }
  return CZPVOKAssignmentExchangePublicFolders::RunProcess(object);
}

DWORD CZPQJAssignmentExchangePublicFolders::GetTextResourceID(DWORD textKind) const {
  BOOL answered = FALSE;
  const DWORD text = KindText(textKind, 25000462, 25000422, answered);
  return answered ? text : CZPVOKAssignmentExchangePublicFolders::GetTextResourceID(textKind);
}

// --- Mailboxes -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPQJAssignmentExchangeMailboxes, CZPVOKAssignmentExchangeMailboxes)

CZPQJAssignmentExchangeMailboxes::CZPQJAssignmentExchangeMailboxes(DWORD classId)
    : CZPVOKAssignmentExchangeMailboxes(classId) {
  SetUpKind(*this, RUNTIME_CLASS(CZPQJExchangeMailboxWithPolicies), TRUE,
            u"QK Assignment Description Exchange Mailbox.ibs", m_log);
  AddExclusionLookups(
      *this, u"Assignment.PoliciesMessages.PoliciesSelected.SubBlock.JZPolicyExclusionsMailbox",
      u"Assignment.Parent!Class=ExchangeServer.JZPolicyExclusionsExchangeServer.JZPolicyExclusionsMailbox");
}

CZPQJAssignmentExchangeMailboxes::~CZPQJAssignmentExchangeMailboxes() { RemoveMemberBlocks({&m_log}); }

BOOL CZPQJAssignmentExchangeMailboxes::RunProcess(CVOKObject* object) {
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  if (log == nullptr || !log->IsKindOf(RUNTIME_CLASS(CZIBQJAssignmentIntervalLogExchangeMailboxes))) {
    return ErrorFail();
  }
  const BOOL done = CZPVOKAssignmentExchangeMailboxes::RunProcess(object);
  // What the run did, as its records say, before the run's closing text:
  // a run now keeps no log on disk, so its page is where it is read. The
  // run's own errors stay as they are.
  CVOKErrors errors;
  errors.CopyErrorsFrom(this);
  if (!WriteLogText(CVOKStringResource(kTextRunOutcome), 0, this)) ClearErrors();
  CopyErrorsFrom(&errors);
  return done;
}

CZPQJAssignmentExchangeMailboxes::RunFigures CZPQJAssignmentExchangeMailboxes::GetRunFigures() {
  RunFigures figures;
  CVOKInfoBlockLock lock;
  if (!m_log.LockChanges(lock)) return figures;
  CVOKInfoBlocksAssociated& objects = m_log.GetObjects();
  for (INT i = 0; i < objects.GetCount(); ++i) {
    CVOKInfoBlockAssociated* entry = objects.GetAt(i);
    auto* processing =
        DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing, entry != nullptr ? entry->GetProcessing() : nullptr);
    if (processing == nullptr) continue;
    const DWORD status = processing->m_status.GetValue();
    if (status == kObjectCompleted) ++figures.processed;
    if (status == kObjectFailed) ++figures.failed;
    CZIBQJRulesMessageAssociatedProcessing& rules = processing->m_policyProcessing.m_rulesProcessing;
    for (INT j = 0; j < rules.GetCount(); ++j) {
      auto* rule = static_cast<CZIBQJRuleMessageAssociatedProcessing*>(rules.GetObjectAt(j));
      if (rule == nullptr) continue;
      figures.examined += rule->m_messagesExaminedTotal.GetValue();
      figures.moved += rule->m_attachmentsProcessedTotal.GetValue();
    }
  }
  return figures;
}

BOOL CZPQJAssignmentExchangeMailboxes::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  // A count reads as a whole number, never with the decimals the locale's
  // display of a number gives.
  const auto figure = [&](DWORD value) {
    holder.HoldObject(new CVOKString(CString::FromUtf8(std::to_string(value))), TRUE);
    return TRUE;
  };
  if (VOKIsSameName(name, u"RunMailboxesProcessed")) return figure(GetRunFigures().processed);
  if (VOKIsSameName(name, u"RunMailboxesFailed")) return figure(GetRunFigures().failed);
  if (VOKIsSameName(name, u"RunMessagesExamined")) return figure(GetRunFigures().examined);
  if (VOKIsSameName(name, u"RunAttachmentsMoved")) return figure(GetRunFigures().moved);
  return CZPVOKAssignmentExchangeMailboxes::GetComputedValue(name, holder);
}

BOOL CZPQJAssignmentExchangeMailboxes::OnNotification(CVOKObject* object, DWORD kind) {
  auto* notification = DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage, object);
  if (notification == nullptr || kind != kEventNewMail) return ErrorFail();
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, notification->GetMessage());
  auto* runner = DYNAMIC_DOWNCAST(CVOKProcess, FindSubBlock(CString(u"PoliciesMessages")));
  if (message == nullptr || runner == nullptr) return ErrorFail();
  if (message->GetEntryID().IsEmpty()) return ErrorFail();
  if (!runner->RunItem(message)) {
    ErrorFailFrom(runner);
    runner->ClearErrors();
    return FALSE;
  }
  return TRUE;
}

DWORD CZPQJAssignmentExchangeMailboxes::GetTextResourceID(DWORD textKind) const {
  BOOL answered = FALSE;
  const DWORD text = KindText(textKind, 25000461, 25000413, answered);
  return answered ? text : CZPVOKAssignmentExchangeMailboxes::GetTextResourceID(textKind);
}

// --- Collections ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJAssignmentsPSTFiles, CZIBVOKAssignments)

CZIBQJAssignmentsPSTFiles::CZIBQJAssignmentsPSTFiles(DWORD classId) : CZIBVOKAssignments(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZPQJAssignmentPSTFiles), 1);
}

IMPLEMENT_DYNAMIC(CZIBQJAssignmentsExchange, CZIBVOKAssignments)

CZIBQJAssignmentsExchange::CZIBQJAssignmentsExchange(DWORD classId) : CZIBVOKAssignments(classId) {}

CZIBQJAssignmentsExchange::~CZIBQJAssignmentsExchange() {
  if (IsSubBlock(&m_external)) RemoveSubBlock(&m_external);
}

BOOL CZIBQJAssignmentsExchange::SaveConfig(BOOL cache) {
  if (!IsSubBlock(&m_external)) {
    const CRuntimeClass* serverClass = ClassRegistryGetClass(kExchangeServerClassID);
    if (serverClass == nullptr || FindAncestorOfClass(serverClass) == nullptr) return ErrorFail();
    const CRuntimeClass* namedServerClass = ClassRegistryFindClass(CString(kExchangeServerName));
    if (namedServerClass == nullptr) return ErrorFail();
    VOKBindExternalConfigFiles(this, &m_external, CVOKPtrRuntimeClass(namedServerClass));
    if (!IsSubBlock(&m_external)) return ErrorFail();
  }
  return CZIBVOKAssignments::SaveConfig(cache);
}

IMPLEMENT_DYNCREATE(CZIBQJAssignmentsExchangePublicFolders, CZIBQJAssignmentsExchange)

CZIBQJAssignmentsExchangePublicFolders::CZIBQJAssignmentsExchangePublicFolders(DWORD classId)
    : CZIBQJAssignmentsExchange(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders), 1);
}

IMPLEMENT_DYNCREATE(CZIBQJAssignmentsExchangeMailboxes, CZIBQJAssignmentsExchange)

CZIBQJAssignmentsExchangeMailboxes::CZIBQJAssignmentsExchangeMailboxes(DWORD classId)
    : CZIBQJAssignmentsExchange(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), 1);
}
