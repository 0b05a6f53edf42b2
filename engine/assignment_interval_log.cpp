// The interval log of an assignment: one schedule interval's scheduled and
// actual times, its objects with their processing records, and its status. It
// is a file of its own under the service's "Processing\Assignments\" folder,
// rewritten whole (temporary file and rename) when saved; the change of a
// single object's record goes to the journal beside it instead
// (assignment_interval_log_journal.cpp), and the log is rewritten once the
// journal has grown as large as the log, so rewrites stay linear in the
// changes. Work recorded as done is durable before its record: the folders
// whose flushes a walk put off are flushed first. Reading the log applies its
// journal; anything the journal cannot take falls back to a whole save.
#include "engine/assignment_interval_log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "engine/assignment_interval_log_journal_internal.h"
#include "engine/interval_log_holder.h"
#include "infoblock/config_services.h"
#include "infoblock/block/names.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/folder_flush.h"

IMPLEMENT_DYNCREATE(CZIBVOKAssignmentIntervalLog, CZIBVOKEventLogFile)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentIntervalLogExchangeMailboxes, CZIBVOKAssignmentIntervalLog)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentIntervalLogMapiPublicFolders, CZIBVOKAssignmentIntervalLog)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentIntervalLogPSTFiles, CZIBVOKAssignmentIntervalLog)

VOKServiceBlockFinder& ServiceBlockFinder() {
  static VOKServiceBlockFinder finder;
  return finder;
}

namespace {

// The waits for the change lock between its tries: on the clock, and the
// real time each gives the holder's work under a test clock.
constexpr DWORD kChangePollMs = 100;
constexpr auto kChangePollRealStep = std::chrono::milliseconds(20);

// The service block's class ID.
constexpr DWORD kServiceClassID = 13000059;

// The service block the block belongs to (ServiceBlockFinder); when the
// service layer does not answer or finds none, the nearest ancestor of the
// service class, else the nearest ancestor that declares "ExecutableFolder".
CVOKInfoBlock* ServiceOf(const CVOKInfoBlock* block) {
  if (ServiceBlockFinder().serviceOf != nullptr) {
    if (CVOKInfoBlock* service = ServiceBlockFinder().serviceOf(block)) return service;
  }
  if (const CRuntimeClass* serviceClass = ClassRegistryGetClass(kServiceClassID)) {
    if (CVOKInfoBlock* service = block->FindAncestorOfClass(serviceClass)) return service;
  }
  for (CVOKInfoBlock* parent = block->GetParent(); parent != nullptr; parent = parent->GetParent()) {
    if (parent->HasDataItem(u"ExecutableFolder")) return parent;
  }
  return nullptr;
}

DWORD ScheduleTypeText(DWORD type) {
  switch (type) {
    case 0: return 15000837;
    case 1: return 15000834;
    case 2: return 15000835;
    case 3: return 15000836;
    default: return 0;
  }
}

DWORD StatusText(DWORD status) {
  switch (status) {
    case 0: return 15001201;
    case 1: return 15001202;
    case 2: return 15001203;
    case 3: return 15001204;
    case 4: return 15001205;
    default: return 0;
  }
}

// The entries of the log's list that a fresh collection may find again, in
// list order. An entry found again is taken. Entries with a match key are
// also indexed by it when every entry of both lists is of one class (their
// comparison is then decided by the keys); the others are compared one by
// one, as every entry is without the index.
class MergeCandidates {
 public:
  MergeCandidates(CVOKInfoBlocksAssociated& list, const CVOKInfoBlocksAssociated& fresh) {
    const INT count = list.GetCount();
    m_entries.reserve(static_cast<size_t>(count));
    for (INT i = 0; i < count; ++i) m_entries.push_back(list.GetAt(i));
    m_taken.assign(m_entries.size(), false);
    m_indexed = SingleClass(list, fresh);
    if (!m_indexed) return;
    std::u16string key;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (m_entries[i] != nullptr && m_entries[i]->GetMatchKey(key)) {
        m_byKey[key].positions.push_back(i);
      } else {
        m_unkeyed.push_back(i);
      }
    }
  }

  // FALSE when an entry of the list is missing.
  BOOL IsValid() const {
    for (const CVOKInfoBlockAssociated* entry : m_entries) {
      if (entry == nullptr) return FALSE;
    }
    return TRUE;
  }

