// Applying an assignment's policies to one target object (an archive file, a
// mailbox or a public folder): log on to or open the object, load its policies,
// prepare every rule, walk the folders that hold mail (never Deleted Items or
// Drafts, and only folders CZCQJMapiFolderShouldBeProcessed admits) and run the
// policies on each message, then let every rule hand over its statistics;
// summing up happens once, after a run's last object. A policy that cannot be
// read whole is dropped, so no rule hands on records of a run it never made. A
// real-time mailbox stays begun while the service runs: its inbox gets the
// new-mail notification whose process is the real-time processing
// (kRealTimeProcessClassID), and a policy saved since is reloaded before the
// next message. A folder whose messages fail does not stop the walk.
#include "product/policies/objects_with_policies.h"

#include <memory>

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/object_conditions.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/notifications/mapi_notification.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/open/mapi_open_actions.h"
#include "mapiactions/sessions/mailbox_logon.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/stores/special_folders.h"
#include "product/policies/policy.h"
#include "product/processing/processing_records.h"
#include "product/rules/rule_message.h"
#include "service/app.h"
#include "system/files/pst_files.h"
#include "infoblock/block/block_values.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/win32/files.h"

IMPLEMENT_DYNCREATE(CZPQJObjectWithPolicies, CZPVOKObjectWithPolicies)
IMPLEMENT_DYNCREATE(CZPQJPSTWithPolicies, CZPQJObjectWithPolicies)
IMPLEMENT_DYNCREATE(CZPQJExchangeMailboxWithPolicies, CZPQJObjectWithPolicies)
IMPLEMENT_DYNCREATE(CZPQJExchangePublicFolderWithPolicies, CZPQJObjectWithPolicies)
IMPLEMENT_DYNCREATE(CZCQJMapiFolderShouldBeProcessed, CVOKCondition)

namespace {

// The real-time processing that new mail of a mailbox is handed to.
constexpr DWORD kRealTimeProcessClassID = 22000061;
// The new-mail notification's registration on the inbox.
constexpr DWORD kNotificationCreateID = 11000293;

// The root folder of the store; null when it has none.
CZIBVOKMapiFolder* RootFolderOf(CZIBVOKMapiStore* store) {
  if (store == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKMapiFolder,
                          store->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiFolderRoot), TRUE, TRUE));
}

CZIBVOKMapiStore* DefaultStoreOf(CZIBVOKMapiSession* session) {
  if (session == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKMapiStore,
                          VOKFindByLookup(session, CVOKLookup(CString(u"MailStores.DefaultStore")), TRUE));
}

CZPVOKAssignment* AssignmentOf(const CVOKInfoBlock& block) {
  return static_cast<CZPVOKAssignment*>(block.FindAncestorOfClass(RUNTIME_CLASS(CZPVOKAssignment)));
}

BOOL IsRealTime(const CVOKInfoBlock& block) {
  CZPVOKAssignment* assignment = AssignmentOf(block);
  return assignment != nullptr && assignment->GetSchedule().GetScheduleType() == CZCVOKSchedule::kRealTime;
}

// The policy collection and the policies of a kind.
void SetKindClasses(CZPQJObjectWithPolicies& process, const CRuntimeClass* objectClass,
                    const CRuntimeClass* policyClass) {
  CVOKInputInfo::SetInputInfoClass(process.GetInputInfo(), objectClass);
  process.GetPoliciesSelected().SetClasses(policyClass, RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  process.GetTempPolicies().SetSubBlockClassMode1(policyClass);
}

}  // namespace

// --- The common process ------------------------------------------------------------------------

CZPQJObjectWithPolicies::CZPQJObjectWithPolicies(DWORD classId) : CZPVOKObjectWithPolicies(classId) {
  AddSubBlock(&m_folderMessages, 0);
  m_folderMessages.SetMessageProcess(this, FALSE);
  AddSubBlock(&m_tempPolicies, 0, CString(u"TempPolicies"));
}

CZPQJObjectWithPolicies::~CZPQJObjectWithPolicies() {
  RemoveSubBlock(&m_tempPolicies);
  RemoveSubBlock(&m_folderMessages);
}

BOOL CZPQJObjectWithPolicies::CollectPolicies(CVOKInfoBlock* block) {
  return LoadPolicies(block) ? TRUE : ErrorPropagate();
}

