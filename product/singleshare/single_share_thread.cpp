// The single-share service's side of storage by request: the request record a
// move sends, the communications processor that takes requests, and the thread
// that stores one attachment. The attachment lies beside its request in the
// request folder "In" as "<name>.att" and must hold exactly the size the sealed
// request names; the bytes checked are the bytes stored. Identical content is
// stored once, the owners are given read access in one committed write before
// the stored path is answered, and the file counts in the usage data (saved
// again every kUsageSaveMinutes). Attachment files no request names any more
// are removed when the processor starts.
#include "product/singleshare/single_share_thread.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "directory/exchange/exchange_blocks.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/storage/config_road.h"
#include "mapiactions/attachments/attachment_save.h"
#include "platform/security/acl.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "platform/win32/handles.h"
#include "platform/win32/read_whole.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_usage.h"
#include "service/communications/file_exchange.h"
#include "system/access/account_blocks.h"
#include "config/filesystem/file_system.h"
#include "system/shares/single_share.h"

IMPLEMENT_DYNCREATE(CZIBQJSingleShareThreadInfo, CZIBVOKCommunicationsInfo)
IMPLEMENT_DYNCREATE(CZPQJSingleShareThread, CZPVOKCommunicationsProcessorThread)
IMPLEMENT_DYNCREATE_ARGS(CZPQJSingleShareCommunicationsProcessor, CZPVOKCommunicationsProcessor,
                         CZPVOKCommunicationsProcessor::kClassID)