  // The first entry not yet taken that compares equal with the fresh one,
  // taken now; null when there is none.
  CVOKInfoBlockAssociated* Take(const CVOKInfoBlockAssociated* fresh) {
    size_t found = kNone;
    std::u16string key;
    if (m_indexed && fresh->GetMatchKey(key)) {
      const auto bucket = m_byKey.find(key);
      if (bucket != m_byKey.end()) found = FirstFree(bucket->second);
      // An entry without a match key may still compare equal by its values.
      found = FirstEqual(m_unkeyed, fresh, found);
    } else {
      found = FirstEqualOfAll(fresh);
    }
    if (found == kNone) return nullptr;
    m_taken[found] = true;
    return m_entries[found];
  }

  // Calls the function with every entry not taken, in list order.
  template <class Function>
  void ForEachLeft(Function function) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (!m_taken[i]) function(m_entries[i]);
    }
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  struct Bucket {
    std::vector<size_t> positions;  // in list order
    size_t next = 0;                // the positions before it are taken
  };

  static BOOL SingleClass(const CVOKInfoBlocksAssociated& list, const CVOKInfoBlocksAssociated& fresh) {
    const CRuntimeClass* recordClass = nullptr;
    for (const CVOKInfoBlocksAssociated* entries : {&list, &fresh}) {
      for (INT i = 0; i < entries->GetCount(); ++i) {
        const CVOKInfoBlockAssociated* entry = entries->GetAt(i);
        if (entry == nullptr) return FALSE;
        if (recordClass == nullptr) recordClass = entry->GetRuntimeClass();
        if (entry->GetRuntimeClass() != recordClass) return FALSE;
      }
    }
    return TRUE;
  }

  size_t FirstFree(Bucket& bucket) const {
    while (bucket.next < bucket.positions.size() && m_taken[bucket.positions[bucket.next]]) ++bucket.next;
    return bucket.next < bucket.positions.size() ? bucket.positions[bucket.next] : kNone;
  }

  BOOL IsEqualAt(size_t position, const CVOKInfoBlockAssociated* fresh) const {
    int equal = 0;
    return !m_taken[position] && m_entries[position]->Compare(fresh, equal) && equal == 1 ? TRUE : FALSE;
  }

  // The first position of the list (ascending) before the limit whose entry
  // compares equal; else the limit. Taken positions leave the list.
  size_t FirstEqual(std::vector<size_t>& positions, const CVOKInfoBlockAssociated* fresh, size_t limit) const {
    std::erase_if(positions, [this](size_t position) { return m_taken[position]; });
    for (const size_t position : positions) {
      if (position >= limit) break;
      if (IsEqualAt(position, fresh)) return position;
    }
    return limit;
  }

  size_t FirstEqualOfAll(const CVOKInfoBlockAssociated* fresh) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (IsEqualAt(i, fresh)) return i;
    }
    return kNone;
  }

  std::vector<CVOKInfoBlockAssociated*> m_entries;
  std::vector<bool> m_taken;
  BOOL m_indexed = FALSE;
  std::unordered_map<std::u16string, Bucket> m_byKey;
  std::vector<size_t> m_unkeyed;
};

}  // namespace

BOOL VOKMergeIntervalCollection(CVOKInfoBlocksAssociated& list, const CVOKInfoBlocksAssociated& fresh,
                                CVOKArrayPtr& added) {
  MergeCandidates candidates(list, fresh);
  if (!candidates.IsValid()) return FALSE;
  for (INT i = 0; i < fresh.GetCount(); ++i) {
    const CVOKInfoBlockAssociated* entry = fresh.GetAt(i);
    if (entry == nullptr) return FALSE;
    if (CVOKInfoBlockAssociated* match = candidates.Take(entry)) {
      CVOKInfoBlockAssociatedProcessing* record = VOKIntervalProcessingOf(match);
      if (record != nullptr) record->m_removed.SetValue(FALSE);
      continue;
    }
    if (!list.GetRecords().AddCopy(entry)) return FALSE;
    CVOKInfoBlockAssociated* copy = list.GetAt(list.GetCount() - 1);
    if (copy->GetProcessing() == nullptr) copy->SetProcessing(new CVOKInfoBlockAssociatedProcessing);
    added.AddPtr(static_cast<CVOKObject*>(copy));
  }
  candidates.ForEachLeft([](CVOKInfoBlockAssociated* gone) {
    CVOKInfoBlockAssociatedProcessing* record = VOKIntervalProcessingOf(gone);
    if (record != nullptr) record->m_removed.SetValue(TRUE);
  });
  return TRUE;
}

