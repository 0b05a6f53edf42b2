// The product's scheduled assignments processors and their threads, one kind
// each for archive files, mailboxes and public folders. A processor finds the
// assignment collection of its kind under its server; a thread opens the mail
// store of its one object, walks the folders from the store's root and runs
// every assignment it carries on each message, in order. A policy that fails on
// a message does not stop the other assignments, but the message counts as
// failed with that policy's errors; a message a policy moved or deleted is not
// handed to the ones after it. A pause or stop is honoured between assignments.
#include "product/assignments/assignments_processors.h"

#include "core/seams.h"
#include "directory/exchange/exchange_blocks.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/folders/folder_actions.h"
#include "product/policies/objects_with_policies.h"
#include "system/files/pst_files.h"
#include "infoblock/block/block_values.h"

namespace {

constexpr char16_t kLookupRootFolder[] = u"MailStores.DefaultStore.MailFolderRoot";

// Whether the calling thread has been asked to stop.
bool StopRequested() {
  const CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
  return info != nullptr && info->IsStopRequested();
}

}  // namespace

// --- The common thread -----------------------------------------------------------

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorThread, CZPVOKAssignmentsProcessorThread,
                         CZPQJAssignmentsProcessorThread::kClassID)

CZPQJAssignmentsProcessorThread::CZPQJAssignmentsProcessorThread(DWORD classId)
    : CZPVOKAssignmentsProcessorThread(classId) {
  m_folderMessages.SetMessageProcess(this, FALSE);
}

CZPQJAssignmentsProcessorThread::~CZPQJAssignmentsProcessorThread() {
  m_folderMessages.SetMessageProcess(nullptr, FALSE);
  if (CVOKInfoBlock* parent = m_message.GetParent()) parent->RemoveSubBlock(&m_message);
}

BOOL CZPQJAssignmentsProcessorThread::ProcessFolder(CZIBVOKMapiFolder* folder) {
  if (folder == nullptr) return ErrorFail();
  if (CVOKInfoBlock* parent = m_message.GetParent()) parent->RemoveSubBlock(&m_message);
  m_message.SetParentLink(nullptr);
  // Inside the folder the message resolves its look-ups there.
  folder->AddSubBlock(&m_message, 0, CString());
  const BOOL walked = m_folderMessages.Run(folder, FALSE);
  if (!walked) ErrorFailFrom(&m_folderMessages);
  if (!folder->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) {
    auto* subfolders =
        DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(folder, CVOKLookup(CString(u"Subfolders")), FALSE));
    if (subfolders != nullptr) {
      for (INT i = 0; i < subfolders->GetSubBlockCountDirect(); ++i) {
        auto* subfolder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, subfolders->GetSubBlockAt(i));
        if (subfolder == nullptr) continue;
        if (HoldAtSafePoint() || CheckPauseAndStop()) break;
        // A subfolder that fails keeps its errors; its siblings still run.
        ProcessFolder(subfolder);
      }
    }
  }
  VOKInterfaceClose(*folder, FALSE);
  folder->RemoveSubBlock(&m_message);
  m_message.SetParentLink(nullptr);
  return walked;
}

BOOL CZPQJAssignmentsProcessorThread::RunItem(CVOKInfoBlock* item) {
  m_message.Clear();
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, item);
  if (message == nullptr || !m_message.SetFrom(message) || m_message.GetEntryID().IsEmpty()) {
    m_message.Clear();
    return ErrorFail();
  }
  // A policy that failed on the message (an action that could not do its
  // work) does not stop the other assignments, but the message counts as
  // failed, with that policy's errors, so that the failure shows in the log
  // instead of passing for a message processed.
  CVOKProcess* failed = nullptr;
  for (INT i = 0; GetThreadAssignmentAt(i) != nullptr; ++i) {
    if (HoldAtSafePoint() || CheckPauseAndStop()) break;
    // The policies' runner under the assignment: one of the product's
    // objects processed with policies.
    auto* policies =
        DYNAMIC_DOWNCAST(CZPQJObjectWithPolicies, GetThreadAssignmentAt(i)->FindSubBlock(CString(u"PoliciesMessages")));
    if (policies == nullptr) continue;
    if (!policies->RunItem(&m_message) && failed == nullptr) failed = policies;
    // Moved or deleted by a policy: nothing is left for the others.
    if (m_message.GetEntryID().IsEmpty()) break;
  }
  m_message.Clear();
  if (failed == nullptr) return TRUE;
  return failed->GetErrorCount() > 0 ? ErrorFailFrom(failed) : ErrorFail();
}