namespace {

// Usage data is saved again once this many whole minutes have passed.
constexpr double kUsageSaveMinutes = 2.0;

// Whether the thread holds its record at present: it runs, or its run has
// not come to its end.
bool HoldsRecordNow(const CZPVOKCommunicationsProcessorThread& thread) {
  if (thread.GetLastRunResult() == 1) return true;
  const CZIBVOKThreadInfo* info = thread.GetThreadInfo();
  return info != nullptr && info->GetStatus() != VOK_THREAD_ENDED && !thread.IsDone();
}

// The largest attachment the store takes: its bytes are held in memory
// while they are checked and stored.
constexpr ULONGLONG kInFileMaxBytes = 2ull << 30;

// Reads the whole file into the memory of the block's data; FALSE when it
// cannot be opened or read, or when it does not hold exactly the expected
// count of bytes. More than the bound is refused with ERROR_FILE_TOO_LARGE
// before anything is read. The bytes are read once, straight into the
// block that the copy stores them from.
BOOL ReadFileBytes(const CString& path, ULONGLONG expected, CVOKBinary& bytes) {
  bytes.Clear();
  if (expected > kInFileMaxBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return FALSE;
  }
  bytes.SetSize(static_cast<INT_PTR>(expected));
  if (static_cast<ULONGLONG>(bytes.GetSize()) != expected) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // A link put there in the attachment's place is refused, never followed;
  // a byte more or less than expected is not the file the request names.
  if (!platform::ReadRegularFileNoLinkExactly(std::u16string(path.view()), bytes.GetData(),
                                              static_cast<size_t>(expected))) {
    const DWORD error = GetLastError();
    bytes.Clear();
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// TRUE when the list lets every owner read already: each has an entry that
// allows reading (the entry the store step writes, or one granting more)
// and none that denies anything.
bool OwnersReadAlready(PACL dacl, const std::vector<CVOKSID>& owners) {
  if (dacl == nullptr) return false;
  for (const CVOKSID& owner : owners) {
    bool reads = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* entry = nullptr;
      if (!GetAce(dacl, i, &entry)) return false;
      const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
      auto* sid = const_cast<DWORD*>(&ace->SidStart);
      const size_t length = GetLengthSid(sid);
      if (length != static_cast<size_t>(owner.GetSize()) || std::memcmp(sid, owner.GetData(), length) != 0) continue;
      if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
      reads = reads || (ace->Mask & FILE_GENERIC_READ) == FILE_GENERIC_READ;
    }
    if (!reads) return false;
  }
  return true;
}

}  // namespace

// --- The request ------------------------------------------------------------------------------

CZIBQJSingleShareThreadInfo::CZIBQJSingleShareThreadInfo(DWORD classId) : CZIBVOKCommunicationsInfo(classId) {
  AddDataItem(&m_inFilename, CVOKString(u"InFilename"), kItemSaved);
  AddDataItem(&m_inSIDs, CVOKString(u"InSIDs"), kItemSaved);
  AddDataItem(&m_outFullPath, CVOKString(u"OutFullPath"), kItemSaved);
  AddDataItem(&m_inStoreDN, CVOKString(u"InExchangeMailboxStoreDN"), kItemSaved);
  AddDataItem(&m_inFileSize, CVOKString(u"InFileSize"), kItemSaved);
  AddDataItem(&m_inFileHash, CVOKString(u"InFileHash"), kItemSaved);
}

CZIBQJSingleShareThreadInfo::~CZIBQJSingleShareThreadInfo() = default;

void CZIBQJSingleShareThreadInfo::SetInFileBytes(const BYTE* data, size_t size) {
  m_inFileSize.SetValue(size);
  const CVOKFileExchangeManifest::Hash hash = CVOKFileExchangeManifest::HashBytes(data, size);
  m_inFileHash.SetData(hash.data(), static_cast<INT_PTR>(hash.size()));
}

BOOL CZIBQJSingleShareThreadInfo::MatchesInFileBytes(const BYTE* data, size_t size) const {
  if (m_inFileHash.GetSize() != static_cast<INT_PTR>(CVOKFileExchangeManifest::kHashBytes)) return FALSE;
  if (m_inFileSize.GetValue() != size) return FALSE;
  const CVOKFileExchangeManifest::Hash hash = CVOKFileExchangeManifest::HashBytes(data, size);
  return std::equal(hash.begin(), hash.end(), m_inFileHash.GetData()) ? TRUE : FALSE;
}

CString VOKSingleShareRequestKey(const CString& fileName) {
  const int dot = fileName.ReverseFind(u'.');
  if (dot < 0 || dot <= fileName.ReverseFind(u'\\')) return CString();
  return fileName.Mid(dot + 1);
}

CString VOKSingleShareStoreKey(const CString& fileName) {
  const CString safe = VOKAttachmentFileNameMakeSafe(fileName);
  if (fileName.IsEmpty() || safe.IsEmpty()) return CString();
  CString key = VOKSingleShareRequestKey(safe);
  // A name without extension is stored as every other, in the folder of
  // names without one: its key is one that no extension can be.
  if (key.IsEmpty()) return CString(kSingleShareNoExtensionKey);
  key.MakeLower();
  return key;
}

// --- The thread -------------------------------------------------------------------------------

CZPQJSingleShareThread::CZPQJSingleShareThread(DWORD classId) : CZPVOKCommunicationsProcessorThread(classId) {
  AddSubBlock(&m_accessAdd, kItemNotSaved);
  m_accessAdd.SetAccessMask(GENERIC_READ);
  // The readers written are the file's only readers: nothing the folders
  // above it grant reaches a stored file.
  m_accessAdd.SetProtectList(TRUE);
}

CZPQJSingleShareThread::~CZPQJSingleShareThread() { RemoveSubBlock(&m_accessAdd); }

BOOL CZPQJSingleShareThread::CanRun(CVOKObject* object) {
  auto* record = DYNAMIC_DOWNCAST(CZIBQJSingleShareThreadInfo, object);
  if (record == nullptr) return object != nullptr ? TRUE : FALSE;
  const CString key = VOKSingleShareStoreKey(record->GetInFilename().GetCString());
  // A request without a file name has no key: it runs at once and is
  // answered as failed, instead of waiting for ever in one of the
  // processor's few thread places.
  if (key.IsEmpty()) return TRUE;
  CZPVOKCommunicationsProcessor* processor = GetProcessor();
  if (processor == nullptr) return FALSE;
  // The threads are added and removed only on the processor's own thread,
  // which is the one asking: the list holds still while it is walked.
  CZIBVOKCommunicationsProcessorThreads& threads = processor->GetThreads();
  for (INT i = 0; i < threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKCommunicationsProcessorThread* other = threads.GetThreadAt(i);
    if (other == nullptr || other == this || !HoldsRecordNow(*other)) continue;
    auto* held = DYNAMIC_DOWNCAST(CZIBQJSingleShareThreadInfo, other->GetRecord());
    if (held == nullptr) continue;
    const CString otherKey = VOKSingleShareStoreKey(held->GetInFilename().GetCString());
    if (otherKey.IsEmpty() || otherKey == key) return FALSE;
  }
  return TRUE;
}

BOOL CZPQJSingleShareThread::HandleRequest(CZIBVOKCommunicationsInfo* record) {
  auto* request = DYNAMIC_DOWNCAST(CZIBQJSingleShareThreadInfo, record);
  if (request == nullptr) return CZPVOKCommunicationsProcessorThread::HandleRequest(record);
  return StoreAttachment(request);
}

BOOL CZPQJSingleShareThread::StoreAttachment(CZIBQJSingleShareThreadInfo* record) {
  if (record == nullptr) return ErrorFail();
  record->SetOutFullPath(CString());
  const CString given = record->GetInFilename().GetCString();
  if (given.IsEmpty() || record->GetInSIDs().GetCount() == 0) return ErrorFail();
  // The key the request was admitted under.
  const CString key = VOKSingleShareStoreKey(given);
  if (key.IsEmpty()) return ErrorFail();

  auto* service = FindAncestorOfClass(RUNTIME_CLASS(CZIBQJServiceSingleShare));
  auto* server = service != nullptr ? service->FindAncestorOfClass(RUNTIME_CLASS(CZIBQJSingleShareServer)) : nullptr;
  auto* processor = static_cast<CZPQJSingleShareCommunicationsProcessor*>(
      FindAncestorOfClass(RUNTIME_CLASS(CZPQJSingleShareCommunicationsProcessor)));
  if (server == nullptr || processor == nullptr) return ErrorFail();
  if (processor->GetFolderSingleShare().GetFullPath().IsEmpty()) return ErrorFail();

  // The name came from mail: it becomes one harmless file name, whatever it
  // holds, before the store sees it.
  const CString name = VOKAttachmentFileNameMakeSafe(given);
  if (name.IsEmpty()) return ErrorFail();
  // The copy action of the key: the processor keeps one per key, used by
  // one store at a time.
  const std::shared_ptr<CZPQJSingleShareCommunicationsProcessor::CopyOfKey> copyOfKey = processor->GetCopyOfKey(key);
  const CVOKLockGuard copyLock(copyOfKey->mutex);
  CZAVOKFileCopySingleShare& copy = copyOfKey->action;
  copy.ClearErrors();
  copy.SetParentLink(this);
  copy.SetPresetName(name);

  CString recordName;
  if (!record->GetRecordFileName(recordName)) return ErrorFailFrom(record);
  if (recordName.IsEmpty()) return ErrorFail();
  CString in = processor->GetFolderIn().GetFullPath().GetCString();
  PathAddTrailingBackslash(in);
  CZIBVOKFile source;
  source.SetFullPath(in + recordName + CString(u".att"));
  const mSIZE size(record->GetInFileSize().GetValue());
  // The file beside the request must hold the bytes the sealed request
  // names: a file put there in its place is refused (the read takes exactly
  // the size the request gives and fails on a byte more or less). The bytes
  // checked are the bytes stored: the copy takes them from memory and never
  // opens the file again, so a file swapped or rewritten after the check
  // changes nothing.
  {
    source.SetContentOnDisk(FALSE);
    CVOKBinary& bytes = source.GetData();
    SetLastError(ERROR_SUCCESS);
    if (!ReadFileBytes(source.GetFullPath().GetCString(), size.GetValue(), bytes)) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED
                 ? ErrorAddSystem(error, 0)
                 : ErrorFail();
    }
    if (!record->MatchesInFileBytes(bytes.GetData(), static_cast<size_t>(bytes.GetSize()))) return ErrorFail();
    if (!source.SetDataItemValue(CString(u"Size"), &size)) return ErrorFailFrom(&source);
  }