// --- The log --------------------------------------------------------------------------------

CZIBVOKAssignmentIntervalLog::CZIBVOKAssignmentIntervalLog(DWORD classId) : CZIBVOKEventLogFile(classId) {
  AddDataItem(&m_timeStartSchedule, CVOKString(u"TimeStartSchedule"), kItemSaved);
  SetUniqueKeyDataItem(&m_timeStartSchedule, kItemNotSaved);
  AddDataItem(&m_timeStartActual, CVOKString(u"TimeStartActual"), kItemSaved);
  AddDataItem(&m_timeEndActual, CVOKString(u"TimeEndActual"), kItemSaved);
  AddDataItem(&m_timeEndSchedule, CVOKString(u"TimeEndSchedule"), kItemSaved);
  AddDataItem(&m_timeEndType, CVOKString(u"TimeEndType"), kItemSaved);
  AddDataItem(&m_assignmentModified, CVOKString(u"AssignmentModified"), kItemSaved);
  AddDataItem(&m_folderPathLogsSingle, CVOKString(u"FolderPathLogsSingle"), kItemSaved);
  AddDataItem(&m_initiatedByUser, CVOKString(u"InitiatedByUser"), kItemSaved);
  AddDataItem(&m_initiatedByScheduleType, CVOKString(u"InitiatedByScheduleType"), kItemSaved);
  AddDataItem(&m_status, CVOKString(u"Status"), kItemSaved);
  AddDataItem(&m_wasPaused, CVOKString(u"WasPaused"), kItemSaved);
  AddDataItem(&m_labelTotalObjects, CVOKString(u"LabelTotalObjects"), kItemNotSaved);
  m_configFilenameAddDataItems.Add(u"UniqueKey");
  AddDataItem(&m_configFilenameAddDataItems, CVOKString(u"ConfigFilenameAddDataItems"), kItemNotSaved);
  AddSubBlock(&m_objects, 1, CString(u"AssociatedObjects"));
  // Rewritten whole each time its journal has grown as large as it: entries
  // that did not change keep their written rows.
  m_objects.SetKeepRows(TRUE);
  m_journal = std::make_unique<CVOKIntervalLogJournalFile>();
}

CZIBVOKAssignmentIntervalLog::~CZIBVOKAssignmentIntervalLog() = default;

// --- The change lock and the text log's turns -------------------------------------------------

BOOL CZIBVOKAssignmentIntervalLog::LockChanges(CVOKInfoBlockLock& lock) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (lock.Lock(&m_changeLock, 1)) return TRUE;
    if (GetTickCount64() - start >= IVOKIntervalLogHolder::kLogLockWaitSeconds * 1000ull) return FALSE;
    platform::PollOnClock(
        kChangePollMs, [this] { return m_changeLock.load() == 0; }, kChangePollRealStep);
  }
}

BOOL CZIBVOKAssignmentIntervalLog::IsTextLogDue() const {
  return GetTickCount64() >= m_textLogDueMs.load() ? TRUE : FALSE;
}

BOOL CZIBVOKAssignmentIntervalLog::RequestTextLog() {
  m_textLogRequested.store(true);
  bool idle = false;
  return m_textLogWriting.compare_exchange_strong(idle, true) ? TRUE : FALSE;
}

void CZIBVOKAssignmentIntervalLog::TakeTextLogRequests() { m_textLogRequested.store(false); }

BOOL CZIBVOKAssignmentIntervalLog::EndTextLogWrite(ULONGLONG startMs) {
  const ULONGLONG end = GetTickCount64();
  const ULONGLONG took = end >= startMs ? end - startMs : 0;
  m_textLogDueMs.store(end + std::max<ULONGLONG>(kTextLogEverySeconds * 1000ull, took * kTextLogShare));
  m_textLogWriting.store(false);
  // A request that found the turn taken is served here: it came after the
  // copy just written was taken, or while the turn was being given back.
  if (!m_textLogRequested.load()) return FALSE;
  bool idle = false;
  return m_textLogWriting.compare_exchange_strong(idle, true) ? TRUE : FALSE;
}

