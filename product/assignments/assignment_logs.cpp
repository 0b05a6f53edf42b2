// What an assignment run records: per-object records with their processing per
// policy, the lists of those records, the assignment log naming the policies
// the run applied, and the interval logs of the three kinds of assignment. An
// assignment log copies its assignment's selected policies
// ("PoliciesMessages.PoliciesSelected") just before it saves, so the log always
// names what the run used. Every interval log carries the product's processing
// totals and writes its objects-list text log from the template "QK Report
// Assignment Interval Objects.dat".
#include "product/assignments/assignment_logs.h"

#include "infoblock/lookup/lookup_resolution.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"

// --- Records ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJPSTFileActiveAssociated, CZIBVOKPSTFileActiveAssociated)

CZIBQJPSTFileActiveAssociated::CZIBQJPSTFileActiveAssociated() {
  // The new object is handed over at once and no pointer to it is kept here. No record class in
  // this file declares a destructor, so deleting it is not the product layer's job.
  SetProcessing(new CZIBQJAssociatedIntervalLogProcessing);
}

IMPLEMENT_DYNCREATE(CZIBQJPSTFileBasicAssociated, CZIBVOKPSTFileAssociated)

CZIBQJPSTFileBasicAssociated::CZIBQJPSTFileBasicAssociated() {
  SetProcessing(new CZIBQJAssociatedIntervalLogProcessing);
}

IMPLEMENT_DYNCREATE(CZIBQJAssociatedMapiPublicFolder, CZIBVOKMapiFolderAssociated)

CZIBQJAssociatedMapiPublicFolder::CZIBQJAssociatedMapiPublicFolder() {
  SetProcessing(new CZIBQJAssociatedIntervalLogProcessing);
}

IMPLEMENT_DYNCREATE(CZIBQJAssociatedExchangeMailbox, CZIBVOKExchangeMailboxAssociated)

CZIBQJAssociatedExchangeMailbox::CZIBQJAssociatedExchangeMailbox() {
  SetProcessing(new CZIBQJAssociatedIntervalLogProcessing);
}

// --- Lists -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJPSTFilesActiveAssociated, CZIBVOKPSTFilesActiveAssociated)

CZIBQJPSTFilesActiveAssociated::CZIBQJPSTFilesActiveAssociated(DWORD classId)
    : CZIBVOKPSTFilesActiveAssociated(classId) {
  // The first class is that of the listed objects, the second that of their records. The interval
  // log for active archive files sets the same pair on its own list, so a change here has to be
  // made there too.
  SetClasses(RUNTIME_CLASS(CZIBQJPSTFileActive), RUNTIME_CLASS(CZIBQJPSTFileActiveAssociated));
  SetConfigID(1);
}

IMPLEMENT_DYNCREATE(CZIBQJPSTFilesBasicAssociated, CZIBVOKPSTFilesAssociated)

CZIBQJPSTFilesBasicAssociated::CZIBQJPSTFilesBasicAssociated(DWORD classId) : CZIBVOKPSTFilesAssociated(classId) {
  // This pair uses the framework's plain archive-file class. ProductAssignmentRecordClass and the
  // basic interval log make the same choice, and the three must agree on the record type.
  SetClasses(RUNTIME_CLASS(CZIBVOKPSTFile), RUNTIME_CLASS(CZIBQJPSTFileBasicAssociated));
}

IMPLEMENT_DYNCREATE(CZIBQJAssociatedMapiPublicFolders, CZIBVOKMapiPublicFoldersAssociated)

CZIBQJAssociatedMapiPublicFolders::CZIBQJAssociatedMapiPublicFolders(DWORD classId)
    : CZIBVOKMapiPublicFoldersAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKMapiPublicFolder), RUNTIME_CLASS(CZIBQJAssociatedMapiPublicFolder));
}

IMPLEMENT_DYNCREATE(CZIBQJAssociatedExchangeMailboxes, CZIBVOKExchangeMailboxesAssociated)

CZIBQJAssociatedExchangeMailboxes::CZIBQJAssociatedExchangeMailboxes(DWORD classId)
    : CZIBVOKExchangeMailboxesAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKExchangeMailbox), RUNTIME_CLASS(CZIBQJAssociatedExchangeMailbox));
}

// The tests run in order and the first match decides. The result is a class description only; no
// record is created here.
const CRuntimeClass* ProductAssignmentRecordClass(const CRuntimeClass* objectClass) {
  // The tests below call a member through this pointer, so null has to leave first.
  if (objectClass == nullptr) return nullptr;
  // IsDerivedFrom is also true for the class itself, so a plain mailbox and an object of a class
  // derived from it both get the same record class.
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKExchangeMailbox))) {
    return RUNTIME_CLASS(CZIBQJAssociatedExchangeMailbox);
  }
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) {
    return RUNTIME_CLASS(CZIBQJAssociatedMapiPublicFolder);
  }
  // Keyed by the file's full path, as the mail layer's records are.
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKPSTFile))) return RUNTIME_CLASS(CZIBQJPSTFileBasicAssociated);
  // Null means "not a product kind", which RecordClassOf takes as its cue to ask the function that
  // was installed before it.
  return nullptr;
}