  const BOOL stored = copy.RunWithSourceAndDestination(&source, &processor->GetFolderSingleShare());
  copy.SetParentLink(processor);
  if (!stored) {
    // Where: the single share that did not take the file (its reason, a
    // full disk say, follows).
    ErrorFailFrom(&copy);
    ErrorAddText(CString(u"The file was not stored in the single share ") +
                     processor->GetFolderSingleShare().GetFullPath().GetCString() + CString(u"."),
                 VOK_CODETYPE_TEXT, 0);
    return FALSE;
  }
  const CString storedPath = copy.GetResultFile().GetFullPath().GetCString();
  if (storedPath.IsEmpty()) return ErrorFail();
  const BOOL unique = copy.GetResultFileAlreadyExists() ? FALSE : TRUE;
  // The owners of the request, every one known before anything is written.
  CVOKArraySID& sids = record->GetInSIDs();
  std::vector<CVOKSID> owners;
  owners.reserve(static_cast<size_t>(sids.GetCount()));
  for (INT i = 0; i < sids.GetCount(); ++i) {
    owners.push_back(sids.GetSIDAt(i));
    if (owners.back().IsEmpty()) return ErrorFail();
  }
  if (!RecordUsage(record, size.GetValue(), unique)) return ErrorPropagate();
  // A new file gets a list of its owners alone. A file found already
  // stored keeps its list and gains the owners' entries (the list is read
  // once, just before it is written); one whose list is not yet its
  // owners' alone (a store killed between the copy and the list) gets its
  // list set now, as a new file does.
  CVOKPtrLocalMemory<void> descriptor;
  PACL existing = nullptr;
  if (!unique) {
    const DWORD read = GetNamedSecurityInfoW(storedPath.GetString(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, &existing, nullptr, descriptor.Receive());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (read != ERROR_SUCCESS || !GetSecurityDescriptorControl(descriptor.GetTyped(), &control, &revision)) {
      return ErrorFail();
    }
    // Owners alone once the store step wrote the list: protected from what
    // the folders above grant.
    if ((control & SE_DACL_PROTECTED) == 0) existing = nullptr;
  }
  // A file found stored whose owners-only list lets these owners read
  // already (the same owners storing the same content again) keeps its
  // list unwritten: what it grants is committed already.
  const bool writeList = existing == nullptr || !OwnersReadAlready(existing, owners);

  // The owners' entries go in one write of the list, whatever their number:
  // one transaction of the machine's security store. The answer below is
  // given only once that write is committed, so a file is never reported
  // stored before its owners can read it.
  if (writeList && !m_accessAdd.ApplyEntries(owners, storedPath, SE_FILE_OBJECT, existing)) {
    return ErrorFailFrom(&m_accessAdd);
  }
  record->SetOutFullPath(storedPath);
  return TRUE;
}

BOOL CZPQJSingleShareThread::RecordUsage(CZIBQJSingleShareThreadInfo* record, DWORD64 size, BOOL unique) {
  if (record == nullptr) return ErrorFail();
  const CString dn = record->GetInExchangeMailboxStoreDN().GetCString();
  if (dn.IsEmpty()) return ErrorFail();
  auto* server = DYNAMIC_DOWNCAST(CZIBQJSingleShareServer, FindAncestorOfClass(RUNTIME_CLASS(CZIBQJSingleShareServer)));
  if (server == nullptr || server->GetUsageData() == nullptr) return ErrorFail();
  CZIBQJSingleShareUsageData& usage = *server->GetUsageData();

  CVOKInfoBlockLock lock(usage.GetBusyFlag());
  if (!usage.EnsureRead()) return ErrorFailFrom(&usage);

  // The mailbox store of the name, looked up in the directory once.
  CVOKInfoBlock& known = usage.GetStoresKnown();
  CZIBVOKExchangeMailboxStore* store = nullptr;
  for (INT i = 0; i < known.GetSubBlockCountDirect() && store == nullptr; ++i) {
    auto* candidate = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, known.GetSubBlockAt(i));
    if (candidate != nullptr && candidate->GetDN().GetCString() == dn) store = candidate;
  }
  for (INT i = 0; i < known.GetSubBlockCountDirect() && store == nullptr; ++i) {
    auto* candidate = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, known.GetSubBlockAt(i));
    if (candidate != nullptr && candidate->GetDN().GetCString().CompareNoCase(dn) == 0) store = candidate;
  }
  BOOL made = FALSE;
  if (store == nullptr) {
    store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore,
                             known.CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), 0, CString(), -1));
    if (store == nullptr) return ErrorFail();
    store->SetDN(dn);
    made = TRUE;
  }
  if (store->GetObjectGUID().IsEmpty()) {
    CVOKGUID guid;
    if (!store->ReadNamedValue(CString(u"LDAP=objectGUID"), &guid)) {
      CopyErrorsFrom(store);
      known.RemoveSubBlock(store);
      return ErrorPropagate();
    }
    store->GetObjectGUID() = guid;
  }
  // The display name is asked for once; a store without one is counted all
  // the same.
  if (made && store->GetDisplayNameItem().IsEmpty()) {
    CVOKString displayName;
    if (store->ReadNamedValue(CString(u"LDAP=displayName"), &displayName)) {
      store->GetDisplayNameItem() = displayName;
    }
    store->ClearErrors();
  }

  CZIBQJSingleShareUsageDataMailboxStore* storeRecord = nullptr;
  if (!usage.FindStoreRecord(store, storeRecord) || storeRecord == nullptr) return ErrorFail();
  CZIBQJSingleShareUsageDataDay* day = storeRecord->GetTodayEntry();
  if (day == nullptr) return ErrorFailFrom(storeRecord);
  if (unique) {
    day->m_filesSaved.SetValue(day->m_filesSaved.GetValue() + 1);
    day->m_filesSavedSize.SetValue(day->m_filesSavedSize.GetValue() + size);
  } else {
    day->m_filesNotSaved.SetValue(day->m_filesNotSaved.GetValue() + 1);
    day->m_filesNotSavedSize.SetValue(day->m_filesNotSavedSize.GetValue() + size);
  }

  CVOKTime& lastSave = usage.GetLastSave();
  const CVOKTime now = CVOKTime::GetCurrentTime();
  if (!lastSave.IsValid() ||
      static_cast<LONGLONG>((lastSave.GetSecondsUntil(now) + 0.5) / 60.0) >= static_cast<LONGLONG>(kUsageSaveMinutes)) {
    // A save that fails is tried again with the next file; the counts stay
    // in memory meanwhile.
    if (usage.SaveConfig(FALSE)) {
      lastSave = now;
    } else {
      usage.ClearErrors();
    }
  }
  return TRUE;
}