BOOL CZIBVOKAssignmentIntervalLog::HasScheduledTimes() const {
  if (!m_timeStartSchedule.IsValid()) return FALSE;
  return (m_timeEndType.GetValue() == kEndTypeOpen || m_timeEndSchedule.IsValid()) ? TRUE : FALSE;
}

BOOL CZIBVOKAssignmentIntervalLog::ConfigRead(const CString& folder, BOOL useCache, BOOL* read) {
  if (read != nullptr) *read = FALSE;
  const auto* holder = dynamic_cast<const IVOKIntervalLogHolder*>(VOKIntervalLogHolderAbove(*this));
  if (holder == nullptr) return ErrorFail();
  if (!holder->GetWriteIntervalLogs()) return TRUE;
  BOOL readNow = FALSE;
  if (!CZIBVOKEventLogFile::ConfigRead(folder, useCache, &readNow)) return ErrorPropagate();
  if (read != nullptr) *read = readNow;
  // The file the log was read from: in the folder given, else its own.
  CString path;
  CVOKString value;
  if (folder.IsEmpty() ? VOKGetConfigFileFullPath(*this, value) : GetConfigFileNameWithDataItems(value)) {
    path = folder.IsEmpty() ? value.GetCString()
                            : VOKWithTrailingBackslash(folder) + value.GetCString() + CString(u".") +
                                  GetConfigFileExtension().GetCString();
  }
  const CVOKLockGuard guard(m_journalMutex);
  const CVOKTime now = CVOKTime::GetCurrentTime();
  const BOOL begun = m_timeStartSchedule.IsValid() && !m_timeStartSchedule.IsAfter(now);
  const BOOL open =
      m_timeEndType.GetValue() == kEndTypeOpen || (m_timeEndSchedule.IsValid() && m_timeEndSchedule.IsAfter(now));
  if (begun && open) {
    if (readNow && !path.IsEmpty()) JournalAfterRead(path);
    return TRUE;
  }
  // A log of another interval: the block starts afresh, and its files go
  // while they still hold what this block read. A reader that found no
  // file, or whose file the service has since replaced with a new
  // interval's log, deletes nothing: that file is the writer's.
  const DWORD configId = GetConfigID();
  const DWORD64 readStamp = GetConfigFileStamp();
  Reset();
  SetConfigID(configId);
  CVOKString own;
  if (readStamp != 0 && VOKGetConfigFileFullPath(*this, own) && !own.GetCString().IsEmpty()) {
    const platform::FolderWriteLock lock(own.GetCString().GetString());
    if (platform::FileContentStamp(own.GetCString().GetString()) == readStamp) {
      VOKDeleteConfigFile(*this, CString());
      if (!path.IsEmpty()) CVOKIntervalLogJournalFile::Delete(std::u16string(path.view()));
    }
  }
  m_journal->Forget();
  m_entriesAtSave = -1;
  m_positions.clear();
  ClearErrors();
  return TRUE;
}

BOOL CZIBVOKAssignmentIntervalLog::SaveConfig(BOOL cache) {
  const CVOKLockGuard guard(m_journalMutex);
  if (!HasScheduledTimes()) return ErrorFail();
  // What the log records as done must be durable before the record is:
  // the folders whose flushes a walk put off are flushed first.
  if (!cache && !platform::FlushDeferredFolders()) return ErrorFail();
  // The first save of a service's logs makes their folder.
  const VOKConfigServices& services = ConfigServices();
  if (!cache && services.pathExists != nullptr && services.createFolder != nullptr) {
    CVOKString folder;
    if (!GetConfigFolderPath(folder)) return ErrorPropagate();
    BOOL exists = FALSE;
    if (!services.pathExists(this, folder.GetCString(), TRUE, exists)) return FALSE;
    if (!exists && !services.createFolder(this, folder.GetCString())) return FALSE;
  }
  if (!CZIBVOKEventLogFile::SaveConfig(cache)) return FALSE;
  if (!cache) JournalAfterSave();
  return TRUE;
}