BOOL CZPQJObjectWithPolicies::ReloadPolicies() {
  m_tempPolicies.RemoveAllSubBlocks();
  if (CollectPolicies(&m_tempPolicies)) return TRUE;
  // A policy that could not be read whole is not kept: the end of the
  // object would otherwise hand on the records of rules that never ran.
  m_tempPolicies.RemoveAllSubBlocks();
  return FALSE;
}

BOOL CZPQJObjectWithPolicies::ArePoliciesChanged() {
  for (INT i = 0; i < m_tempPolicies.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* policy = m_tempPolicies.GetSubBlockAt(i);
    CVOKString path;
    if (policy == nullptr || !VOKGetConfigFileFullPath(*policy, path) || path.GetCString().IsEmpty()) continue;
    // A file caught between two writes (no stamp) is looked at again with
    // the next message.
    const DWORD64 stamp = platform::FileContentStamp(path.GetCString().GetString());
    if (stamp != 0 && stamp != policy->GetConfigFileStamp()) return TRUE;
  }
  return FALSE;
}

BOOL CZPQJObjectWithPolicies::RefreshChangedPolicies(CVOKInfoBlock* object) {
  if (object == nullptr) return ErrorFail();
  if (!m_policiesToReload) {
    if (m_tempPolicies.GetSubBlockCountDirect() == 0 || !ArePoliciesChanged()) return TRUE;
    // The policies as saved now are read beside the ones at work first: a
    // file caught cut or half written leaves those at work, and is looked
    // at again with the next message.
    CVOKInfoBlock trial{0};
    trial.SetSubBlockClassMode1(m_tempPolicies.GetSubBlockClass());
    trial.SetParentLink(this);
    const BOOL whole = CollectPolicies(&trial);
    trial.RemoveAllSubBlocks();
    ClearErrors();
    if (!whole) return TRUE;
    FinishPolicies(nullptr, FALSE);
  }
  // Policies that could not be read again are tried with every message
  // until they are.
  m_policiesToReload = !ReloadPolicies();
  if (m_policiesToReload) return FALSE;
  return BeginPolicy(object);
}

BOOL CZPQJObjectWithPolicies::BeginPolicy(CVOKInfoBlock* object) {
  CZPVOKAssignment* assignment = AssignmentOf(*this);
  if (assignment == nullptr) return ErrorFail();
  auto* record = DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing, assignment->GetCurrentRecord());
  if (record == nullptr) return ErrorFail();
  // An object is processed with one policy.
  if (m_tempPolicies.GetSubBlockCountDirect() != 1) return ErrorFail();
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, m_tempPolicies.GetSubBlockAt(0));
  if (policy == nullptr) return ErrorFail();
  CVOKString policyName;
  if (!policy->ReadNamedValue(CString(u"DisplayName"), &policyName)) return ErrorFailFrom(policy);
  {
    // The record is shared by every thread that processes for the
    // assignment: changed under its log's change lock.
    CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
    CVOKInfoBlockLock lock;
    if (log != nullptr && !log->LockChanges(lock)) {
      return ErrorFailCancelled();
    }
    record->m_policyProcessing.m_policyID.SetValue(policy->GetConfigID());
    record->m_policyProcessing.m_policyName = policyName;
  }
  CZPQJRulesMessage& rules = policy->GetRules();
  for (INT i = 0; i < rules.GetSubBlockCountDirect(); ++i) {
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, rules.GetSubBlockAt(i));
    if (rule != nullptr && !rule->BeginObject(object)) return ErrorFailFrom(rule);
  }
  return TRUE;
}

BOOL CZPQJObjectWithPolicies::ProcessStore(CZIBVOKMapiStore* store) {
  CZIBVOKMapiFolder* root = RootFolderOf(store);
  if (root == nullptr) return store != nullptr && store->GetErrorCount() > 0 ? ErrorFailFrom(store) : ErrorFail();
  // The walk asks what kind of folder each is, which needs it opened.
  if (!root->IsOpen() && !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiStoreFolderRootOpen)),
                                           store, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  return ProcessFolder(root) ? TRUE : ErrorPropagate();
}