// --- The processor ----------------------------------------------------------------------------

CZPQJSingleShareCommunicationsProcessor::CZPQJSingleShareCommunicationsProcessor(DWORD classId)
    : CZPVOKCommunicationsProcessor(classId, RUNTIME_CLASS(CZPQJSingleShareThread)) {
  AddSubBlock(&m_folderSingleShare, kItemNotSaved, CString(u"FileFolderSingleShare"));
}

CZPQJSingleShareCommunicationsProcessor::~CZPQJSingleShareCommunicationsProcessor() {
  RemoveSubBlock(&m_folderSingleShare);
}

std::shared_ptr<CZPQJSingleShareCommunicationsProcessor::CopyOfKey>
CZPQJSingleShareCommunicationsProcessor::GetCopyOfKey(const CString& key) {
  const auto make = [this] {
    auto copy = std::make_shared<CopyOfKey>();
    copy->action.SetParentLink(this);
    return copy;
  };
  if (key.GetLength() > kKeyMaxLength) return make();
  // Those no longer kept end after the lock is given back: ending a copy
  // action waits for its busy flag, a lock of a lower level than the list's.
  std::list<std::pair<std::u16string, std::shared_ptr<CopyOfKey>>> dropped;
  const CVOKLockGuard lock(m_copiesMutex);
  const std::u16string wanted(key.view());
  for (auto at = m_copies.begin(); at != m_copies.end(); ++at) {
    if (at->first != wanted) continue;
    m_copies.splice(m_copies.begin(), m_copies, at);
    return m_copies.front().second;
  }
  std::shared_ptr<CopyOfKey> made = make();
  m_copies.emplace_front(wanted, made);
  // The least recently used go first; one a store still holds stays with
  // it until that store ends.
  while (m_copies.size() > kCopiesKept) dropped.splice(dropped.end(), m_copies, std::prev(m_copies.end()));
  return made;
}

