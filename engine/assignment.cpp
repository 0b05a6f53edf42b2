// Assignments: a process that applies its sub-processes and actions to every
// object of its kind its conditions and exceptions select, while its schedule
// is open, and the collection of assignments. A run first fills the interval
// log with the interval's objects, then takes them in the log's order, skipping
// those already completed, so a run stopped, failed or cut short by a restart
// resumes with the objects still open. Every change of an object's state is
// made under the log's change lock, as other threads read the states during a
// run. Whether an assignment kept in an external file is enabled is stored in
// its server's external-settings block, a file of its own; a new assignment
// gets its configuration number at once or is not added.
#include "engine/assignment.h"

#include <cstring>
#include <mutex>

#include "core/containers/infoblock_lock.h"
#include "config/xml/external_config.h"
#include "core/lock.h"
#include "core/seams.h"
#include "engine/assignment_interval_log.h"
#include "config/files/file_blocks.h"
#include "system/files/report_actions.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/block/names.h"
#include "infoblock/block/block_values.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/block_rules.h"
#include "system/files/report_csv.h"
#include "system/shares/share_blocks.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/win32/clock.h"

// Runs assignments over their objects and keeps the state of each object in an interval log.
// RunProcess starts the initialise action, which prepares the log and has a second action collect
// the objects and merge them into its list; the run then hands each open entry to ProcessItem.
// BeginItem, RunItem and EndItem work on the entry's record through m_currentRecord, which is set
// just for that time. ProcessAssociatedObjects closes the run by writing status and end. The kinds
// differ in their object class, texts and selection blocks, and the completed condition tells from
// the same records whether objects are still open.
constinit CVOKLock g_assignmentsExternalSettingsLock{kVOKLockTable, "g_assignmentsExternalSettingsLock"};

IMPLEMENT_DYNCREATE(CZPVOKAssignment, CVOKProcess)
IMPLEMENT_DYNCREATE(CZPVOKAssignmentExchangeMailboxes, CZPVOKAssignment)
IMPLEMENT_DYNCREATE(CZPVOKAssignmentPSTFiles, CZPVOKAssignment)
IMPLEMENT_DYNCREATE(CZPVOKAssignmentExchangePublicFolders, CZPVOKAssignment)
IMPLEMENT_DYNCREATE(CZIBVOKAssignments, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZAVOKAssignmentIntervalLogInitialize, CVOKAction)
IMPLEMENT_DYNCREATE(CZAVOKAssignmentIntervalLogInitializeObjects, CVOKAction)
IMPLEMENT_DYNCREATE(CZCVOKAssignmentIntervalLogCompleted, CVOKCondition)

VOKAssignmentObjectKinds& AssignmentObjectKinds() {
  // Built on the first call and handed out by reference, so that its function pointers can be
  // filled in from elsewhere. They may be null, and each use here tests them first.
  static VOKAssignmentObjectKinds kinds;
  return kinds;
}

namespace {

// Null comes back for a null entry as well as for one whose processing is of another class, so
// callers test the result before they touch the record.
CVOKInfoBlockAssociatedProcessing* ProcessingOf(const CVOKInfoBlockAssociated* entry) {
  return entry != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlockAssociatedProcessing, entry->GetProcessing()) : nullptr;
}

// Sets a flag for the life of a scope and clears it on every way out.
class CRunInProgressScope {
 public:
  explicit CRunInProgressScope(CZCVOKSchedule& schedule) : m_schedule(schedule) { m_schedule.SetRunInProgress(TRUE); }
  ~CRunInProgressScope() { m_schedule.SetRunInProgress(FALSE); }
  // Not to be copied: the copy's destructor would clear the flag while the first scope is still
  // running.
  CRunInProgressScope(const CRunInProgressScope&) = delete;
  CRunInProgressScope& operator=(const CRunInProgressScope&) = delete;

 private:
  CZCVOKSchedule& m_schedule;
};

// Marks a record failed under its log's change lock, as every change of a
// record's state is made: other threads read the states while the workers
// run (the processor's status collection). A lock that does not come in
// time still leaves the failure recorded.
// Gives a log's list the classes of the assignment's objects, so that its
// entries are read back with their processing records.
void ApplyObjectClasses(CZPVOKAssignment* assignment, CVOKInfoBlocksAssociated& list) {
  // Without an object class the list keeps the classes it has. With one, the record class comes
  // from the registered function, or stays the list's own when there is none or it has no answer.
  const CRuntimeClass* objectClass = assignment->GetObjectClass();
  if (objectClass == nullptr) return;
  const VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  const CRuntimeClass* recordClass = kinds.recordClassOf != nullptr ? kinds.recordClassOf(objectClass) : nullptr;
  if (recordClass == nullptr) recordClass = list.GetRecordClass();
  list.SetClasses(objectClass, recordClass);
}

// A null log means there is no lock to take. A lock that was taken is held until the function
// returns, so the status is written inside it.
void SetFailedUnderLogLock(CVOKInfoBlockAssociatedProcessing& record, CZIBVOKAssignmentIntervalLog* log) {
  CVOKInfoBlockLock lock;
  if (log != nullptr) log->LockChanges(lock);
  record.m_status.SetValue(CZPVOKAssignment::kObjectFailed);
}

}  // namespace

// --- Construction -------------------------------------------------------------------------

CZPVOKAssignment::CZPVOKAssignment(DWORD classId) : CVOKProcess(classId) {
  AddSubBlock(&m_schedule, 1, CString(u"Schedule"));
  // The schedule summary and the icon are worked out from other settings, so they are not saved;
  // the exclusions, the report file and the log switch are settings and are.
  AddDataItem(&m_summaryScheduleType, CVOKString(u"SummaryScheduleType"), kItemNotSaved);
  AddDataItem(&m_cacheIcon, CVOKString(u"CacheIcon"), kItemNotSaved);
  AddDataItem(&m_lookupExclusions, CVOKString(u"LookupExclusions"), kItemSaved);
  AddDataItem(&m_reportForObjectResourceFilename, CVOKString(u"ReportForObjectResourceFilename"), kItemSaved);
  AddDataItem(&m_writeIntervalLogs, CVOKString(u"WriteIntervalLogs"), kItemSaved);
  SetDataItemMode(&m_summaryScheduleType, 1);
  SetDataItemMode(&m_cacheIcon, 1);
  // The qualified call goes past this class's own GetDataItem, which hides the item for an
  // assignment kept in an external file, and reaches the item itself.
  if (CVOKObject* enabled = CVOKInfoBlock::GetDataItem(u"Enabled")) SetDataItemMode(enabled, 0);
  if (CVOKObject* configId = CVOKInfoBlock::GetDataItem(u"ConfigID")) SetUniqueKeyDataItem(configId, kItemNotSaved);
  const mBOOL yes(TRUE);
  SetDataItemValue(u"Configured", &yes);
  SetUserConfigured(TRUE);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
  // The progress of a run: reported to the assignment, never stored.
  m_progress.SetProgressID(kClassID);
  m_progress.SetParentLink(this);
}

