// The object kinds of the assignments over mail: what an assignment over
// mailboxes, public folders or archive files collects into its interval log,
// and the records its log keeps of them. Mailboxes come from the directory
// through the assignment's conditions and exceptions, archive files from the
// list the server holds open, public folders from the server's public-folder
// tree. The records store keys and names, never the objects, so a log can be
// read back after the objects changed.
#include "mapiactions/kinds/assignment_kinds.h"

#include "core/containers/array_ptr.h"
#include "directory/actions/objects_collect.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "mapiactions/kinds/public_folder_kinds.h"

// --- Records --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKExchangeMailboxAssociatedProcessing, CZIBVOKExchangeMailboxAssociated)

CZIBVOKExchangeMailboxAssociatedProcessing::CZIBVOKExchangeMailboxAssociatedProcessing() {
  SetProcessing(new CVOKInfoBlockAssociatedProcessing);
}

IMPLEMENT_DYNCREATE(CZIBVOKPSTFileAssociatedProcessing, CZIBVOKPSTFileAssociated)

CZIBVOKPSTFileAssociatedProcessing::CZIBVOKPSTFileAssociatedProcessing() {
  SetProcessing(new CVOKInfoBlockAssociatedProcessing);
}

// --- Candidates -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMailKindCandidates, CVOKCondition)

CZCVOKMailKindCandidates::CZCVOKMailKindCandidates() : CVOKCondition(0) {}

BOOL CZCVOKMailKindCandidates::EvaluateAssociated(CVOKObject* target) {
  auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, target);
  if (list == nullptr || m_candidates == nullptr) return ErrorFail();
  for (INT i = 0; i < m_candidates->GetCount(); ++i) {
    const CVOKInfoBlockAssociated* candidate = m_candidates->GetAt(i);
    if (candidate == nullptr) return ErrorFail();
    if (list->AddAssociated(candidate) == nullptr) return list->GetErrorCount() > 0 ? ErrorFailFrom(list) : ErrorFail();
  }
  return TRUE;
}

BOOL CZCVOKMailKindCandidates::Evaluate(CVOKObject* object, BOOL& result) {
  result = object != nullptr ? TRUE : FALSE;
  return object != nullptr ? TRUE : ErrorFail();
}

namespace mail_kinds {
namespace {

constexpr char16_t kServerArchiveFilesLookup[] = u"Parent!Class=Server.PSTFilesActive";

// Fails the assignment with the block's errors, or 16000115 when the block
// recorded none.
BOOL FailFrom(CZPVOKAssignment& assignment, const CVOKErrors& block) {
  return block.GetErrorCount() > 0 ? assignment.ErrorFailFrom(&block) : assignment.ErrorFail();
}

// Lets the assignment's conditions, exceptions and exclusion lists select
// among the candidates, on a copy of the assignment (which stays as it is)
// whose first condition lists them.
BOOL SelectAmongCandidates(CZPVOKAssignment& assignment, const CVOKInfoBlocksAssociated& candidates,
                           CVOKInfoBlocksAssociated& list) {
  CVOKPtrAutoDeleteObjectInfoBlock copyHolder;
  if (!assignment.CreateCopy(copyHolder, nullptr) || copyHolder.GetPtr() == nullptr) return assignment.ErrorFail();
  CVOKInfoBlock* copy = copyHolder.GetPtr();
  copy->SetParentLink(assignment.GetParent());
  auto* first = DYNAMIC_DOWNCAST(CZCVOKMailKindCandidates, copy->CreateSubBlock(RUNTIME_CLASS(CZCVOKMailKindCandidates),
                                                                                0, CString(u"MailKindCandidates"), -1));
  if (first == nullptr) return assignment.ErrorFail();
  first->SetCandidates(&candidates);
  CVOKArrayPtrRuntimeClass preferred;
  preferred.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZCVOKMailKindCandidates)));
  return VOKSelectObjectsByConditions(assignment, copy, &list, nullptr, nullptr, preferred);
}

// Mailboxes: the directory's collection into a mailbox list, then one record
// of the log's class per mailbox found.
BOOL CollectMailboxes(CZPVOKAssignment& assignment, CVOKInfoBlocksAssociated& list) {
  CZIBVOKExchangeMailboxesAssociated found;
  found.SetParentLink(&assignment);
  CZAVOKObjectsCollect collect;
  if (!collect.RunWithSourceAndDestination(&assignment, &found)) {
    return FailFrom(assignment, collect);
  }
  for (INT i = 0; i < found.GetCount(); ++i) {
    const CVOKInfoBlockAssociated* mailbox = found.GetAt(i);
    if (mailbox == nullptr) return assignment.ErrorFail();
    if (list.AddAssociated(mailbox) == nullptr) return FailFrom(assignment, list);
  }
  return TRUE;
}