BOOL CZIBVOKAssignmentIntervalLog::SaveEntryChange(const CVOKObjectWithValues* processing) {
  const CVOKLockGuard guard(m_journalMutex);
  if (!HasScheduledTimes()) return ErrorFail();
  INT position = -1;
  VOKIntervalLogJournalRecord record;
  if (!m_journal->IsUsable() || m_journalLogFileStamp != GetConfigFileStamp() ||
      m_entriesAtSave != m_objects.GetCount() || !FindEntryPosition(processing, position) ||
      !VOKMakeIntervalLogJournalRecord(m_objects.GetAt(position), position, m_objects.GetCount(), record)) {
    return SaveConfig(FALSE);
  }
  // As in SaveConfig: the work recorded is durable before its record.
  if (!platform::FlushDeferredFolders()) return ErrorFail();
  const std::string bytes = VOKIntervalLogJournalRecordBytes(record);
  // All rewrites together stay linear in the number of changes: the log is
  // rewritten only once the journal has grown as large as it.
  if (m_journal->GetSize() + bytes.size() >= m_logFileSize) return SaveConfig(FALSE);
  if (!m_journal->Append(bytes)) return SaveConfig(FALSE);
  return TRUE;
}

BOOL CZIBVOKAssignmentIntervalLog::ReadAsKept(const CString& path) {
  const VOKConfigServices& services = ConfigServices();
  if (services.loadBlockFile == nullptr) return ErrorFail();
  const std::u16string logPath(path.view());
  // The service replaces the log whole (a new file under the name) and then
  // starts its journal afresh for it; it appends whole, self-checking
  // records. A log whose bytes are the same before and after the block and
  // the journal were read is the one the block holds, and a journal of its
  // stamp belongs to it; a record being appended reads as a torn tail and is
  // left for the next reading.
  constexpr int kAttempts = 20;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(50);
    std::string before, journal, after;
    if (!CVOKIntervalLogJournalFile::ReadWholeFile(logPath, before)) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND) return ErrorFail();
      continue;
    }
    if (!services.loadBlockFile(this, path)) {
      ClearErrors();
      continue;
    }
    const BOOL hasJournal =
        CVOKIntervalLogJournalFile::ReadWholeFile(CVOKIntervalLogJournalFile::PathFor(logPath), journal);
    if (!CVOKIntervalLogJournalFile::ReadWholeFile(logPath, after) || after != before) continue;
    VOKIntervalLogJournalContents contents;
    if (hasJournal && VOKReadIntervalLogJournal(journal.data(), journal.size(), contents) &&
        contents.logStamp == VOKIntervalLogJournalStampOf(before.data(), before.size()) &&
        VOKApplyIntervalLogJournal(m_objects, contents.records) != contents.records.size()) {
      // A journal of this log that does not fit it: read again.
      continue;
    }
    m_positions.clear();
    m_entriesAtSave = -1;
    return TRUE;
  }
  return ErrorFail();
}

BOOL CZIBVOKAssignmentIntervalLog::FindEntryPosition(const CVOKObjectWithValues* processing, INT& position) {
  position = -1;
  if (processing == nullptr) return FALSE;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1 || m_positions.empty()) {
      m_positions.clear();
      for (INT i = 0; i < m_objects.GetCount(); ++i) {
        const CVOKInfoBlockAssociated* entry = m_objects.GetAt(i);
        if (entry != nullptr && entry->GetProcessing() != nullptr) m_positions.emplace(entry->GetProcessing(), i);
      }
    }
    const auto found = m_positions.find(processing);
    if (found != m_positions.end() && found->second < m_objects.GetCount() &&
        m_objects.GetAt(found->second) != nullptr && m_objects.GetAt(found->second)->GetProcessing() == processing) {
      position = found->second;
      return TRUE;
    }
  }
  return FALSE;
}

void CZIBVOKAssignmentIntervalLog::JournalAfterRead(const CString& path) {
  m_positions.clear();
  m_entriesAtSave = -1;
  m_journal->Forget();
  std::string log;
  if (GetConfigFileStamp() == 0 || !CVOKIntervalLogJournalFile::ReadWholeFile(std::u16string(path.view()), log)) return;
  VOKIntervalLogJournalContents contents;
  m_journal->Load(std::u16string(path.view()), VOKIntervalLogJournalStampOf(log.data(), log.size()), contents);
  const size_t applied = VOKApplyIntervalLogJournal(m_objects, contents.records);
  // A journal that does not fit the log is not continued: the next change
  // rewrites the log.
  if (applied != contents.records.size()) m_journal->Forget();
  m_entriesAtSave = m_objects.GetCount();
  m_logFileSize = log.size();
  m_journalLogFileStamp = GetConfigFileStamp();
}