CZPVOKAssignment::~CZPVOKAssignment() = default;

// Called by the constructor of each kind. The texts go in by slot, and RunProcess later asks for
// its start text by the same slot number, so the order of the arguments decides which message is
// written.
void CZPVOKAssignment::SetKindTexts(DWORD progressTextId, DWORD noObjectsCode, DWORD runStarted, DWORD runFinished,
                                    DWORD itemStarted, DWORD itemFinished, DWORD itemFailed) {
  m_progress.SetName(CString(u"Progress"));
  m_progress.SetDisplayNameResource(progressTextId);
  m_noObjectsCode.SetValue(noObjectsCode);
  SetTextResourceID(kTextRunStarted, runStarted);
  SetTextResourceID(kTextRunFinished, runFinished);
  SetTextResourceID(kTextItemStarted, itemStarted);
  SetTextResourceID(kTextItemFinished, itemFinished);
  SetTextResourceID(kTextItemFailed, itemFailed);
  SetTextResourceID(5, 15000839);
  SetTextResourceID(23, 15001787);
  // Every kind lists the message-folder process and the assignment among
  // the process classes of its run.
  GetSecondNumberList().Add(kProcessClassFolderMessages);
  GetSecondNumberList().Add(kClassID);
}

int CZPVOKAssignment::GetImageIndex(BOOL selected) const {
  (void)selected;
  auto* self = const_cast<CZPVOKAssignment*>(this);
  // For an external assignment the switch lies in the server's settings, outside this block. The
  // gate is therefore asked before the cache is used, and an icon cached while it was on gives way
  // to the off icon.
  if (VOKHasExternalConfigFile(*this) && !self->ConditionsCheckBeforeRun()) self->m_cacheIcon.SetValue(kIconOff);
  // Zero in the cache stands for not worked out yet, so any other value is returned as it is.
  if (m_cacheIcon.GetValue() != 0) return m_cacheIcon.GetValue();
  int icon = kIconOff;
  if (self->ConditionsCheckBeforeRun()) {
    switch (m_schedule.GetScheduleType()) {
      case 0: icon = 40; break;
      case 2: icon = 42; break;
      case 3: icon = 39; break;
      default: icon = 38; break;
    }
  }
  self->m_cacheIcon.SetValue(icon);
  return icon;
}

void CZPVOKAssignment::SetObjectClass(CVOKPtrRuntimeClass objectClass) {
  m_objectClass.Clear();
  m_objectClass.Attach(objectClass.GetClass());
}

void CZPVOKAssignment::AddUserBlock(CVOKInfoBlock& block) { AddUserConfiguredSubBlock(&block, FALSE); }

// For blocks whose classes this code knows by ID alone. An ID that is not registered, or that
// names something other than a block, adds nothing and raises no error, so the kind then simply
// lacks that condition. Blocks made here are not members, so the destructors do not list them.
void CZPVOKAssignment::AddUserBlockOfClass(DWORD classId) {
  const CRuntimeClass* blockClass = ClassRegistryGetClass(classId);
  if (blockClass == nullptr || !blockClass->IsDerivedFrom(RUNTIME_CLASS(CVOKInfoBlock))) return;
  CVOKInfoBlock* block = CreateSubBlock(blockClass, 1, CString(), -1);
  if (block == nullptr) return;
  // Attached through the table the block now sits in: switched off, as the
  // administrator switches it on.
  block->SetUserConfigured(TRUE);
  if (block->HasEnabledDataItem()) {
    const mBOOL off(FALSE);
    block->SetDataItemValue(u"Enabled", &off);
  }
}

// The members of a derived kind are destroyed before this base class is. Each kind's destructor
// therefore takes them out first, or the table of sub-blocks would still point to blocks that are
// gone.
void CZPVOKAssignment::RemoveMemberBlocks(std::initializer_list<CVOKInfoBlock*> blocks) {
  for (CVOKInfoBlock* block : blocks) RemoveSubBlock(block);
}

// One block that passes is enough, and those after it are not asked. An empty list gives FALSE.
BOOL CZPVOKAssignment::AnyPassesGate(std::initializer_list<CVOKInfoBlock*> blocks) {
  for (CVOKInfoBlock* block : blocks) {
    if (block->ConditionsCheckBeforeRun()) return TRUE;
  }
  return FALSE;
}

void CZPVOKAssignment::ClearUserBlocks(std::initializer_list<CVOKInfoBlock*> blocks) {
  // A reset block takes its class's defaults, which switch it on: it is
  // switched off again, or clearing a selection would open its gate.
  const mBOOL off(FALSE);
  for (CVOKInfoBlock* block : blocks) {
    // Clear has to come before the switch-off, as it puts the default back and would undo it.
    block->Clear();
    block->SetUserConfigured(TRUE);
    if (block->HasEnabledDataItem()) block->SetDataItemValue(u"Enabled", &off);
  }
}

CZPVOKAssignmentExchangeMailboxes::CZPVOKAssignmentExchangeMailboxes(DWORD classId) : CZPVOKAssignment(classId) {
  SetObjectClass(CVOKPtrRuntimeClass(MailObjectClass(VOKMailObjectKind::kMailbox)));
  SetKindTexts(15001236, 16000275, 15001242, 15001243, 15000510, 15000511, 15000509);
  AddUserBlock(m_mailboxSpecific);
  AddUserBlock(m_mailboxStore);
  AddUserBlock(m_storageGroup);
  // The server is added as a plain sub-block, not as one the user configures, and it does not
  // count as a selection below.
  AddSubBlock(&m_server, 1);
  // The directory-user kinds: the user's groups, container, display-name
  // and e-mail words, and their exceptions.
  AddUserBlockOfClass(14000169);
  AddUserBlockOfClass(14000171);
  AddUserBlockOfClass(14000197);
  AddUserBlockOfClass(14000198);
  AddUserBlockOfClass(14000172);
  AddUserBlock(m_storageGroupException);
  AddUserBlock(m_mailboxStoreException);
  AddUserBlockOfClass(14000170);
  AddUserBlock(m_mailboxSpecificException);
  AddUserBlockOfClass(14000201);
  AddUserBlockOfClass(14000202);
}