size_t CZPQJSingleShareCommunicationsProcessor::GetCopiesKeptCount() {
  const CVOKLockGuard lock(m_copiesMutex);
  return m_copies.size();
}

namespace {

ULONGLONG FileTimeValue(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Removes the attachment files (".att") of the request folder that no
// request names any more: written before this run began, with neither
// their request ("<name>.dat") in the folder nor its claim in "Taken". A
// mover that gave up (stopped, or timed out) while no service ran leaves
// its file to the service, which removes a request's files only when it
// ends that request: without the request nobody would, and the
// attachment's bytes would lie there for ever.
void RemoveOrphanAttachments(CString inFolder, ULONGLONG started) {
  if (inFolder.IsEmpty()) return;
  PathAddTrailingBackslash(inFolder);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((inFolder + CString(u"*.att")).GetString(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const auto exists = [](const CString& path) {
    return GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES;
  };
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    if (FileTimeValue(found.ftLastWriteTime) >= started) continue;
    const CString file(found.cFileName);
    const CString name = file.Left(file.GetLength() - 4);
    if (name.IsEmpty()) continue;
    if (exists(inFolder + name + CString(u".dat")) ||
        exists(inFolder + CString(u"Taken\\") + name + CString(u".dat"))) {
      continue;
    }
    DeleteFileW((inFolder + file).GetString());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

BOOL CZPQJSingleShareCommunicationsProcessor::RunProcess(CVOKObject* object) {
  auto* service = FindAncestorOfClass(RUNTIME_CLASS(CZIBQJServiceSingleShare));
  auto* server = DYNAMIC_DOWNCAST(
      CZIBQJSingleShareServer,
      service != nullptr ? service->FindAncestorOfClass(RUNTIME_CLASS(CZIBQJSingleShareServer)) : nullptr);
  if (server == nullptr || server->GetUsageData() == nullptr || server->GetLocation() == nullptr) return ErrorFail();
  if (!server->GetUsageData()->EnsureRead()) return ErrorFailFrom(server->GetUsageData());
  if (!VOKConfigReadIfNeeded(*server->GetLocation(), CString(), FALSE)) return ErrorFailFrom(server->GetLocation());

  CZAVOKFileFolderOptionsLocationInitialize initialize;
  initialize.SetParentLink(this);
  initialize.SetLocation(server->GetLocation());
  const BOOL resolved = initialize.RunWithSourceAndDestination(this, &m_folderSingleShare);
  initialize.SetLocation(nullptr);
  initialize.SetParentLink(nullptr);
  if (!resolved) return ErrorFailFrom(&initialize);
  if (m_folderSingleShare.GetFullPath().IsEmpty()) return ErrorFail();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  CString installed = static_cast<CZIBVOKService*>(service)->GetFolderInstalledFullPath().GetCString();
  if (!installed.IsEmpty()) {
    PathAddTrailingBackslash(installed);
    RemoveOrphanAttachments(installed + CString(u"In\\"), FileTimeValue(now));
  }
  const BOOL ran = CZPVOKCommunicationsProcessor::RunProcess(object);
  // The requests taken before the last run ended were answered as the run
  // began, their claims gone: their attachment files go now.
  if (!installed.IsEmpty()) RemoveOrphanAttachments(installed + CString(u"In\\"), FileTimeValue(now));
  // The counts recorded since the last save (at most one every two minutes)
  // are saved when the processor ends, so a stop loses none of them.
  CZIBQJSingleShareUsageData& usage = *server->GetUsageData();
  CVOKInfoBlockLock lock(usage.GetBusyFlag());
  if (usage.GetLastSave().IsValid() && !usage.SaveConfig(FALSE)) usage.ClearErrors();
  return ran;
}