BOOL CZPQJObjectWithPolicies::ProcessFolder(CZIBVOKMapiFolder* folder) {
  if (folder == nullptr) return ErrorFail();
  const BOOL publicFolder = folder->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder));
  BOOL answer = FALSE;
  if (!publicFolder) {
    // Deleted Items and Drafts are left alone with all their subfolders.
    if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKMapiFolderIsDeletedItems), folder, &answer)) {
      return ErrorPropagate();
    }
    if (answer) return TRUE;
    if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKMapiFolderIsDrafts), folder, &answer)) {
      return ErrorPropagate();
    }
    if (answer) return TRUE;
  }
  if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCQJMapiFolderShouldBeProcessed), folder, &answer)) {
    return ErrorPropagate();
  }
  if (answer) {
    VOKSetInterfaceLockOpen(*folder);
    CZIBVOKMapiFolder* outer = m_folder;
    m_folder = folder;
    // A folder whose messages fail does not stop the walk; the failures
    // stay on the folder-messages process.
    m_folderMessages.Run(folder, FALSE);
    m_folder = outer;
  }
  if (!publicFolder && !IsKindOf(RUNTIME_CLASS(CZPQJExchangePublicFolderWithPolicies))) {
    auto* subfolders =
        DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(folder, CVOKLookup(CString(u"Subfolders")), TRUE));
    if (subfolders != nullptr) {
      for (INT i = 0; i < subfolders->GetSubBlockCountDirect(); ++i) {
        if (CheckPauseAndStop()) break;
        if (auto* subfolder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, subfolders->GetSubBlockAt(i))) {
          ProcessFolder(subfolder);
        }
      }
    }
  }
  if (!publicFolder) VOKInterfaceClose(*folder, TRUE);
  return TRUE;
}

BOOL CZPQJObjectWithPolicies::RunItem(CVOKInfoBlock* item) {
  if (item == nullptr) return ErrorFail();
  // The policy's actions open, change and move the message through its
  // folder. A row of the walk that is not a message below its folder is
  // taken over into a message block of its own below the folder, made
  // afresh for each item so that nothing of one message (its attachments,
  // its body) is seen with the next.
  CZIBVOKMapiMessage* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, item);
  std::unique_ptr<CZIBVOKMapiMessage> standIn;
  if (message == nullptr || message->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiContainer)) == nullptr) {
    standIn = std::make_unique<CZIBVOKMapiMessage>();
    standIn->SetParentLink(m_folder != nullptr ? static_cast<CVOKInfoBlock*>(m_folder) : item->GetParent());
    if (!standIn->SetFrom(item)) return ErrorFail();
    message = standIn.get();
  }
  // Real-time processing keeps its mailbox begun while the services run: a
  // policy saved since then (the console's edit) applies from the next
  // message on.
  if (IsRealTime(*this)) {
    CVOKInfoBlock* mailbox = message->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeMailbox));
    if (mailbox != nullptr && !RefreshChangedPolicies(mailbox)) return FALSE;
  }
  for (INT i = 0; i < m_tempPolicies.GetSubBlockCountDirect(); ++i) {
    auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, m_tempPolicies.GetSubBlockAt(i));
    if (policy == nullptr) return ErrorFail();
    if (!policy->Run(message, FALSE)) return ErrorFailFrom(policy);
  }
  return TRUE;
}

BOOL CZPQJObjectWithPolicies::FinishPolicies(CVOKInfoBlock* /*block*/, BOOL endOfRun) {
  if (m_tempPolicies.GetSubBlockCountDirect() != 1) return ErrorFail();
  for (INT i = 0; i < m_tempPolicies.GetSubBlockCountDirect(); ++i) {
    auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, m_tempPolicies.GetSubBlockAt(i));
    if (policy == nullptr) continue;
    CZPQJRulesMessage& rules = policy->GetRules();
    for (INT j = 0; j < rules.GetSubBlockCountDirect(); ++j) {
      auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, rules.GetSubBlockAt(j));
      if (rule == nullptr || !rule->ConditionsCheckBeforeRun()) continue;
      if (endOfRun) {
        rule->EndRun();
      } else {
        rule->EndObject();
      }
    }
  }
  return TRUE;
}

BOOL CZPQJObjectWithPolicies::HandOverObject(CVOKInfoBlock* object) {
  if (object == nullptr || m_tempPolicies.GetSubBlockCountDirect() != 1) return ErrorFail();
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, m_tempPolicies.GetSubBlockAt(0));
  if (policy == nullptr) return ErrorFail();
  CZPQJRulesMessage& rules = policy->GetRules();
  for (INT i = 0; i < rules.GetSubBlockCountDirect(); ++i) {
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, rules.GetSubBlockAt(i));
    if (rule == nullptr || !rule->ConditionsCheckBeforeRun()) continue;
    if (!rule->HandOverObject(object)) return ErrorFailFrom(rule);
  }
  return TRUE;
}