CZPVOKAssignmentExchangeMailboxes::~CZPVOKAssignmentExchangeMailboxes() {
  // Must name each member block added in the constructor; a new member block belongs in both
  // places.
  RemoveMemberBlocks({&m_mailboxSpecific, &m_mailboxStore, &m_storageGroup, &m_server, &m_storageGroupException,
                      &m_mailboxStoreException, &m_mailboxSpecificException});
}

BOOL CZPVOKAssignmentExchangeMailboxes::SaveConfig(BOOL cache) {
  // The chosen mailboxes of the condition and of its exception are prepared before anything is
  // written, so a failure in either leaves the configuration unsaved.
  if (!m_mailboxSpecific.PrepareSelectedMailboxes()) return ErrorFailFrom(&m_mailboxSpecific);
  // The exception wraps a condition, and the mailboxes lie in that inner one. An exception that
  // holds none, or one of another class, has nothing to prepare.
  auto* excepted = DYNAMIC_DOWNCAST(CZCVOKExchangeMailboxSpecific, m_mailboxSpecificException.GetCondition());
  if (excepted != nullptr && !excepted->PrepareSelectedMailboxes()) return ErrorFailFrom(excepted);
  return CZPVOKAssignment::SaveConfig(cache);
}

BOOL CZPVOKAssignmentExchangeMailboxes::HasObjectSelections() {
  // The same six blocks as in ClearObjectSelections. A block listed here but not there could still
  // report a selection after clearing. The blocks added by class ID count in neither.
  return AnyPassesGate({&m_storageGroup, &m_storageGroupException, &m_mailboxStore, &m_mailboxStoreException,
                        &m_mailboxSpecific, &m_mailboxSpecificException});
}

void CZPVOKAssignmentExchangeMailboxes::ClearObjectSelections() {
  ClearUserBlocks({&m_storageGroup, &m_storageGroupException, &m_mailboxStore, &m_mailboxStoreException,
                   &m_mailboxSpecific, &m_mailboxSpecificException});
}

CZPVOKAssignmentPSTFiles::CZPVOKAssignmentPSTFiles(DWORD classId) : CZPVOKAssignment(classId) {
  SetObjectClass(CVOKPtrRuntimeClass(MailObjectClass(VOKMailObjectKind::kArchiveFile)));
  SetKindTexts(15001238, 16000276, 15000500, 15000501, 15000502, 15000503, 15000508);
  AddUserBlock(m_specificActive);
  AddUserBlock(m_belongsToFolder);
  // The extension is fixed by the kind and not chosen by the user: it is filled in here and the
  // block is added as a plain sub-block.
  m_extension.GetExtensions().Add(u"pst");
  AddSubBlock(&m_extension, 1);
  AddUserBlock(m_wordsName);
  AddUserBlock(m_size);
  AddUserBlock(m_dateCreated);
  AddUserBlock(m_specificActiveException);
  AddUserBlock(m_wordsNameException);
  AddUserBlock(m_sizeException);
  AddUserBlock(m_dateCreatedException);
  m_belongsToFolderException.SetEditorWindowClassID(17000255);
  AddUserBlock(m_belongsToFolderException);
}

CZPVOKAssignmentPSTFiles::~CZPVOKAssignmentPSTFiles() {
  RemoveMemberBlocks({&m_specificActive, &m_belongsToFolder, &m_extension, &m_wordsName, &m_size, &m_dateCreated,
                      &m_specificActiveException, &m_wordsNameException, &m_sizeException, &m_dateCreatedException,
                      &m_belongsToFolderException});
}

CZPVOKAssignmentExchangePublicFolders::CZPVOKAssignmentExchangePublicFolders(DWORD classId)
    : CZPVOKAssignment(classId) {
  SetObjectClass(CVOKPtrRuntimeClass(MailObjectClass(VOKMailObjectKind::kPublicFolder)));
  SetKindTexts(15001237, 16000274, 15001244, 15001245, 15000906, 15000908, 15000907);
  AddUserBlock(m_folderSpecific);
  AddSubBlock(&m_server, 1);
  AddSubBlock(&m_forMessages, 1);
  AddUserBlock(m_folderSpecificException);
  AddUserBlock(m_wordsDisplayName);
  AddUserBlock(m_wordsDisplayNameException);
}

CZPVOKAssignmentExchangePublicFolders::~CZPVOKAssignmentExchangePublicFolders() {
  RemoveMemberBlocks({&m_folderSpecific, &m_server, &m_forMessages, &m_folderSpecificException, &m_wordsDisplayName,
                      &m_wordsDisplayNameException});
}

BOOL CZPVOKAssignmentExchangePublicFolders::HasObjectSelections() {
  // The two display-name conditions are user blocks too, but they do not count as a selection and
  // keep their settings when the selections are cleared.
  return AnyPassesGate({&m_folderSpecific, &m_folderSpecificException});
}

void CZPVOKAssignmentExchangePublicFolders::ClearObjectSelections() {
  ClearUserBlocks({&m_folderSpecific, &m_folderSpecificException});
}

// --- The interval log ---------------------------------------------------------------------

CZIBVOKAssignmentIntervalLog* CZPVOKAssignment::GetIntervalLog() const {
  // The cast needs no check of its own, as the search is by this very class; a log that is not
  // found stays null, and callers test for that.
  return static_cast<CZIBVOKAssignmentIntervalLog*>(
      FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), FALSE, TRUE));
}

CVOKInfoBlocksAssociated* CZPVOKAssignment::GetLogAssociatedObjects() const {
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  if (log == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, log->FindSubBlock(u"AssociatedObjects"));
}

CVOKInfoBlockAssociated* CZPVOKAssignment::FindLogEntry(const CVOKObject* key) const {
  CVOKInfoBlocksAssociated* list = GetLogAssociatedObjects();
  // An empty key is turned away before the search, so it cannot match an entry that has no key
  // itself.
  if (key == nullptr || key->IsEmpty() || list == nullptr) return nullptr;
  return list->GetRecords().FindByKey(key);
}

BOOL CZPVOKAssignment::IsRecordPending(CVOKInfoBlockAssociated* entry) {
  // An assignment whose gate is shut has no pending objects, whatever its records say.
  if (!ConditionsCheckBeforeRun()) return FALSE;
  const CVOKInfoBlockAssociatedProcessing* record = ProcessingOf(entry);
  if (record == nullptr || record->m_removed.GetValue()) return FALSE;
  const DWORD status = record->m_status.GetValue();
  // Narrower than the test in RunProcess, which passes over completed records alone. A failed
  // record is not pending here, yet a run that comes to it processes it again.
  return (status == kObjectNotProcessed || status == kObjectStopped) ? TRUE : FALSE;
}

BOOL CZPVOKAssignment::IsObjectPending(const CVOKObject* key) {
  CVOKInfoBlockAssociated* entry = FindLogEntry(key);
  return entry != nullptr ? IsRecordPending(entry) : FALSE;
}