// The record of an archive file block: its path (the record's key), name,
// size and creation time; the password of one that is not held open, as
// such a record keeps it. FALSE for a file without a path.
BOOL RecordArchiveFile(CZIBVOKPSTFile& file, CZIBVOKPSTFileAssociated& record) {
  if (file.GetFullPath().GetCString().IsEmpty()) return FALSE;
  record.m_fullPath = file.GetFullPath().GetCString();
  const std::pair<const char16_t*, CVOKObject*> values[] = {
      {u"Name", &record.m_name}, {u"Size", &record.m_size}, {u"CreationTime", &record.m_creationTime}};
  for (const auto& [name, target] : values) {
    const CVOKObject* item = file.GetDataItem(name);
    if (item != nullptr && !target->SetFrom(item)) return FALSE;
  }
  if (!file.IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFileActive))) record.m_password = file.GetPassword();
  return TRUE;
}

// Archive files: the files of the server's list of open archive files. The
// list is either records of files or a block whose sub-blocks are the files.
BOOL CollectArchiveFiles(CZPVOKAssignment& assignment, CVOKInfoBlocksAssociated& list) {
  CVOKObject* found = VOKFindByLookup(&assignment, CVOKLookup(CString(kServerArchiveFilesLookup)), FALSE);
  if (found == nullptr) return assignment.GetErrorCount() > 0 ? FALSE : assignment.ErrorFail();
  if (const auto* records = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, found)) {
    return SelectAmongCandidates(assignment, *records, list);
  }
  auto* holder = DYNAMIC_DOWNCAST(CVOKInfoBlock, found);
  if (holder == nullptr) return assignment.ErrorFail();
  CZIBVOKPSTFilesAssociated candidates;
  for (INT i = 0; i < holder->GetSubBlockCount(); ++i) {
    auto* file = DYNAMIC_DOWNCAST(CZIBVOKPSTFile, holder->GetSubBlockAt(i));
    if (file == nullptr) continue;
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKPSTFileAssociated, candidates.AddNewAssociated());
    if (record == nullptr || !RecordArchiveFile(*file, *record)) return assignment.ErrorFail();
  }
  return SelectAmongCandidates(assignment, candidates, list);
}

// Public folders: the assignment's conditions and exceptions select them
// (the first one switched on lists the candidates, the specific folders or
// the folders of the server above); then one record of the log's class per
// folder, each folder once however often the selections list it.
BOOL CollectPublicFolders(CZPVOKAssignment& assignment, CVOKInfoBlocksAssociated& list) {
  CZIBVOKMapiPublicFoldersAssociated found;
  found.SetParentLink(&assignment);
  CZAVOKObjectsCollect collect;
  if (!collect.RunWithSourceAndDestination(&assignment, &found)) {
    return FailFrom(assignment, collect);
  }
  for (INT i = 0; i < found.GetCount(); ++i) {
    const CVOKInfoBlockAssociated* folder = found.GetAt(i);
    if (folder == nullptr) return assignment.ErrorFail();
    if (list.GetRecords().FindByKey(folder->GetUniqueKey()) != nullptr) continue;
    if (list.AddAssociated(folder) == nullptr) return FailFrom(assignment, list);
  }
  return TRUE;
}

}  // namespace
}  // namespace mail_kinds

const CRuntimeClass* MailAssignmentRecordClass(const CRuntimeClass* objectClass) {
  if (objectClass == nullptr) return nullptr;
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKExchangeMailbox))) {
    return RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociatedProcessing);
  }
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKPSTFile)))
    return RUNTIME_CLASS(CZIBVOKPSTFileAssociatedProcessing);
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) {
    return RUNTIME_CLASS(CZIBVOKMapiPublicFolderAssociatedProcessing);
  }
  return nullptr;
}

BOOL CollectMailAssignmentObjects(CZPVOKAssignment* assignment, const CRuntimeClass* objectClass,
                                  CVOKInfoBlocksAssociated* list) {
  if (assignment == nullptr) return FALSE;
  if (list == nullptr || objectClass == nullptr || list->GetCount() != 0) return assignment->ErrorFail();
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKExchangeMailbox)))
    return mail_kinds::CollectMailboxes(*assignment, *list);
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKPSTFile)))
    return mail_kinds::CollectArchiveFiles(*assignment, *list);
  if (objectClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) {
    return mail_kinds::CollectPublicFolders(*assignment, *list);
  }
  return assignment->ErrorFail();
}

void InstallMailAssignmentKinds() {
  VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  kinds.collectObjects = &CollectMailAssignmentObjects;
  kinds.recordClassOf = &MailAssignmentRecordClass;
}