BOOL CZPQJObjectWithPolicies::RunForSubBlocks(CVOKObject* /*object*/) {
  CZPVOKAssignment* assignment = AssignmentOf(*this);
  CVOKInfoBlock* log = assignment != nullptr ? assignment->GetIntervalLog() : nullptr;
  if (log == nullptr) return ErrorFail();
  return FinishPolicies(log, FALSE);
}

BOOL CZPQJObjectWithPolicies::RunForObjectDefault(CVOKObject* /*object*/) { return FinishPolicies(nullptr, TRUE); }

// --- PST files ---------------------------------------------------------------------------------

CZPQJPSTWithPolicies::CZPQJPSTWithPolicies(DWORD classId) : CZPQJObjectWithPolicies(classId) {
  SetKindClasses(*this, RUNTIME_CLASS(CZIBVOKPSTFile), RUNTIME_CLASS(CZPQJPolicyPST));
}

DWORD CZPQJPSTWithPolicies::GetTextResourceID(DWORD textKind) const {
  if (textKind == 1 || textKind == 18) return 25000440;
  return CZPQJObjectWithPolicies::GetTextResourceID(textKind);
}

BOOL CZPQJPSTWithPolicies::RunForObject(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKPSTFile, object);
  if (file == nullptr) return ErrorFail();
  if (!ReloadPolicies()) return FALSE;
  auto* session =
      DYNAMIC_DOWNCAST(CZIBVOKMapiSession, file->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSession), 0, CString(), -1));
  if (session == nullptr) return ErrorFail();
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiSessionLogonPST)), file, session, nullptr)) {
    return ErrorPropagate();
  }
  CZIBVOKMapiStore* store = DefaultStoreOf(session);
  if (store == nullptr) return session->GetErrorCount() > 0 ? ErrorFailFrom(session) : ErrorFail();
  if (RootFolderOf(store) == nullptr) return ErrorFail();
  return BeginPolicy(file);
}

BOOL CZPQJPSTWithPolicies::RunProcess(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKPSTFile, object);
  if (file == nullptr) return ErrorFail();
  auto* session =
      DYNAMIC_DOWNCAST(CZIBVOKMapiSession, file->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiSession), TRUE, FALSE));
  CZIBVOKMapiStore* store = DefaultStoreOf(session);
  if (store == nullptr) return ErrorFail();
  return ProcessStore(store);
}

// --- Mailboxes ---------------------------------------------------------------------------------

CZPQJExchangeMailboxWithPolicies::CZPQJExchangeMailboxWithPolicies(DWORD classId) : CZPQJObjectWithPolicies(classId) {
  SetKindClasses(*this, RUNTIME_CLASS(CZIBVOKExchangeMailbox), RUNTIME_CLASS(CZPQJPolicyExchangeMailbox));
}

DWORD CZPQJExchangeMailboxWithPolicies::GetTextResourceID(DWORD textKind) const {
  if (textKind == 1 || textKind == 18) return 25000416;
  return CZPQJObjectWithPolicies::GetTextResourceID(textKind);
}