BOOL CZPVOKAssignment::CollectLogProcessingData(CVOKArrayPtr& records) {
  CVOKInfoBlocksAssociated* list = GetLogAssociatedObjects();
  if (list == nullptr) return ErrorFail();
  for (INT i = 0; i < list->GetCount(); ++i) {
    CVOKInfoBlockAssociatedProcessing* record = ProcessingOf(list->GetAt(i));
    // One entry without a processing record fails the whole call; the records added before it stay
    // in the caller's array.
    if (record == nullptr) return ErrorFail();
    records.AddPtr(static_cast<CVOKObject*>(record));
  }
  return TRUE;
}

// --- Saving the log -------------------------------------------------------------------------

BOOL CZPVOKAssignment::SaveIntervalLog(CZIBVOKAssignmentIntervalLog* log) {
  if (!log->SaveConfig(FALSE)) return ErrorFailFrom(log);
  return TRUE;
}

BOOL CZPVOKAssignment::UpdateRunState() {
  // With log writing off there is nothing to save, and that counts as success, so callers need not
  // ask first.
  if (!GetWriteIntervalLogs()) return TRUE;
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  if (log == nullptr) return ErrorFail();
  {
    CVOKInfoBlockLock lock;
    if (!log->LockChanges(lock)) return ErrorFailCancelled();
    if (!SaveIntervalLog(log)) return FALSE;
  }
  // Called after the block above has given the lock back, as WriteTextLog takes it itself. TRUE
  // writes the text whether or not it is due.
  WriteTextLog(log, TRUE);
  return TRUE;
}

// Returns nothing, as a text log that cannot be written must not fail the run: its errors are
// logged here and the assignment gets back the errors it had before. The loop repeats with a new
// start time and a new copy for as long as EndTextLogWrite asks for it.
void CZPVOKAssignment::WriteTextLog(CZIBVOKAssignmentIntervalLog* log, BOOL always) {
  if (log->GetTextLogTemplate().IsEmpty()) return;
  if (!always && !log->IsTextLogDue()) return;
  if (!log->RequestTextLog()) return;
  // The errors held on entry are put aside, as each round clears the list to tell its own errors
  // apart.
  CVOKErrors before;
  before.CopyErrorsFrom(this);
  ULONGLONG start = 0;
  do {
    start = GetTickCount64();
    ClearErrors();
    // The text log is made of a copy of the log outside the service's tree,
    // so that its lookups walk the copy alone and never the blocks the
    // other workers change. The copy is taken under the change lock; the
    // text is made and written after the lock is given back, so that the
    // other workers' changes of the log never wait for it.
    CVOKString displayName;  // outlives the copy that names it
    CVOKPtrAutoDeleteObjectInfoBlock copy;
    BOOL copied = FALSE;
    {
      CVOKInfoBlockLock lock;
      if (!log->LockChanges(lock)) {
        ErrorFailCancelled();
      } else {
        // The requests are taken under the same lock as the copy, so no change of the log can fall
        // between the two and be counted as written without being in the copy.
        log->TakeTextLogRequests();
        copied = log->CreateCopy(copy, nullptr) && copy.GetPtr() != nullptr;
        if (!copied) CopyErrorsFrom(log);
      }
    }
    if (!copied || !WriteTextLogOf(copy.GetPtr(), log->GetTextLogTemplate(), displayName)) {
      // Makes sure there is an error to log when the failed step left none.
      if (GetErrorCount() == 0) ErrorFail();
      LogRunErrors(0, this);
    }
  } while (log->EndTextLogWrite(start));
  // Puts back what was held on entry. RecordRunFailure relies on this: it counts the errors after
  // the save to decide whether to add one.
  ClearErrors();
  CopyErrorsFrom(&before);
}

BOOL CZPVOKAssignment::WriteTextLogOf(CVOKInfoBlock* copy, const CString& resourceFilename, CVOKString& displayName) {
  // The copy is given the assignment's name and its text logs folder (where
  // the assignment names one).
  copy->SetParentLink(nullptr);
  // A folder that cannot be expanded or is empty is no failure: the copy then keeps the value it
  // brought along.
  CVOKPtrAutoDeleteObject value;
  if (VOKGetDataItemValueExpanded(*this, CString(u"TextLogsFolderPath"), value) && value.GetObject() != nullptr) {
    copy->SetDataItemValue(u"FolderPathLogsSingle", value.GetObject());
  }
  CVOKPtrAutoDeleteObject name;
  if (VOKGetDataItemValueExpanded(*this, CString(u"DisplayName"), name)) {
    if (const auto* text = DYNAMIC_DOWNCAST(CVOKString, name.GetObject())) displayName = text->GetCString();
  }
  if (!copy->HasDataItem(u"DisplayName")) {
    // The added item refers to the caller's string instead of holding a text of its own. That is
    // why displayName is passed in: a local string would be gone while the copy still refers to
    // it.
    copy->AddDataItem(&displayName, CVOKString(u"DisplayName"), kItemNotSaved);
  } else {
    copy->SetDataItemValue(u"DisplayName", &displayName);
  }
  // Drops what the optional lookups above may have left behind, so that the errors after this line
  // belong to the report.
  ClearErrors();
  CZIBVOKResourceFileData definition;
  definition.GetResourceFilename() = CVOKString(resourceFilename);
  return VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKReportWrite)), copy, &definition, nullptr);
}

BOOL CZPVOKAssignment::RecordRunFailure() {
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  if (log == nullptr) return ErrorFail();
  CVOKString text;
  // The text is made before the save, while the assignment holds the errors of the run and none
  // from saving.
  GetErrorsText(text, TRUE, FALSE);
  log->SetErrorText(text.GetCString());
  log->SetStatus(CZIBVOKAssignmentIntervalLog::kStatusFailed);
  // The run failed whether or not the log could record it: the caller hears
  // FALSE, with the run's errors or those of the failed save.
  UpdateRunState();
  // Callers pass the FALSE on as their own result, so at least one error has to stand behind it.
  if (GetErrorCount() == 0) ErrorFail();
  return FALSE;
}

// The base has no selection blocks. A kind that has some overrides this together with
// ClearObjectSelections.
BOOL CZPVOKAssignment::HasObjectSelections() { return FALSE; }

void CZPVOKAssignment::ClearObjectSelections() {}

// Called after a merge with the entries that are new to the log. A kind that has to do more for
// them overrides it; here there is nothing to do.
BOOL CZPVOKAssignment::GetObjects(CVOKArrayPtr& /*newEntries*/) { return TRUE; }