// --- Assignment logs ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CZIBQJAssignmentLog, CZIBVOKAssignmentLog)

CZIBQJAssignmentLog::CZIBQJAssignmentLog(DWORD classId, const CRuntimeClass* assignmentClass,
                                         const CRuntimeClass* policyClass)
    : CZIBVOKAssignmentLog(classId), m_assignmentClass(assignmentClass) {
  // The list gets its classes before it is attached. The policy class comes from the derived log,
  // so a log for archive files lists archive-file policies and no other kind.
  m_policies.SetClasses(policyClass, RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  AddSubBlock(&m_policies, kItemSaved, CString(u"AssignmentPolicies"));
}

// The list is a member, so it is destroyed before the base class is. Detaching it first keeps the
// base from holding a pointer to a dead block.
CZIBQJAssignmentLog::~CZIBQJAssignmentLog() { RemoveSubBlock(&m_policies); }

// The log must hang below its assignment when this runs, normally through the interval log that
// AttachProductParts puts it in. Each step returns on failure, so the base save is reached only
// with a freshly copied list.
BOOL CZIBQJAssignmentLog::SaveConfig(BOOL cache) {
  CVOKInfoBlock* assignment = m_assignmentClass != nullptr ? FindAncestorOfClass(m_assignmentClass) : nullptr;
  if (assignment == nullptr) return ErrorFail();
  // The lookup starts at the assignment and follows the dotted path through its "PoliciesMessages"
  // block. The cast yields null both when nothing is found and when the block found is of another
  // type, so one test covers both.
  auto* selected =
      DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated,
                       VOKFindByLookup(assignment, CVOKLookup(CString(u"PoliciesMessages.PoliciesSelected")), TRUE));
  // The lookup ran on the assignment, so its errors are the ones passed on; a failed copy below
  // reports those of the list instead.
  if (selected == nullptr) return ErrorFailFrom(assignment);
  if (!m_policies.SetFrom(selected)) return ErrorFailFrom(&m_policies);
  return CZIBVOKAssignmentLog::SaveConfig(cache);
}

// The three concrete logs differ only in the two classes they pass down: the assignment SaveConfig
// searches for above the log, and the policies its list holds. Both must belong to the same kind
// of assignment.
IMPLEMENT_DYNCREATE(CZIBQJAssignmentLogPSTFiles, CZIBQJAssignmentLog)

CZIBQJAssignmentLogPSTFiles::CZIBQJAssignmentLogPSTFiles(DWORD classId)
    : CZIBQJAssignmentLog(classId, RUNTIME_CLASS(CZPQJAssignmentPSTFiles), RUNTIME_CLASS(CZPQJPolicyPST)) {}

IMPLEMENT_DYNCREATE(CZIBQJAssignmentLogPublicFolders, CZIBQJAssignmentLog)

CZIBQJAssignmentLogPublicFolders::CZIBQJAssignmentLogPublicFolders(DWORD classId)
    : CZIBQJAssignmentLog(classId, RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders),
                          RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder)) {}

IMPLEMENT_DYNCREATE(CZIBQJAssignmentLogMailboxes, CZIBQJAssignmentLog)

CZIBQJAssignmentLogMailboxes::CZIBQJAssignmentLogMailboxes(DWORD classId)
    : CZIBQJAssignmentLog(classId, RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes),
                          RUNTIME_CLASS(CZPQJPolicyExchangeMailbox)) {}

// --- Interval logs ---------------------------------------------------------------------------

namespace {

// The product's parts of every interval log.
void AttachProductParts(CVOKInfoBlock& log, CZIBQJPolicyAssociatedProcessing& totals,
                        CZIBQJAssignmentLog& assignmentLog) {
  log.AddDataItem(&totals, CVOKString(u"ProcessingTotals"), CVOKInfoBlock::kItemSaved);
  // The assignment log is a member of the interval log, not a heap object. Each class whose
  // constructor calls this therefore removes it again in its destructor. It is marked as not saved
  // with the interval log, while the totals are.
  log.AddSubBlock(&assignmentLog, CVOKInfoBlock::kItemNotSaved, CString());
}

// The objects-list report of every product log: the run's text log.
constexpr const char16_t* kTextLogTemplate = u"QK Report Assignment Interval Objects.dat";

}  // namespace