BOOL CZPQJExchangeMailboxWithPolicies::RunForObject(CVOKObject* object) {
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, object);
  if (mailbox == nullptr) return ErrorFail();
  if (!ReloadPolicies()) return FALSE;
  const BOOL realTime = IsRealTime(*this);
  CZIBVOKMapiStore* store = nullptr;
  if (realTime) {
    store =
        DYNAMIC_DOWNCAST(CZIBVOKMapiStore, mailbox->GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiStore), TRUE));
    if (store == nullptr) return ErrorFail();
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiSessionLogonMailboxAdditional)), mailbox,
                          store, nullptr)) {
      return ErrorPropagate();
    }
    if (AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)) == nullptr) return ErrorFail();
  } else {
    auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession,
                                     mailbox->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSession), 0, CString(), -1));
    if (session == nullptr) return ErrorFail();
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiSessionLogonMailbox)), mailbox, session,
                          nullptr)) {
      return ErrorPropagate();
    }
    if (!session->GetDefaultStore(store, TRUE) || store == nullptr) {
      return session->GetErrorCount() > 0 ? ErrorFailFrom(session) : ErrorFail();
    }
  }
  if (RootFolderOf(store) == nullptr) return ErrorFail();
  if (!BeginPolicy(mailbox)) return FALSE;
  if (!realTime) return TRUE;

  // New mail of the inbox reaches the real-time processing.
  auto* inbox =
      DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(store, CVOKLookup(CString(u"MailFolderInbox")), TRUE));
  if (inbox == nullptr) return ErrorFail();
  auto* notification =
      DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage,
                       inbox->GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiNotificationMessage), TRUE));
  const CRuntimeClass* handler = ClassRegistryGetClass(kRealTimeProcessClassID);
  if (notification == nullptr || handler == nullptr) return ErrorFail();
  notification->SetProcessClass(handler);
  if (notification->GetConnections().GetCount() == 0) {
    const CRuntimeClass* create = ClassRegistryGetClass(kNotificationCreateID);
    if (create == nullptr) return ErrorFail();
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(create), inbox, notification, nullptr)) return ErrorPropagate();
  }
  return TRUE;
}

BOOL CZPQJExchangeMailboxWithPolicies::RunProcess(CVOKObject* object) {
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, object);
  if (mailbox == nullptr) return ErrorFail();
  CZIBVOKMapiStore* store = nullptr;
  if (IsRealTime(*this)) {
    store =
        DYNAMIC_DOWNCAST(CZIBVOKMapiStore, mailbox->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiStore), TRUE, FALSE));
  } else {
    store = DefaultStoreOf(DYNAMIC_DOWNCAST(
        CZIBVOKMapiSession, mailbox->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiSession), TRUE, FALSE)));
  }
  if (store == nullptr) return ErrorFail();
  return ProcessStore(store);
}

// --- Public folders ----------------------------------------------------------------------------

CZPQJExchangePublicFolderWithPolicies::CZPQJExchangePublicFolderWithPolicies(DWORD classId)
    : CZPQJObjectWithPolicies(classId) {
  SetKindClasses(*this, RUNTIME_CLASS(CZIBVOKMapiPublicFolder), RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder));
}

DWORD CZPQJExchangePublicFolderWithPolicies::GetTextResourceID(DWORD textKind) const {
  if (textKind == 1 || textKind == 18) return 25000421;
  return CZPQJObjectWithPolicies::GetTextResourceID(textKind);
}

BOOL CZPQJExchangePublicFolderWithPolicies::RunForObject(CVOKObject* object) {
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, object);
  if (folder == nullptr) return ErrorFail();
  if (!ReloadPolicies()) return FALSE;
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiObjectOpen)), folder, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  VOKSetInterfaceLockOpen(*folder);
  return BeginPolicy(folder);
}

BOOL CZPQJExchangePublicFolderWithPolicies::RunProcess(CVOKObject* object) {
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, object);
  if (folder == nullptr) return ErrorFail();
  return ProcessFolder(folder) ? TRUE : ErrorPropagate();
}

BOOL CZPQJExchangePublicFolderWithPolicies::RunForSubBlocks(CVOKObject* object) {
  const BOOL ended = CZPQJObjectWithPolicies::RunForSubBlocks(object);
  if (auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, object)) VOKInterfaceClose(*folder, TRUE);
  return ended;
}

// --- Folders that are processed ----------------------------------------------------------------

CZCQJMapiFolderShouldBeProcessed::CZCQJMapiFolderShouldBeProcessed(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder));
}

BOOL CZCQJMapiFolderShouldBeProcessed::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, object);
  if (folder == nullptr) return ErrorFail();
  BOOL answer = FALSE;
  if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKMapiFolderIsForMessages), folder, &answer)) {
    return ErrorPropagate();
  }
  if (!answer) return TRUE;
  if (folder->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) {
    result = TRUE;
    return TRUE;
  }
  for (const CRuntimeClass* special :
       {RUNTIME_CLASS(CZCVOKMapiFolderIsDeletedItems), RUNTIME_CLASS(CZCVOKMapiFolderIsDrafts),
        RUNTIME_CLASS(CZCVOKMapiFolderIsOutbox)}) {
    if (!VOKEvaluateTempCondition(*this, special, folder, &answer)) return ErrorPropagate();
    if (answer) return TRUE;
  }
  result = TRUE;
  return TRUE;
}