// Gives the latest end among the records: with ends of 10:05, none and 10:02 the result is 10:05.
// Entries without a record or a valid end are passed over, and when none has ended the result is
// an invalid time, which the caller must test. The caller holds the log's lock.
CVOKTime CZPVOKAssignment::LastObjectEnd(CVOKInfoBlocksAssociated& list) {
  CVOKTime last;
  for (INT i = 0; i < list.GetCount(); ++i) {
    const CVOKInfoBlockAssociatedProcessing* record = ProcessingOf(list.GetAt(i));
    if (record == nullptr || !record->m_end.IsValid()) continue;
    if (!last.IsValid() || record->m_end.IsAfter(last)) last = record->m_end;
  }
  return last;
}

BOOL CZPVOKAssignment::ProcessAssociatedObjects() {
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  if (log == nullptr) return ErrorFail();
  auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, log->FindSubBlock(u"AssociatedObjects"));
  if (list == nullptr) {
    ErrorFail();
    return RecordRunFailure();
  }
  // Workers change the records' states and save the log under the log's
  // lock, and one left running at a stop may still do so: the states are
  // read, and the log's end written, under it too.
  BOOL allProcessed = FALSE;
  CVOKTime lastObjectEnd;
  {
    CVOKInfoBlockLock lock;
    if (!log->LockChanges(lock)) return ErrorFailCancelled();
    allProcessed = list->AreAllProcessed();
    lastObjectEnd = LastObjectEnd(*list);
  }
  // Three outcomes: all objects processed gives completed; otherwise the schedule decides between
  // incomplete with the interval still open, where a later run can go on, and incomplete with the
  // interval over.
  DWORD status = CZIBVOKAssignmentIntervalLog::kStatusCompleted;
  if (!allProcessed) {
    BOOL open = FALSE;
    if (!m_schedule.EvaluateObject(log, &open)) return ErrorFailFrom(&m_schedule);
    status = open ? CZIBVOKAssignmentIntervalLog::kStatusIncompleteOpen
                  : CZIBVOKAssignmentIntervalLog::kStatusIncompleteOver;
  }
  {
    CVOKInfoBlockLock lock;
    if (!log->LockChanges(lock)) return ErrorFailCancelled();
    // A run that completed keeps the end it was given once its last object
    // had ended; a later call (its window closing, the service's stop)
    // moves it only when an object ended after it.
    const CVOKTime& end = log->GetTimeEndActual();
    // Worked out before SetStatus below, as it compares the old status with the new one. Say the
    // log was completed with an end of 10:10: a last object that ended at 10:05 leaves the end
    // alone, while one that ended at 10:12 moves it to now.
    const BOOL ended = log->GetStatus() == CZIBVOKAssignmentIntervalLog::kStatusCompleted &&
                       status == CZIBVOKAssignmentIntervalLog::kStatusCompleted && end.IsValid() &&
                       !(lastObjectEnd.IsValid() && lastObjectEnd.IsAfter(end));
    log->SetStatus(status);
    if (!ended) log->GetTimeEndActual() = CVOKTime::GetCurrentTime();
  }
  return UpdateRunState();
}

// --- The run ----------------------------------------------------------------------------------

BOOL CZPVOKAssignment::RunProcess(CVOKObject* /*object*/) {
  BOOL open = FALSE;
  // The return value tells whether the schedule could be evaluated, and open carries its answer. A
  // closed schedule fails the run as well, before the log is touched.
  if (!m_schedule.EvaluateObject(this, &open)) return ErrorFailFrom(&m_schedule);
  if (!open) return ErrorFail();
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKAssignmentIntervalLogInitialize)), this, nullptr,
                        nullptr)) {
    return ErrorPropagate();
  }
  // From here on the flag is cleared on each way out, the early returns included.
  const CRunInProgressScope running(m_schedule);
  // Fetched after the initialisation, which reads the log back and merges the objects found now
  // into its list.
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  CVOKInfoBlocksAssociated* list = GetLogAssociatedObjects();
  if (log == nullptr || list == nullptr) {
    ErrorFail();
    // A failure can be recorded only where there is a log to hold it.
    return log != nullptr ? RecordRunFailure() : FALSE;
  }
  m_progress.SetTotal(list->GetCount());
  m_progress.SetPosition(0);
  WriteLogTextOfKind(kTextRunStarted, 0, nullptr);

  for (INT i = 0; i < list->GetCount(); ++i) {
    // Leaves the loop but not the method, so a stopped run still gets its status and end written
    // below.
    if (CheckPauseAndStop()) break;
    // Counted before completed entries are skipped, so a resumed run reaches its total too: with
    // ten entries, six of them done, the position still goes from 1 to 10.
    ReportProgressAdd(&m_progress, 1);
    CVOKInfoBlockAssociated* entry = list->GetAt(i);
    CVOKInfoBlockAssociatedProcessing* record = ProcessingOf(entry);
    if (record == nullptr) {
      ErrorFail();
      return RecordRunFailure();
    }
    // Objects that were started, stopped or failed earlier are taken again; only completed ones
    // are passed over.
    if (record->m_status.GetValue() == kObjectCompleted) continue;
    // The steps called from ProcessItem and the value InfoBlockAssociatedProcessing find the
    // record through this pointer. It is reset after each object, so it does not outlast the
    // object it belongs to.
    m_currentRecord = record;
    CVOKPtrAutoDeleteObject holder;
    CVOKInfoBlock* item = entry->LoadInfoBlock(holder);
    if (item == nullptr) {
      m_currentRecord = nullptr;
      return ErrorFail();
    }
    // A failed object does not end the run: its record is marked and the next object follows.
    if (!ProcessItem(item)) SetFailedUnderLogLock(*record, log);
    m_currentRecord = nullptr;
  }
  ReportProgressEnd(&m_progress);
  if (!ProcessAssociatedObjects()) return ErrorPropagate();
  ReportProgressReset(&m_progress);
  return TRUE;
}

// Checks what the three steps share. A missing record fails, as a step makes sense only while
// RunProcess has an object in hand. A missing log does not fail here; the steps test it where they
// need it.
BOOL CZPVOKAssignment::GetStepState(CVOKInfoBlock* item, CZIBVOKAssignmentIntervalLog*& log) {
  log = GetIntervalLog();
  if (item == nullptr || m_currentRecord == nullptr) return ErrorFail();
  return TRUE;
}