IMPLEMENT_DYNCREATE(CZIBQJAssignmentIntervalLogPSTFiles, CZIBVOKAssignmentIntervalLogPSTFiles)

CZIBQJAssignmentIntervalLogPSTFiles::CZIBQJAssignmentIntervalLogPSTFiles(DWORD classId)
    : CZIBVOKAssignmentIntervalLogPSTFiles(classId) {
  GetObjects().SetClasses(RUNTIME_CLASS(CZIBQJPSTFileActive), RUNTIME_CLASS(CZIBQJPSTFileActiveAssociated));
  AttachProductParts(*this, m_totals, m_log);
  SetTextLogTemplate(CString(kTextLogTemplate));
}

CZIBQJAssignmentIntervalLogPSTFiles::~CZIBQJAssignmentIntervalLogPSTFiles() { RemoveSubBlock(&m_log); }

IMPLEMENT_DYNCREATE(CZIBQJAssignmentIntervalLogPSTFilesBasic, CZIBQJAssignmentIntervalLogPSTFiles)

CZIBQJAssignmentIntervalLogPSTFilesBasic::CZIBQJAssignmentIntervalLogPSTFilesBasic(DWORD classId)
    : CZIBQJAssignmentIntervalLogPSTFiles(classId) {
  // The base constructor has already set the classes for active files, and this second call
  // replaces them. The totals, the assignment log and the text template stay as the base set them
  // up, and its destructor detaches the log.
  GetObjects().SetClasses(RUNTIME_CLASS(CZIBVOKPSTFile), RUNTIME_CLASS(CZIBQJPSTFileBasicAssociated));
}

IMPLEMENT_DYNCREATE(CZIBQJAssignmentIntervalLogExchangePublicFolders, CZIBVOKAssignmentIntervalLogMapiPublicFolders)

CZIBQJAssignmentIntervalLogExchangePublicFolders::CZIBQJAssignmentIntervalLogExchangePublicFolders(DWORD classId)
    : CZIBVOKAssignmentIntervalLogMapiPublicFolders(classId) {
  GetObjects().SetClasses(RUNTIME_CLASS(CZIBVOKMapiPublicFolder), RUNTIME_CLASS(CZIBQJAssociatedMapiPublicFolder));
  AttachProductParts(*this, m_totals, m_log);
  SetTextLogTemplate(CString(kTextLogTemplate));
}

CZIBQJAssignmentIntervalLogExchangePublicFolders::~CZIBQJAssignmentIntervalLogExchangePublicFolders() {
  RemoveSubBlock(&m_log);
}

IMPLEMENT_DYNCREATE(CZIBQJAssignmentIntervalLogExchangeMailboxes, CZIBVOKAssignmentIntervalLogExchangeMailboxes)

CZIBQJAssignmentIntervalLogExchangeMailboxes::CZIBQJAssignmentIntervalLogExchangeMailboxes(DWORD classId)
    : CZIBVOKAssignmentIntervalLogExchangeMailboxes(classId) {
  // These must be the classes that ProductAssignmentRecordClass pairs for mailboxes, or the log's
  // list and the run would disagree on the record type.
  GetObjects().SetClasses(RUNTIME_CLASS(CZIBVOKExchangeMailbox), RUNTIME_CLASS(CZIBQJAssociatedExchangeMailbox));
  AttachProductParts(*this, m_totals, m_log);
  SetTextLogTemplate(CString(kTextLogTemplate));
}

CZIBQJAssignmentIntervalLogExchangeMailboxes::~CZIBQJAssignmentIntervalLogExchangeMailboxes() {
  RemoveSubBlock(&m_log);
}

// --- The record classes of the runs ------------------------------------------------------------

namespace {

// The record classes the lower layers gave before the product's.
const CRuntimeClass* (*g_lowerRecordClassOf)(const CRuntimeClass*) = nullptr;

// The product's answer wins, and the earlier function is asked only for classes the product does
// not know. Null comes back when neither has a record class.
const CRuntimeClass* RecordClassOf(const CRuntimeClass* objectClass) {
  if (const CRuntimeClass* own = ProductAssignmentRecordClass(objectClass)) return own;
  return g_lowerRecordClassOf != nullptr ? g_lowerRecordClassOf(objectClass) : nullptr;
}

}  // namespace

void InstallProductAssignmentRecordClasses() {
  VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  // Without this test a second call would store RecordClassOf as its own predecessor, and the
  // first class unknown to the product would then make it call itself without end.
  if (kinds.recordClassOf == &RecordClassOf) return;
  // The earlier function must be kept before the next line overwrites it, or the record classes of
  // the lower layers would be lost.
  g_lowerRecordClassOf = kinds.recordClassOf;
  kinds.recordClassOf = &RecordClassOf;
}