BOOL CZPQJAssignmentsProcessorThread::BeginObject(CVOKInfoBlock* object) {
  m_begun.clear();
  if (GetThreadAssignmentAt(0) == nullptr) return ErrorFail();
  for (INT i = 0; GetThreadAssignmentAt(i) != nullptr; ++i) {
    CZPVOKAssignment* assignment = GetThreadAssignmentAt(i);
    if (assignment->BeginItem(object)) {
      m_begun.push_back(assignment);
      continue;
    }
    // A begin cut short by a stop leaves the object to a later run;
    // otherwise the record says it failed. The errors stay with the thread.
    if (StopRequested() && assignment->GetCurrentRecord() != nullptr) {
      assignment->GetCurrentRecord()->m_status.SetValue(CZPVOKAssignment::kObjectStopped);
    }
    ErrorFailFrom(assignment);
    assignment->ClearErrors();
  }
  return m_begun.empty() ? FALSE : TRUE;
}

BOOL CZPQJAssignmentsProcessorThread::EndObject(CVOKInfoBlock* object) {
  // The record saved as the object ends holds what the rules did with it:
  // a reader of the log (or a run after a crash) never sees an object
  // completed without its statistics.
  CZPVOKAssignmentsProcessorThread::RunForSubBlocks(object);
  m_objectEnded = object;
  BOOL ok = TRUE;
  for (CZPVOKAssignment* assignment : m_begun) {
    if (!assignment->EndItem(object)) {
      ok = ErrorFailFrom(assignment);
      assignment->ClearErrors();
    }
  }
  m_begun.clear();
  return ok;
}

BOOL CZPQJAssignmentsProcessorThread::RunForSubBlocks(CVOKObject* object) {
  if (object != nullptr && object == m_objectEnded) {
    m_objectEnded = nullptr;
    return TRUE;
  }
  return CZPVOKAssignmentsProcessorThread::RunForSubBlocks(object);
}

BOOL CZPQJAssignmentsProcessorThread::RunOnSession(CVOKObject* object, const CRuntimeClass* objectClass,
                                                   DWORD textStart, BOOL closeSession) {
  WriteLogMessage(textStart, nullptr);
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr || !block->IsKindOf(objectClass)) return ErrorFail();
  // The assignments' per-object steps log on to the object.
  if (!BeginObject(block)) return ErrorPropagate();
  CZIBVOKMapiSession* session = nullptr;
  for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) {
    auto* found = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, block->GetSubBlockAt(i));
    if (found == nullptr) continue;
    if (session != nullptr) return ErrorFail();
    session = found;
  }
  if (session == nullptr) return ErrorFail();
  CVOKObject* root = VOKFindByLookup(session, CVOKLookup(CString(kLookupRootFolder)), FALSE);
  BOOL ok = TRUE;
  if (root == nullptr) {
    ok = ErrorFailFrom(session);
  } else if (auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, root)) {
    ok = ProcessFolder(folder);
  } else {
    ok = ErrorFail();
  }
  if (closeSession) session->ClearInterface();
  // A walk ended by a stop ends the object as stopped.
  if (!ok && !StopRequested()) return FALSE;
  return EndObject(block) && ok;
}

// --- The kinds ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorThreadPST, CZPQJAssignmentsProcessorThread,
                         CZPQJAssignmentsProcessorThreadPST::kClassID)