BOOL CZPVOKAssignment::BeginItem(CVOKInfoBlock* item) {
  CZIBVOKAssignmentIntervalLog* log = nullptr;
  if (!GetStepState(item, log)) return FALSE;
  {
    CVOKInfoBlockLock lock;
    if (log != nullptr && !log->LockChanges(lock)) return ErrorFailCancelled();
    // Wipes what an earlier attempt left in the record before the new start is set.
    m_currentRecord->Clear();
    m_currentRecord->m_start = CVOKTime::GetCurrentTime();
    m_currentRecord->m_status.SetValue(kObjectStarted);
    if (GetWriteIntervalLogs()) {
      if (log == nullptr) return ErrorFail();
      // Saved as started before any process runs, so that after a restart the file shows an object
      // that was begun and not completed, and the next run takes it again. The lock ends with this
      // block and is not held while the processes work.
      if (!log->SaveEntryChange(m_currentRecord)) return ErrorFailFrom(log);
    }
  }
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* process = DYNAMIC_DOWNCAST(CVOKProcess, GetSubBlockAt(i));
    // Sub-processes that are switched off or whose conditions fail are skipped, not counted as
    // errors.
    if (process == nullptr || !process->ConditionsCheckBeforeRun()) continue;
    if (!process->RunForObject(item)) {
      // The record is marked here, where the failure is known, and the remaining processes are not
      // run for this object.
      SetFailedUnderLogLock(*m_currentRecord, log);
      return ErrorFailFrom(process);
    }
    process->SetMainStepOnly(TRUE);
  }
  return TRUE;
}

BOOL CZPVOKAssignment::RunItem(CVOKInfoBlock* item) {
  CZIBVOKAssignmentIntervalLog* log = nullptr;
  if (!GetStepState(item, log)) return FALSE;
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    // BeginItem ran the sub-blocks that are processes; this step runs those that are actions, in
    // table order, and stops at the first that fails.
    auto* action = DYNAMIC_DOWNCAST(CVOKAction, GetSubBlockAt(i));
    if (action == nullptr || !action->ConditionsCheckBeforeRun()) continue;
    if (!action->Run(item, FALSE)) {
      SetFailedUnderLogLock(*m_currentRecord, log);
      return ErrorFailFrom(action);
    }
  }
  return TRUE;
}

BOOL CZPVOKAssignment::EndItem(CVOKInfoBlock* item) {
  CZIBVOKAssignmentIntervalLog* log = nullptr;
  if (!GetStepState(item, log)) return FALSE;
  {
    CVOKInfoBlockLock lock;
    if (log != nullptr && !log->LockChanges(lock)) return ErrorFailCancelled();
    m_currentRecord->m_end = CVOKTime::GetCurrentTime();
    const DWORD status = m_currentRecord->m_status.GetValue();
    // A failure set by an earlier step stays. Any other state becomes stopped when the thread was
    // asked to stop, which IsRecordPending counts as still open, and completed otherwise, also
    // when there is no thread information.
    if (status != kObjectCompleted && status != kObjectFailed) {
      const CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
      m_currentRecord->m_status.SetValue(info != nullptr && info->IsStopRequested() ? kObjectStopped
                                                                                    : kObjectCompleted);
    }
    // Leaving from inside the block gives the lock back too, as it is released when the object
    // goes out of scope.
    if (!GetWriteIntervalLogs()) return TRUE;
    if (log == nullptr) return ErrorFail();
    if (!log->SaveEntryChange(m_currentRecord)) return ErrorFailFrom(log);
  }
  // Outside the lock, which WriteTextLog takes itself. FALSE leaves it to the log to say whether a
  // text is due, so not each object costs a whole report.
  WriteTextLog(log, FALSE);
  return TRUE;
}

// Saves the record of the object in hand between the steps. Outside an object it fails; with log
// writing off it succeeds without saving.
BOOL CZPVOKAssignment::SaveCurrentRecord() {
  if (m_currentRecord == nullptr) return ErrorFail();
  if (!GetWriteIntervalLogs()) return TRUE;
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  if (log == nullptr) return ErrorFail();
  CVOKInfoBlockLock lock;
  if (!log->LockChanges(lock)) return ErrorFailCancelled();
  return log->SaveEntryChange(m_currentRecord) ? TRUE : ErrorFailFrom(log);
}

BOOL CZPVOKAssignment::RunForSubBlocks(CVOKObject* /*object*/) {
  CZIBVOKAssignmentIntervalLog* log = GetIntervalLog();
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* process = DYNAMIC_DOWNCAST(CVOKProcess, GetSubBlockAt(i));
    if (process == nullptr || !process->ConditionsCheckBeforeRun()) continue;
    // The processes get the log itself, not an object of the list, and their results do not change
    // the outcome. The log may be null here.
    process->RunForObjectDefault(log);
  }
  // The progress goes back to 0 of 0 and the parent is told, so no old position stays on show.
  m_progress.SetTotal(0);
  m_progress.SetPosition(0);
  NotifyParent(&m_progress);
  return TRUE;
}

// --- Named values ---------------------------------------------------------------------------

BOOL CZPVOKAssignment::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"Enabled") && VOKHasExternalConfigFile(*this)) {
    BOOL enabled = FALSE;
    if (!ReadExternalEnabled(enabled)) return FALSE;
    // This value is made for the call and handed over to the holder. The members and the record
    // below are passed with FALSE, as they go on belonging to the assignment and its log.
    holder.HoldObject(new mBOOL(enabled), TRUE);
    return TRUE;
  }
  if (VOKIsSameName(name, u"InfoBlockAssociatedProcessing")) {
    if (m_currentRecord == nullptr) return ErrorFail();
    holder.HoldObject(m_currentRecord, FALSE);
    return TRUE;
  }
  if (VOKIsSameName(name, u"SummaryScheduleType")) {
    // The text is loaded once and then kept. An unknown schedule type fails before anything is
    // kept, so a later call tries again.
    if (m_summaryScheduleType.GetCString().IsEmpty()) {
      DWORD textId = 0;
      switch (m_schedule.GetScheduleType()) {
        case 0: textId = 15000837; break;
        case 1: textId = 15000834; break;
        case 2: textId = 15000835; break;
        case 3: textId = 15000836; break;
        default: return ErrorFail();
      }
      if (!LoadTextResource(textId, m_summaryScheduleType, FALSE)) return ErrorPropagate();
    }
    holder.HoldObject(&m_summaryScheduleType, FALSE);
    return TRUE;
  }
  if (VOKIsSameName(name, u"CacheIcon")) {
    if (m_cacheIcon.GetValue() == 0) m_cacheIcon.SetValue(GetImageIndex(FALSE));
    holder.HoldObject(&m_cacheIcon, FALSE);
    return TRUE;
  }
  return CVOKProcess::GetComputedValue(name, holder);
}

CVOKObject* CZPVOKAssignment::GetDataItem(const CString& name) const {
  // Null keeps callers from using the item stored in the assignment, which does not count for an
  // external one; the state comes from GetComputedValue instead.
  if (VOKIsSameName(name, u"Enabled") && VOKHasExternalConfigFile(*this)) return nullptr;
  if (VOKIsSameName(name, u"InfoBlockAssociatedProcessing")) return m_currentRecord;
  return CVOKProcess::GetDataItem(name);
}