void CZIBVOKAssignmentIntervalLog::JournalAfterSave() {
  m_positions.clear();
  m_entriesAtSave = -1;
  m_journal->Forget();
  CVOKString path;
  std::string log;
  if (!VOKGetConfigFileFullPath(*this, path) || path.GetCString().IsEmpty()) {
    ClearErrors();
    return;
  }
  const std::u16string logPath(path.GetCString().view());
  if (!CVOKIntervalLogJournalFile::ReadWholeFile(logPath, log)) return;
  // A journal that cannot be emptied keeps the stamp of the log before, so
  // no reader applies it; the next change then rewrites the log again.
  if (!m_journal->Reset(logPath, VOKIntervalLogJournalStampOf(log.data(), log.size()))) return;
  m_entriesAtSave = m_objects.GetCount();
  m_logFileSize = log.size();
  m_journalLogFileStamp = GetConfigFileStamp();
}

BOOL CZIBVOKAssignmentIntervalLog::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* service = ServiceOf(this);
  if (service == nullptr) return ErrorFail();
  CVOKString folder;
  if (!service->ReadNamedValue(u"ExecutableFolder", &folder)) return ErrorFailFrom(service);
  if (folder.GetCString().IsEmpty()) return ErrorFail();
  out = VOKWithTrailingBackslash(folder.GetCString()) + CString(u"Processing\\Assignments\\");
  return TRUE;
}

BOOL CZIBVOKAssignmentIntervalLog::GetConfigFileNameWithDataItems(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* assignment = VOKIntervalLogHolderAbove(*this);
  if (assignment == nullptr) return ErrorFail();
  CVOKString name;
  if (!assignment->GetConfigFileNameWithDataItems(name)) return ErrorFailFrom(assignment);
  if (name.GetCString().IsEmpty()) return ErrorFail();
  out = name.GetCString() + FormatUnsignedDecimal(GetClassID(), 0).GetCString();
  return TRUE;
}

BOOL CZIBVOKAssignmentIntervalLog::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  DWORD textId = 0;
  if (VOKIsSameName(name, u"SummaryScheduleType")) {
    textId = ScheduleTypeText(m_initiatedByScheduleType.GetValue());
  } else if (VOKIsSameName(name, u"SummaryStatus")) {
    textId = StatusText(m_status.GetValue());
  } else {
    return CZIBVOKEventLogFile::GetComputedValue(name, holder);
  }
  if (textId == 0) return ErrorFail();
  holder.HoldObject(new CVOKStringResource(textId), TRUE);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKAssignmentLog, CZIBVOKEventLogFile)

CZIBVOKAssignmentLog::CZIBVOKAssignmentLog(DWORD classId) : CZIBVOKEventLogFile(classId) {}

BOOL CZIBVOKAssignmentLog::GetConfigFileNameWithDataItems(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* assignment = VOKIntervalLogHolderAbove(*this);
  auto* interval =
      static_cast<CZIBVOKAssignmentIntervalLog*>(FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog)));
  if (assignment == nullptr || interval == nullptr || !interval->GetTimeStartSchedule().IsValid()) return ErrorFail();
  CVOKString start;
  if (!interval->GetTimeStartSchedule().SaveToText(start) || start.GetCString().IsEmpty()) return ErrorFail();
  out = FormatUnsignedDecimal(assignment->GetConfigID(), 8).GetCString() +
        FormatUnsignedDecimal(GetClassID(), 0).GetCString() + start.GetCString();
  return TRUE;
}

CZIBVOKAssignmentIntervalLogExchangeMailboxes::CZIBVOKAssignmentIntervalLogExchangeMailboxes(DWORD classId)
    : CZIBVOKAssignmentIntervalLog(classId) {
  m_objectCountHeader.SetValue(15001206);
  m_labelTotalObjects.SetResourceID(15001212);
}

CZIBVOKAssignmentIntervalLogMapiPublicFolders::CZIBVOKAssignmentIntervalLogMapiPublicFolders(DWORD classId)
    : CZIBVOKAssignmentIntervalLog(classId) {
  m_objectCountHeader.SetValue(15001207);
  m_labelTotalObjects.SetResourceID(15001211);
}

CZIBVOKAssignmentIntervalLogPSTFiles::CZIBVOKAssignmentIntervalLogPSTFiles(DWORD classId)
    : CZIBVOKAssignmentIntervalLog(classId) {
  m_objectCountHeader.SetValue(15001208);
}