CZPQJAssignmentsProcessorThreadPST::CZPQJAssignmentsProcessorThreadPST(DWORD classId)
    : CZPQJAssignmentsProcessorThread(classId) {}

BOOL CZPQJAssignmentsProcessorThreadPST::RunProcess(CVOKObject* object) {
  return RunOnSession(object, RUNTIME_CLASS(CZIBVOKPSTFile), kTextStart, TRUE);
}

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorThreadMailbox, CZPQJAssignmentsProcessorThread,
                         CZPQJAssignmentsProcessorThreadMailbox::kClassID)

CZPQJAssignmentsProcessorThreadMailbox::CZPQJAssignmentsProcessorThreadMailbox(DWORD classId)
    : CZPQJAssignmentsProcessorThread(classId) {}

BOOL CZPQJAssignmentsProcessorThreadMailbox::RunProcess(CVOKObject* object) {
  return RunOnSession(object, RUNTIME_CLASS(CZIBVOKExchangeMailbox), kTextStart, FALSE);
}

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorThreadPublicFolder, CZPQJAssignmentsProcessorThread,
                         CZPQJAssignmentsProcessorThreadPublicFolder::kClassID)

CZPQJAssignmentsProcessorThreadPublicFolder::CZPQJAssignmentsProcessorThreadPublicFolder(DWORD classId)
    : CZPQJAssignmentsProcessorThread(classId) {}

BOOL CZPQJAssignmentsProcessorThreadPublicFolder::RunProcess(CVOKObject* object) {
  WriteLogMessage(kTextStart, nullptr);
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, object);
  if (folder == nullptr) return ErrorFail();
  if (!BeginObject(folder)) return ErrorPropagate();
  CZAVOKMapiFolderOpen open;
  if (!open.Run(folder, FALSE)) return ErrorFailFrom(&open);
  const BOOL ok = ProcessFolder(folder);
  if (!ok && !StopRequested()) return FALSE;
  return EndObject(folder) && ok;
}

// --- The processors ----------------------------------------------------------------

namespace {

void SetUpProcessor(CZPVOKAssignmentsProcessor& processor, const char16_t* lookup, const CRuntimeClass* threadClass,
                    const CRuntimeClass* objectClass) {
  processor.SetLookup(CVOKLookup(CString(lookup)));
  processor.SetThreadClass(threadClass);
  processor.SetObjectClass(objectClass);
  processor.SetProcessScheduleType(CZPVOKAssignmentsProcessor::kProcessScheduled);
  processor.SetWatchThreads(TRUE);
}

}  // namespace

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorPST, CZPVOKAssignmentsProcessor,
                         CZPQJAssignmentsProcessorPST::kClassID)

CZPQJAssignmentsProcessorPST::CZPQJAssignmentsProcessorPST(DWORD classId) : CZPVOKAssignmentsProcessor(classId) {
  SetUpProcessor(*this, kLookupAssignments, RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadPST),
                 RUNTIME_CLASS(CZIBVOKPSTFile));
}

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorPublicFolder, CZPVOKAssignmentsProcessor,
                         CZPQJAssignmentsProcessorPublicFolder::kClassID)

CZPQJAssignmentsProcessorPublicFolder::CZPQJAssignmentsProcessorPublicFolder(DWORD classId)
    : CZPVOKAssignmentsProcessor(classId) {
  SetUpProcessor(*this, kLookupAssignments, RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadPublicFolder),
                 RUNTIME_CLASS(CZIBVOKMapiPublicFolder));
}

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorMailbox, CZPVOKAssignmentsProcessor,
                         CZPQJAssignmentsProcessorMailbox::kClassID)

CZPQJAssignmentsProcessorMailbox::CZPQJAssignmentsProcessorMailbox(DWORD classId)
    : CZPVOKAssignmentsProcessor(classId) {
  SetUpProcessor(*this, kLookupAssignments, RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadMailbox),
                 RUNTIME_CLASS(CZIBVOKExchangeMailbox));
}