BOOL CZPVOKAssignment::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (VOKIsSameName(name, u"SummaryObjects")) {
    out = GetLogAssociatedObjects();
    return out != nullptr ? TRUE : ErrorFail();
  }
  return CVOKProcess::GetNamedObject(name, out);
}

// --- Enabled state of external assignments -----------------------------------------------

CZIBVOKAssignmentsExternalSettings* CZPVOKAssignment::GetAssignmentsExternalSettings() {
  // Climbs to the nearest server above. An assignment that hangs under none gets null, and the
  // callers turn that into a failure.
  CVOKInfoBlock* server = GetParent();
  while (server != nullptr && !VOKIsServerBlock(server)) server = server->GetParent();
  if (server == nullptr) return nullptr;
  // Assignments on several threads may ask at once: the server gets one
  // settings block.
  const CVOKLockGuard lock(g_assignmentsExternalSettingsLock);
  CVOKInfoBlock* found = server->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKAssignmentsExternalSettings), FALSE, TRUE);
  if (found == nullptr) {
    // Kept in a file of its own, not in the server's.
    found = server->CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentsExternalSettings), 0, CString(), -1);
  }
  return static_cast<CZIBVOKAssignmentsExternalSettings*>(found);
}

// Two answers: the return value says whether the state could be read, and enabled holds the state.
// On a failure enabled is not to be used.
BOOL CZPVOKAssignment::ReadExternalEnabled(BOOL& enabled) {
  enabled = FALSE;
  CZIBVOKAssignmentsExternalSettings* settings = GetAssignmentsExternalSettings();
  if (settings == nullptr) return ErrorFail();
  BOOL failed = FALSE;
  enabled = settings->IsExternalAssignmentEnabled(this, this, &failed);
  return failed ? FALSE : TRUE;
}

BOOL CZPVOKAssignment::IsEnabled() const {
  if (!VOKHasExternalConfigFile(*this)) return CVOKProcess::IsEnabled();
  BOOL enabled = FALSE;
  // A state that cannot be read counts as off, so an assignment does not run on a guess. The read
  // comes first in the condition, as it fills the variable tested after it.
  return const_cast<CZPVOKAssignment*>(this)->ReadExternalEnabled(enabled) && enabled ? TRUE : FALSE;
}

BOOL CZPVOKAssignment::SetDataItemValue(const CString& name, const CVOKObject* value) {
  if (!VOKIsSameName(name, u"Enabled") || !VOKHasExternalConfigFile(*this))
    return CVOKProcess::SetDataItemValue(name, value);
  // For an external assignment the value is not stored here but sent to the server's settings,
  // which enable or disable it. Anything but an mBOOL is refused before those settings are looked
  // up.
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(mBOOL))) return ErrorFail();
  CZIBVOKAssignmentsExternalSettings* settings = GetAssignmentsExternalSettings();
  if (settings == nullptr) return ErrorFail();
  // A ConfigID of 0 or no external path fails with the general failure.
  return static_cast<const mBOOL*>(value)->GetValue() ? settings->EnableExternalAssignment(this, this)
                                                      : settings->DisableExternalAssignment(this, this);
}

// --- Collections ------------------------------------------------------------------------------

CZIBVOKAssignments::CZIBVOKAssignments(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZPVOKAssignment), 1);
  SetImageIndex(38, -1);
}

BOOL CZIBVOKAssignments::AddDynamicSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result) {
  if (!CVOKInfoBlock::AddDynamicSubBlock(settings, result)) return FALSE;
  auto* made = DYNAMIC_DOWNCAST(CZPVOKAssignment, result.GetTyped());
  // Blocks of another class and assignments that already have a number are done at this point.
  if (made == nullptr || made->GetConfigID() != 0) return TRUE;
  if (VOKConfigIDAssign(*made)) return TRUE;
  // The errors are taken over while the block still exists. The caller's pointer is then cleared
  // before the block is removed, so it does not point to something that is gone.
  ErrorFailFrom(made);
  result.Clear();
  RemoveSubBlock(made);
  return FALSE;
}

// --- Initialisation ---------------------------------------------------------------------------

CZAVOKAssignmentIntervalLogInitialize::CZAVOKAssignmentIntervalLogInitialize(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKAssignmentIntervalLogInitialize::Execute(CVOKObject* object) {
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, object);
  CZIBVOKAssignmentIntervalLog* log = assignment != nullptr ? assignment->GetIntervalLog() : nullptr;
  if (log == nullptr) return ErrorFail();
  // Set before the log is read, as the entries are made with these classes while reading.
  ApplyObjectClasses(assignment, log->GetObjects());
  log->SetConfigID(assignment->GetConfigID());

  CZCVOKSchedule& schedule = assignment->GetSchedule();
  CVOKTime start;
  if (!schedule.GetCurrentOccurrenceStart(start)) return ErrorFailFrom(&schedule);
  // A schedule that can be evaluated but has no current occurrence gives an invalid start, and
  // without a start there is no interval to log.
  if (!start.IsValid()) return ErrorFail();
  log->GetTimeStartSchedule() = start;
  if (schedule.GetScheduleType() == CZCVOKSchedule::kImmediate) {
    // A run-now run keeps no log on disk.
    const mDWORD open(CZIBVOKAssignmentIntervalLog::kEndTypeOpen);
    schedule.SetDataItemValue(u"TimeEndType", &open);
    // From here on BeginItem, EndItem, SaveCurrentRecord and UpdateRunState leave out their saves,
    // as each of them asks this switch.
    assignment->SetWriteIntervalLogs(FALSE);
  }

  if (!VOKConfigReadIfNeeded(*log, CString(), FALSE)) return ErrorFailFrom(log);
  // Set again after the read, so that the log carries the assignment's classes and number whatever
  // the file held.
  ApplyObjectClasses(assignment, log->GetObjects());
  log->SetConfigID(assignment->GetConfigID());
  if (!log->GetTimeStartSchedule().IsValid()) log->GetTimeStartSchedule() = start;
  // Filled in only when the log has none, so a resumed run keeps its first start: begun at 22:00
  // and resumed at 22:40, the log still says 22:00.
  if (!log->GetTimeStartActual().IsValid()) log->GetTimeStartActual() = CVOKTime::GetCurrentTime();

  const auto* endType = DYNAMIC_DOWNCAST(mDWORD, schedule.GetDataItem(u"TimeEndType"));
  log->SetTimeEndType(endType != nullptr ? endType->GetValue() : 0);
  CVOKTime end;
  if (!schedule.GetOccurrenceEnd(start, end)) return ErrorFailFrom(&schedule);
  log->GetTimeEndSchedule() = end;
  log->SetInitiatedByScheduleType(schedule.GetScheduleType());

  IVOKApplication* app = GetApplication();
  CVOKString user;
  // The user's name is extra information: when it cannot be found, the item is left alone and the
  // initialisation goes on.
  if (app != nullptr &&
      app->ExpandPlaceholders(CVOKString(u"<%Application.AppWideObjects.ADUserCurrent.sAMAccountName%>"), log, user,
                              FALSE)) {
    log->SetDataItemValue(u"InitiatedByUser", &user);
  }

  WriteLogMessage(15001565, assignment);
  // The collection comes after the times and the classes are set and before the first save, so the
  // saved log holds its objects as well.
  if (!VOKRunTempAction(*assignment, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKAssignmentIntervalLogInitializeObjects)),
                        assignment, nullptr, nullptr)) {
    return ErrorFailFrom(assignment);
  }
  const CRuntimeClass* objectClass = assignment->GetObjectClass();
  if (objectClass != nullptr) {
    DWORD textId = 0;
    // The classes are told apart by name, so this code needs no reference to the mail classes. A
    // kind that is not named here leaves the ID at 0 and logs no message.
    if (std::strcmp(objectClass->m_lpszClassName, "CZIBVOKExchangeMailbox") == 0) textId = 15001566;
    if (std::strcmp(objectClass->m_lpszClassName, "CZIBVOKMapiPublicFolder") == 0) textId = 15001567;
    if (std::strcmp(objectClass->m_lpszClassName, "CZIBVOKPSTFile") == 0) textId = 15001568;
    if (textId != 0) WriteLogMessage(textId, assignment);
  }

  if (assignment->GetWriteIntervalLogs()) {
    CVOKStringResource folder;
    if (!log->ReadNamedValue(u"FolderPathLogsSingle", &folder)) return ErrorFailFrom(log);
    // The folder as it reads now is written back as the log's own value before the save, so the
    // stored log carries the path itself.
    log->SetDataItemValue(u"FolderPathLogsSingle", &folder);
    if (!assignment->UpdateRunState()) return ErrorFailFrom(assignment);
  }
  return TRUE;
}

// --- Object collection ------------------------------------------------------------------------

CZAVOKAssignmentIntervalLogInitializeObjects::CZAVOKAssignmentIntervalLogInitializeObjects(DWORD classId)
    : CVOKAction(classId) {}

BOOL CZAVOKAssignmentIntervalLogInitializeObjects::Execute(CVOKObject* object) {
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, object);
  CZIBVOKAssignmentIntervalLog* log = assignment != nullptr ? assignment->GetIntervalLog() : nullptr;
  CVOKInfoBlocksAssociated* list = log != nullptr ? VOKGetAssociatedObjects(*log) : nullptr;
  if (list == nullptr) return ErrorFail();

  // The objects are collected into a temporary list of the same class as the log's, without the
  // lock, and merged afterwards. Workers can go on using the log's list during the search, and a
  // failed search leaves that list as it was.
  CVOKPtrAutoDeleteObject freshHolder;
  if (!freshHolder.CreateObjectOfClass(CVOKPtrRuntimeClass(list->GetRuntimeClass()))) return ErrorFail();
  auto* fresh = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, freshHolder.GetPtr());
  if (fresh == nullptr) return ErrorFail();
  // The parent link lets lookups from the new list reach the log, though the list is not one of
  // its sub-blocks.
  fresh->SetParentLink(log);
  ApplyObjectClasses(assignment, *fresh);

  const VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  // A registered function does the search when there is one; otherwise the action registered under
  // the ID below does, and without either the initialisation fails.
  if (kinds.collectObjects != nullptr) {
    if (!kinds.collectObjects(assignment, assignment->GetObjectClass(), fresh)) return ErrorFailFrom(assignment);
  } else {
    const CRuntimeClass* collectClass = ClassRegistryGetClass(11000259);
    if (collectClass == nullptr ||
        !VOKRunTempAction(*assignment, CVOKPtrRuntimeClass(collectClass), assignment, fresh, nullptr)) {
      return ErrorFailFrom(assignment);
    }
  }

  // The merge changes entries that workers may be reading.
  CVOKInfoBlockLock lock;
  if (!log->LockChanges(lock)) return ErrorFailCancelled();
  CVOKArrayPtr added;
  if (!VOKMergeIntervalCollection(*list, *fresh, added)) return ErrorFail();
  // Given back by hand, before the end of the scope, so that GetObjects does its work on the new
  // entries without keeping the workers waiting.
  lock.Unlock();
  if (added.GetCount() > 0 && !assignment->GetObjects(added)) return ErrorFailFrom(assignment);
  return TRUE;
}

// --- Completion -------------------------------------------------------------------------------

CZCVOKAssignmentIntervalLogCompleted::CZCVOKAssignmentIntervalLogCompleted(DWORD classId) : CVOKCondition(classId) {}

// The return value says whether the question could be answered, and result holds the answer. An
// early return of TRUE with result still FALSE means not completed.
BOOL CZCVOKAssignmentIntervalLogCompleted::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, object);
  if (assignment == nullptr || !assignment->ConditionsCheckBeforeRun()) return ErrorFail();
  CZCVOKSchedule& schedule = assignment->GetSchedule();
  // A real-time assignment has no point at which it is completed, so its records are not looked
  // at.
  if (schedule.GetScheduleType() == CZCVOKSchedule::kRealTime) return TRUE;
  BOOL open = FALSE;
  if (!schedule.EvaluateObject(assignment, &open)) return ErrorFail();
  CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
  CVOKInfoBlocksAssociated* list = log != nullptr ? VOKGetAssociatedObjects(*log) : nullptr;
  if (list == nullptr) return ErrorFail();
  CVOKInfoBlockLock lock;
  if (!log->LockChanges(lock)) return ErrorFailCancelled();
  for (INT i = 0; i < list->GetCount(); ++i) {
    const CVOKInfoBlockAssociatedProcessing* record = VOKIntervalProcessingOf(list->GetAt(i));
    if (record == nullptr) return ErrorFail();
    if (record->m_removed.GetValue()) continue;
    const DWORD status = record->m_status.GetValue();
    // The same two states as in IsRecordPending count as open, and one such record settles the
    // answer. Completed, failed and a removed one that was not processed give completed; one
    // stopped record more gives not completed. An empty list is completed.
    if (status == CZPVOKAssignment::kObjectNotProcessed || status == CZPVOKAssignment::kObjectStopped) return TRUE;
  }
  result = TRUE;
  return TRUE;
}
