#include "product/assignments/assignments_realtime.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/numbers.h"
#include "core/seams.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/notifications/mapi_notification.h"
#include "mapiactions/notifications/notification_actions.h"
#include "product/policies/objects_with_policies.h"
#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/read_whole.h"
#include "platform/win32/utf8.h"
#include "service/service_block.h"
#include "service/service_log.h"
#include "platform/win32/hex.h"

namespace {

constexpr char16_t kLookupInbox[] = u"MailStore.MailFolderInbox";
constexpr char16_t kLookupInboxNotification[] = u"MailStore.MailFolderInbox.MailNotificationMessage";
constexpr char16_t kPoliciesMessages[] = u"PoliciesMessages";
// The step of the waits for a thread's pause or end.
constexpr DWORD kPollMs = 100;

// The text of a record's or block's key; empty without one.
CString KeyText(const CVOKObject* key) {
  CVOKString text;
  if (key == nullptr || key->IsEmpty() || !key->SaveToText(text)) return CString();
  return text.GetCString();
}

// The key a mailbox's records carry: its distinguished name.
CString MailboxKey(CZIBVOKExchangeMailbox* mailbox) {
  return mailbox != nullptr ? mailbox->GetDN().GetCString() : CString();
}

CString NameOf(const CVOKInfoBlock* block) {
  CVOKString name;
  if (block == nullptr || !block->GetDisplayText(name, CString())) return CString();
  return name.GetCString();
}

CVOKProcess* RunnerOf(CZPVOKAssignment* copy) {
  return copy != nullptr ? DYNAMIC_DOWNCAST(CVOKProcess, copy->FindSubBlock(CString(kPoliciesMessages))) : nullptr;
}

// Waits until the test holds, at most the time on the installed clock; the
// worker's answer is real work, so under a test clock each step first gives
// it real time.
template <class Test>
bool WaitForWorker(DWORD milliseconds, Test test) {
  return platform::PollOnClock(milliseconds, test, std::chrono::milliseconds(20));
}

CString DecimalText(ULONGLONG value) {
  const std::string digits = std::to_string(value);
  return CString(std::u16string(digits.begin(), digits.end()));
}

bool StopRequestedOnThisThread() {
  const CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
  return info != nullptr && info->IsStopRequested();
}

}  // namespace

// --- The walking state's file ---------------------------------------------------------------

namespace {

constexpr char kStateHeader[] = "Mail Steward real-time mailbox state 1\n";
// A state file larger than this is not read.
constexpr ULONGLONG kStateFileMaxBytes = 256ull << 20;

// The bytes as hexadecimal digits, two a byte (the core's byte-block text).
std::string HexOf(std::string_view bytes) { return platform::HexText(bytes.data(), bytes.size()); }

// Reads HexOf's form (either case); false unless every pair is two digits.
bool FromHex(std::string_view hex, std::string& out) {
  if (platform::DecodeHex(hex, out)) return true;
  out.clear();
  return false;
}

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Reads Utf16LeBytes's form; false for an odd number of bytes.
bool Utf16LeText(std::string_view bytes, std::u16string& text) {
  text.clear();
  if (bytes.size() % 2 != 0) return false;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return true;
}

std::string TimeText(const CVOKTime& time) {
  CVOKString text;
  if (!time.IsValid() || !time.SaveToText(text)) return std::string();
  return text.GetCString().ToUtf8();
}

bool TimeFrom(std::string_view text, CVOKTime& time) {
  time = CVOKTime();
  if (text.empty()) return true;
  CVOKTime read;
  if (!read.LoadFromText(CVOKString(CString::FromUtf8(std::string(text)))) || !read.IsValid()) return false;
  time = read;
  return true;
}

// "<kind> <hex> <time>": the hexadecimal bytes and the time.
bool SplitLine(std::string_view line, std::string& bytes, CVOKTime& time) {
  if (line.size() < 3 || line[1] != ' ') return false;
  const std::string_view rest = line.substr(2);
  const size_t space = rest.find(' ');
  if (space == std::string_view::npos) return false;
  return FromHex(rest.substr(0, space), bytes) && !bytes.empty() && TimeFrom(rest.substr(space + 1), time);
}

}  // namespace

std::string VOKRealTimeStateBytes(const VOKRealTimeStoreState& state) {
  std::string out = kStateHeader;
  for (const auto& [key, mailbox] : state) {
    if (key.empty()) continue;
    // The key exactly: one that has no UTF-8 form goes as its UTF-16 units,
    // where a replacement character would read back as another mailbox.
    std::string utf8;
    if (platform::EncodeUtf8(key, utf8, true)) {
      out += "M " + HexOf(utf8);
    } else {
      out += "W " + HexOf(Utf16LeBytes(key));
    }
    // Appended piece by piece: g++ 12 takes a joined temporary for an
    // overlapping copy (-Wrestrict).
    out += ' ';
    out += TimeText(mailbox.lastProcessed);
    out += '\n';
    for (const auto& [entryId, received] : mailbox.processed) {
      if (entryId.empty()) continue;
      out += "P ";
      out += HexOf(entryId);
      out += ' ';
      out += TimeText(received);
      out += '\n';
    }
  }
  return out;
}

BOOL VOKReadRealTimeState(const char* data, size_t size, VOKRealTimeStoreState& out) {
  out.clear();
  const std::string_view bytes(data != nullptr ? data : "", data != nullptr ? size : 0);
  const std::string_view header(kStateHeader);
  if (bytes.substr(0, header.size()) != header) return FALSE;
  VOKRealTimeMailboxState* current = nullptr;
  size_t at = header.size();
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    std::string raw;
    CVOKTime time;
    if (!SplitLine(line, raw, time)) continue;
    if (line[0] == 'M' || line[0] == 'W') {
      std::u16string wide;
      if (line[0] == 'W' && !Utf16LeText(raw, wide)) {
        current = nullptr;
        continue;
      }
      const CString key = line[0] == 'W' ? CString(wide) : CString::FromUtf8(raw);
      // Keys are stored as they are kept: folded, as the index folds them.
      const std::u16string folded = CZPQJAssignmentsProcessorThreadMailboxRealTime::IndexKey(key);
      if (folded.empty() || (line[0] == 'W' ? folded != wide : CString(folded).ToUtf8() != raw)) {
        current = nullptr;
        continue;
      }
      current = &out[folded];
      current->lastProcessed = time;
    } else if (line[0] == 'P' && current != nullptr) {
      current->processed[raw] = time;
    }
  }
  return TRUE;
}

// --- The work lock ------------------------------------------------------------------------------

void CQJRealTimeWorkLock::lock() {
  CVOKLockGuard guard(m_mutex);
  const std::thread::id self = std::this_thread::get_id();
  if (m_depth > 0 && m_owner == self) {
    ++m_depth;
    return;
  }
  m_free.wait(guard, [this] { return m_depth == 0; });
  m_owner = self;
  m_depth = 1;
}

void CQJRealTimeWorkLock::unlock() {
  CVOKLockGuard guard(m_mutex);
  if (m_depth == 0 || m_owner != std::this_thread::get_id()) return;
  if (--m_depth == 0) {
    m_owner = std::thread::id();
    m_free.notify_all();
  }
}

BOOL CQJRealTimeWorkLock::TryLockFor(DWORD milliseconds) {
  CVOKLockGuard guard(m_mutex);
  const std::thread::id self = std::this_thread::get_id();
  if (m_depth > 0 && m_owner == self) {
    ++m_depth;
    return TRUE;
  }
  // The holder's work is real work: under a test clock each step of the
  // wait first gives it real time.
  if (!platform::WaitOnClock(
          m_free, guard, milliseconds, [this] { return m_depth == 0; }, std::chrono::milliseconds(100))) {
    return FALSE;
  }
  m_owner = self;
  m_depth = 1;
  return TRUE;
}

int CQJRealTimeWorkLock::ReleaseHeld() {
  CVOKLockGuard guard(m_mutex);
  if (m_depth == 0 || m_owner != std::this_thread::get_id()) return 0;
  const int depth = m_depth;
  m_depth = 0;
  m_owner = std::thread::id();
  m_free.notify_all();
  return depth;
}

void CQJRealTimeWorkLock::Restore(int depth) {
  if (depth <= 0) return;
  CVOKLockGuard guard(m_mutex);
  m_free.wait(guard, [this] { return m_depth == 0; });
  m_owner = std::this_thread::get_id();
  m_depth = depth;
}

// --- The real-time mailbox ------------------------------------------------------------------

IMPLEMENT_DYNCREATE_ARGS(CZIBQJExchangeMailboxRealTime, CZIBVOKExchangeMailbox, CZIBQJExchangeMailboxRealTime::kClassID)

CZIBQJExchangeMailboxRealTime::CZIBQJExchangeMailboxRealTime(DWORD classId) : CZIBVOKExchangeMailbox(classId) {
  AddSubBlock(&m_assignments, 0, CString());
  AddDataItem(&m_lastProcessed, CVOKString(u"MessageReceivedMaxLastProcessed"), kItemSaved);
  AddDataItem(&m_receivedSince, CVOKString(u"MessagesReceivedSinceLastProcessed"), kItemSaved);
}

CZPQJAssignmentExchangeMailboxes* CZIBQJExchangeMailboxRealTime::FindCopy(DWORD configId) const {
  for (INT i = 0; i < m_assignments.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, m_assignments.GetSubBlockAt(i));
    if (copy != nullptr && copy->GetConfigID() == configId) return copy;
  }
  return nullptr;
}

std::string CZIBQJExchangeMailboxRealTime::EntryKey(const CVOKBinary& entryId) {
  if (entryId.GetSize() <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(entryId.GetData()), static_cast<size_t>(entryId.GetSize()));
}

BOOL CZIBQJExchangeMailboxRealTime::WasProcessed(const CVOKBinary& entryId) const {
  const std::string key = EntryKey(entryId);
  return !key.empty() && m_processed.count(key) != 0 ? TRUE : FALSE;
}

void CZIBQJExchangeMailboxRealTime::MarkProcessed(const CVOKBinary& entryId, const CVOKTime& received) {
  const std::string key = EntryKey(entryId);
  if (!key.empty()) m_processed[key] = received;
}

VOKRealTimeMailboxState CZIBQJExchangeMailboxRealTime::GetState() const {
  VOKRealTimeMailboxState state;
  state.lastProcessed = m_lastProcessed;
  state.processed = m_processed;
  return state;
}

void CZIBQJExchangeMailboxRealTime::SetState(const VOKRealTimeMailboxState& state) {
  m_lastProcessed = state.lastProcessed;
  m_processed = state.processed;
}

void CZIBQJExchangeMailboxRealTime::ForgetProcessedBefore(const CVOKTime& time) {
  if (!time.IsValid()) return;
  std::erase_if(m_processed,
                [&time](const auto& entry) { return entry.second.IsValid() && entry.second.IsBefore(time); });
}

IMPLEMENT_DYNCREATE_ARGS(CZIBQJExchangeMailboxesRealTime, CVOKInfoBlock, CZIBQJExchangeMailboxesRealTime::kClassID)

CZIBQJExchangeMailboxesRealTime::CZIBQJExchangeMailboxesRealTime(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJExchangeMailboxRealTime), 0);
}

CZIBQJExchangeMailboxRealTime* CZIBQJExchangeMailboxesRealTime::GetMailboxAt(INT index) const {
  if (index < 0 || index >= GetSubBlockCountDirect()) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBQJExchangeMailboxRealTime, GetSubBlockAt(index));
}

// --- The real-time thread ------------------------------------------------------------------

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorThreadMailboxRealTime, CZPQJAssignmentsProcessorThreadMailbox,
                         CZPQJAssignmentsProcessorThreadMailboxRealTime::kClassID)

CZPQJAssignmentsProcessorThreadMailboxRealTime::CZPQJAssignmentsProcessorThreadMailboxRealTime(DWORD classId)
    : CZPQJAssignmentsProcessorThreadMailbox(classId) {
  AddSubBlock(&m_store, 0, CString());
  AddSubBlock(&m_mailboxes, 0, CString());
  AddSubBlock(&m_inboxMessages, 0, CString());
  m_inboxMessages.SetMessageProcess(this, FALSE);
}

CZPQJAssignmentsProcessorThreadMailboxRealTime::~CZPQJAssignmentsProcessorThreadMailboxRealTime() {
  m_inboxMessages.SetMessageProcess(nullptr, FALSE);
  // The mailboxes' stores and notifications go before the thread's members.
  std::lock_guard lock(m_work);
  CVOKLockGuard list(m_mailboxLock);
  m_index.clear();
  m_mailboxes.RemoveAllSubBlocks();
}

std::u16string CZPQJAssignmentsProcessorThreadMailboxRealTime::IndexKey(const CString& dn) {
  // The directory compares DNs ignoring the case of their letters.
  CString folded = dn;
  folded.MakeLower();
  return std::u16string(folded.view());
}

CZIBQJExchangeMailboxRealTime* CZPQJAssignmentsProcessorThreadMailboxRealTime::FindMailboxLocked(
    const CString& key) const {
  if (key.IsEmpty()) return nullptr;
  auto found = m_index.find(IndexKey(key));
  return found != m_index.end() ? found->second : nullptr;
}

CZIBQJExchangeMailboxRealTime* CZPQJAssignmentsProcessorThreadMailboxRealTime::AddMailbox(
    CVOKInfoBlockAssociated* record) {
  if (record == nullptr) return nullptr;
  CVOKLockGuard list(m_mailboxLock);
  auto* mailbox =
      DYNAMIC_DOWNCAST(CZIBQJExchangeMailboxRealTime, m_mailboxes.CreateSubBlock(nullptr, 0, CString(), -1));
  if (mailbox == nullptr) return nullptr;
  if (!record->SetFromInfoBlockGuarded(mailbox) || MailboxKey(mailbox).IsEmpty()) {
    m_mailboxes.RemoveSubBlock(mailbox);
    return nullptr;
  }
  const std::u16string key = IndexKey(MailboxKey(mailbox));
  m_index[key] = mailbox;
  // Where the walks stood when the thread last wrote its state.
  if (!m_stateRead) {
    m_stateRead = TRUE;
    m_statePath = StateFilePath();
    std::string bytes;
    if (!m_statePath.IsEmpty()) {
      if (platform::ReadWholeFileBounded(m_statePath.GetString(), kStateFileMaxBytes, bytes,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        VOKReadRealTimeState(bytes.data(), bytes.size(), m_state);
        m_stateWritten = bytes;
      } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        // The walks start afresh; the next save writes the file anew.
        ::WriteLogMessage(CVOKString(CString(u"Real-time processing: the state file ") + m_statePath +
                                     CString(u" could not be read (error ") + DecimalText(error) +
                                     CString(u"); the mailboxes are walked from their start")));
      }
    }
  }
  auto saved = m_state.find(key);
  if (saved != m_state.end()) mailbox->SetState(saved->second);
  return mailbox;
}

CString CZPQJAssignmentsProcessorThreadMailboxRealTime::StateFilePath() {
  // Named after the store's GUID, of which only the hexadecimal digits and
  // the dashes are kept.
  std::u16string guid;
  const CString text = GetStoreGuidText();
  for (char16_t c : text.view()) {
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-') {
      guid.push_back(c);
    }
  }
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKService)));
  CVOKString folder;
  if (guid.empty() || service == nullptr || !service->ReadNamedValue(CString(u"ExecutableFolder"), &folder) ||
      folder.GetCString().IsEmpty()) {
    if (service != nullptr) service->ClearErrors();
    return CString();
  }
  return VOKWithTrailingBackslash(folder.GetCString()) + CString(u"Processing\\Assignments\\RealTime ") +
         CString(guid) + CString(u".dat");
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::SaveState() {
  std::lock_guard lock(m_work);
  std::string bytes;
  CString path;
  {
    CVOKLockGuard list(m_mailboxLock);
    if (!m_stateRead) return;
    for (INT m = 0; m < m_mailboxes.GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = m_mailboxes.GetMailboxAt(m);
      if (mailbox != nullptr) m_state[IndexKey(MailboxKey(mailbox))] = mailbox->GetState();
    }
    bytes = VOKRealTimeStateBytes(m_state);
    if (bytes == m_stateWritten) return;
    path = m_statePath;
  }
  if (path.IsEmpty()) return;
  // The folder of the interval logs, made when no log has made it yet.
  const CString folder = path.Left(path.ReverseFind(u'\\'));
  const CString parent = folder.Left(folder.ReverseFind(u'\\'));
  CreateDirectoryW(parent.GetString(), nullptr);
  CreateDirectoryW(folder.GetString(), nullptr);
  if (!platform::ReplaceFileContents(path.GetString(), bytes.data(), bytes.size())) {
    ::WriteLogMessage(CVOKString(CString(u"Real-time processing: the state file ") + path +
                                 CString(u" could not be written (error ") + DecimalText(GetLastError()) +
                                 CString(u")")));
    return;
  }
  CVOKLockGuard list(m_mailboxLock);
  m_stateWritten = bytes;
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::RemoveMailboxIfEmpty(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr) return;
  // Its notifications end first, outside the work lock.
  ReleaseMailbox(mailbox);
  ClearErrors();
  std::lock_guard lock(m_work);
  CVOKLockGuard list(m_mailboxLock);
  // A copy given to it meanwhile keeps it.
  if (mailbox->GetAssignmentCopies().GetSubBlockCountDirect() != 0) return;
  auto found = m_index.find(IndexKey(MailboxKey(mailbox)));
  if (found != m_index.end() && found->second == mailbox) m_index.erase(found);
  m_mailboxes.RemoveSubBlock(mailbox);
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::Pause() {
  // Whoever asked for the pause may change the mailboxes meanwhile: the
  // work lock is theirs until the pause is released.
  const int held = m_work.ReleaseHeld();
  const BOOL stop = CZPQJAssignmentsProcessorThreadMailbox::Pause();
  m_work.Restore(held);
  return stop;
}

CString CZPQJAssignmentsProcessorThreadMailboxRealTime::GetStoreGuidText() const {
  CVOKString text;
  if (m_store.GetObjectGUID().IsEmpty() || !m_store.GetObjectGUID().GetText(text)) return CString();
  return text.GetCString();
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::GetThreadObjects(CVOKArrayPtr& objects) {
  CVOKLockGuard list(m_mailboxLock);
  for (INT i = 0; i < m_mailboxes.GetSubBlockCountDirect(); ++i) {
    if (CZIBQJExchangeMailboxRealTime* mailbox = m_mailboxes.GetMailboxAt(i)) objects.AddPtr(mailbox);
  }
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::BeginCopy(CZIBQJExchangeMailboxRealTime* mailbox,
                                                               CZPQJAssignmentExchangeMailboxes* copy) {
  if (mailbox == nullptr || copy == nullptr) return ErrorFail();
  std::lock_guard lock(m_work);
  if (m_begunCopies.count(copy) != 0) return TRUE;
  if (!copy->BeginItemWithObject(mailbox)) {
    ErrorFailFrom(copy);
    copy->ClearErrors();
    return FALSE;
  }
  m_begunCopies.insert(copy);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::IsCopyBegun(const CZPVOKAssignment* copy) {
  std::lock_guard lock(m_work);
  return m_begunCopies.count(copy) != 0 ? TRUE : FALSE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::EndCopy(CZIBQJExchangeMailboxRealTime* mailbox,
                                                             CZPVOKAssignment* copy, BOOL finish) {
  if (mailbox == nullptr || copy == nullptr) return ErrorFail();
  std::lock_guard lock(m_work);
  if (m_begunCopies.erase(copy) == 0) return TRUE;
  m_copiesToHandOver.erase(copy);
  BOOL ok = copy->EndItem(mailbox);
  if (ok && finish) ok = copy->RunForSubBlocks(mailbox);
  if (!ok) {
    ErrorFailFrom(copy);
    copy->ClearErrors();
  }
  return ok;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::WaitWithStopCheck(DWORD milliseconds) {
  platform::Clock& clock = platform::CurrentClock();
  const ULONGLONG start = clock.MonotonicMs();
  for (;;) {
    if (CheckPauseAndStop()) return TRUE;
    ProcessHandedMessages();
    CVOKLockGuard lock(m_handOverLock);
    if (m_wake) {
      m_wake = false;
      return FALSE;
    }
    const ULONGLONG elapsed = clock.MonotonicMs() - start;
    if (elapsed >= milliseconds) break;
    // A hand-over or a wake ends the step at once; a stop or a pause is
    // looked at every step.
    const DWORD step = static_cast<DWORD>(std::min<ULONGLONG>(kPollMs, milliseconds - elapsed));
    platform::WaitOnClock(m_handOverArrived, lock, step, [this] { return m_wake || !m_handedOver.empty(); });
  }
  return CheckPauseAndStop();
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::RequestWake() {
  CVOKLockGuard lock(m_handOverLock);
  m_wake = true;
  m_handOverArrived.notify_all();
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::HandOver(const std::u16string& mailboxKey,
                                                              const CVOKBinary& entryId) {
  if (mailboxKey.empty() || entryId.GetSize() <= 0) return FALSE;
  HandedMessage handed{mailboxKey, std::string(reinterpret_cast<const char*>(entryId.GetData()),
                                               static_cast<size_t>(entryId.GetSize()))};
  bool firstRefusal = false;
  {
    CVOKLockGuard lock(m_handOverLock);
    if (m_handedOver.size() < kHandOverLimit) {
      m_handedOver.push_back(std::move(handed));
      m_handOverArrived.notify_all();
      return TRUE;
    }
    // Nothing is lost: the walk finds what the queue could not take.
    m_wake = true;
    firstRefusal = !m_handOverFull;
    m_handOverFull = true;
    m_handOverArrived.notify_all();
  }
  if (firstRefusal) {
    ::WriteLogMessage(CVOKString(CString(u"Real-time processing: ") + DecimalText(kHandOverLimit) +
                                 CString(u" new messages of the mailbox store ") + GetObjectDisplayName().GetCString() +
                                 CString(u" wait for their processing; the next ones are left to the walk, "
                                         u"which follows at once")));
  }
  return FALSE;
}

size_t CZPQJAssignmentsProcessorThreadMailboxRealTime::GetHandOversWaiting() {
  CVOKLockGuard lock(m_handOverLock);
  return m_handedOver.size();
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessHandedMessages() {
  bool processed = false;
  for (;;) {
    if (CheckPauseAndStop()) break;
    HandedMessage handed;
    {
      CVOKLockGuard lock(m_handOverLock);
      if (m_handedOver.empty()) {
        m_handOverFull = false;
        break;
      }
      handed = std::move(m_handedOver.front());
      m_handedOver.pop_front();
    }
    ProcessHandedMessage(handed);
    processed = true;
  }
  if (!processed) return;
  // The copies hand their statistics over once for all the messages taken.
  std::lock_guard lock(m_work);
  for (INT i = 0;; ++i) {
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox == nullptr) break;
    HandOverMailbox(mailbox);
  }
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessHandedMessage(const HandedMessage& handed) {
  std::lock_guard lock(m_work);
  CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
  {
    CVOKLockGuard list(m_mailboxLock);
    auto found = m_index.find(handed.mailbox);
    if (found != m_index.end()) mailbox = found->second;
  }
  // A mailbox dropped meanwhile is no longer processed.
  if (mailbox == nullptr) return;
  CVOKBinary entryId;
  entryId.SetData(reinterpret_cast<const BYTE*>(handed.entryId.data()), handed.entryId.size());
  if (mailbox->WasProcessed(entryId)) return;
  auto* inbox = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(mailbox, CVOKLookup(CString(kLookupInbox)), TRUE));
  if (inbox == nullptr) {
    // Left to the next walk, which says why.
    mailbox->ClearErrors();
    return;
  }
  // The message resolves its look-ups inside the inbox, as a walked one.
  CZIBVOKMapiMessage message;
  CZIBVOKMapiMessage& member = GetMessageMember();
  if (CVOKInfoBlock* parent = member.GetParent()) parent->RemoveSubBlock(&member);
  member.SetParentLink(nullptr);
  inbox->AddSubBlock(&message, 0, CString());
  inbox->AddSubBlock(&member, 0, CString());
  message.SetDataItemValue(CString(u"EntryID"), &entryId);
  CVOKTime received;
  if (!message.ReadNamedValue(CString(u"Received"), &received)) {
    message.ClearErrors();
    received = CVOKTime();
  }
  // A walk has passed the time the message was received at and forgotten
  // what it processed before: a late hand-over is not processed again.
  const CVOKTime& last = mailbox->GetLastProcessed();
  if (!(last.IsValid() && received.IsValid() && received.IsBefore(last))) {
    if (!RunCopiesOnMessage(mailbox, &message, entryId, received)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  inbox->RemoveSubBlock(&member);
  member.SetParentLink(nullptr);
  inbox->RemoveSubBlock(&message);
  message.SetParentLink(nullptr);
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunProcess(CVOKObject* /*object*/) {
  m_passesRun.store(0);
  if (FindAncestorOfClass(RUNTIME_CLASS(CZPQJAssignmentsProcessorMailboxRealTime)) == nullptr) return ErrorFail();
  WriteLogMessage(kTextStarts, &m_store);
  if (RunPass()) {
    for (;;) {
      if (WaitWithStopCheck(kPassWaitMs)) break;
      if (!RunPass()) break;
    }
  }
  // Every mailbox is released, last first; the processor adds mailboxes
  // only at the end of the list.
  for (INT i = m_mailboxes.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox != nullptr && !ReleaseMailbox(mailbox)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  // What is still handed over goes to the walk of the next start: none of
  // it is marked processed.
  {
    CVOKLockGuard lock(m_handOverLock);
    m_handedOver.clear();
    m_handOverFull = false;
  }
  SaveState();
  WriteLogMessage(kTextEnds, &m_store);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunPass() {
  if (StopRequestedOnThisThread()) return TRUE;
  // Mailboxes no running assignment covers any longer go, last first. The
  // processor changes copies only while the thread stands paused, and no
  // check point lies in this loop.
  for (INT i = m_mailboxes.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    if (StopRequestedOnThisThread()) return TRUE;
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox == nullptr || mailbox->GetAssignmentCopies().GetSubBlockCountDirect() != 0) continue;
    RemoveMailboxIfEmpty(mailbox);
  }
  for (INT i = 0;; ++i) {
    if (CheckPauseAndStop()) return TRUE;
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox == nullptr) break;
    // New mail handed over meanwhile waits for one mailbox's walk at most.
    ProcessHandedMessages();
    if (!ProcessMailbox(mailbox)) {
      // One mailbox's failure does not end the pass.
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  SaveState();
  m_passesRun.fetch_add(1);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessMailbox(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr) return ErrorFail();
  CZIBVOKMapiFolder* inbox = nullptr;
  CVOKTime newestBefore;
  CZIBVOKMapiMessage& member = GetMessageMember();
  {
    std::lock_guard lock(m_work);
    // Each copy has the mailbox begun: its store opened, its inbox watched.
    CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
    BOOL anyBegun = FALSE;
    for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
      auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
      if (copy != nullptr && BeginCopy(mailbox, copy)) anyBegun = TRUE;
    }
    if (!anyBegun) return GetErrorCount() > 0 ? FALSE : ErrorFail();
    inbox = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(mailbox, CVOKLookup(CString(kLookupInbox)), TRUE));
    if (inbox == nullptr) return mailbox->GetErrorCount() > 0 ? ErrorFailFrom(mailbox) : ErrorFail();
    m_currentMailbox = mailbox;
    m_lastProcessed = mailbox->GetLastProcessed();
    newestBefore = m_newestReceived;
    m_newestReceived = CVOKTime();
    if (CVOKInfoBlock* parent = member.GetParent()) parent->RemoveSubBlock(&member);
    member.SetParentLink(nullptr);
    // Inside the folder the message resolves its look-ups there.
    inbox->AddSubBlock(&member, 0, CString());
  }
  // The walk runs on the inbox itself, opened with the mailbox's store for
  // writing; its notification block stays where it is. Each message takes
  // the work lock for its own step, so that a notification waits for one
  // message, not for the whole walk.
  BOOL ok = TRUE;
  m_inboxMessages.SetMessageProcess(this, FALSE);
  if (!m_inboxMessages.Run(inbox, FALSE)) ok = ErrorFailFrom(&m_inboxMessages);
  std::lock_guard lock(m_work);
  inbox->RemoveSubBlock(&member);
  member.SetParentLink(nullptr);
  HandOverMailbox(mailbox);
  // The next walk skips what arrived before the newest message this one
  // saw; a message of that very time is offered again and passed over when
  // it was processed already.
  if (m_newestReceived.IsValid() &&
      (!mailbox->GetLastProcessed().IsValid() || m_newestReceived.IsAfter(mailbox->GetLastProcessed()))) {
    mailbox->GetLastProcessed() = m_newestReceived;
  }
  mailbox->ForgetProcessedBefore(mailbox->GetLastProcessed());
  if (!m_newestReceived.IsValid()) m_newestReceived = newestBefore;
  m_currentMailbox = nullptr;
  return ok;
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::HandOverMailbox(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr || m_copiesToHandOver.empty()) return;
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
    if (copy == nullptr || m_copiesToHandOver.erase(copy) == 0 || m_begunCopies.count(copy) == 0) continue;
    auto* runner = DYNAMIC_DOWNCAST(CZPQJObjectWithPolicies, RunnerOf(copy));
    if (runner == nullptr) continue;
    if (!runner->HandOverObject(mailbox)) {
      ErrorFailFrom(runner);
      runner->ClearErrors();
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
    if (!copy->SaveCurrentRecord()) {
      ErrorFailFrom(copy);
      copy->ClearErrors();
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunItem(CVOKInfoBlock* item) {
  std::lock_guard lock(m_work);
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, item);
  if (m_currentMailbox == nullptr || message == nullptr) return ErrorFail();
  CVOKTime received;
  if (!message->ReadNamedValue(CString(u"Received"), &received)) {
    message->ClearErrors();
    received = CVOKTime();
  }
  if (m_lastProcessed.IsValid() && received.IsValid() && received.IsBefore(m_lastProcessed)) return TRUE;
  if (received.IsValid() && (!m_newestReceived.IsValid() || received.IsAfter(m_newestReceived))) {
    m_newestReceived = received;
  }
  // Handled already, on its notification or by an earlier walk.
  const CVOKBinary entryId = message->GetEntryID();
  if (m_currentMailbox->WasProcessed(entryId)) return TRUE;
  return RunCopiesOnMessage(m_currentMailbox, message, entryId, received);
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunCopiesOnMessage(CZIBQJExchangeMailboxRealTime* mailbox,
                                                                        CZIBVOKMapiMessage* message,
                                                                        const CVOKBinary& entryId,
                                                                        const CVOKTime& received) {
  BOOL ran = FALSE;
  BOOL interrupted = FALSE;
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    if (CheckPauseAndStop()) {
      interrupted = TRUE;
      break;
    }
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
    CVOKProcess* runner = RunnerOf(copy);
    if (runner == nullptr || m_begunCopies.count(copy) == 0) continue;
    CZIBVOKMapiMessage& member = GetMessageMember();
    member.Clear();
    if (!member.SetFrom(message) || member.GetEntryID().IsEmpty()) {
      member.Clear();
      return ErrorFail();
    }
    // The runner records its own failures; the other copies still run.
    runner->RunItem(&member);
    m_copiesToHandOver.insert(copy);
    ran = TRUE;
    // Moved or deleted by a policy: nothing is left for the others.
    const BOOL gone = member.GetEntryID().IsEmpty();
    member.Clear();
    if (gone) break;
  }
  if (ran && !interrupted) mailbox->MarkProcessed(entryId, received);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::OnNotification(CVOKObject* object, DWORD kind) {
  // Only new mail runs policies. This is the store layer's watcher thread:
  // the message goes over to the thread, and nothing of the thread's is
  // touched here but its queue.
  if (kind != kEventNewMail) return TRUE;
  auto* notification = DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage, object);
  if (notification == nullptr) return TRUE;
  // The notification lies in the mailbox's inbox: the mailbox stays while
  // its notifications are registered, and its DN does not change.
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBQJExchangeMailboxRealTime,
                                   notification->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeMailbox)));
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, notification->GetMessage());
  if (mailbox == nullptr || message == nullptr || message->GetEntryID().IsEmpty()) return TRUE;
  HandOver(IndexKey(MailboxKey(mailbox)), message->GetEntryID());
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::ReleaseMailbox(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr) return ErrorFail();
  // The look-up stays inside the mailbox: above it lie the processor, the
  // service's other processes and their blocks, which other threads change
  // and, while the service stops, destroy.
  CZIBVOKMapiNotificationMessage* notification = nullptr;
  {
    std::lock_guard lock(m_work);
    notification = DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage,
                                    VOKFindByLookup(mailbox, CVOKLookup(CString(kLookupInboxNotification)), TRUE));
  }
  // The inbox's notifications end outside the work lock: the store waits for
  // a notification in progress, and that notification takes the lock.
  if (notification != nullptr) {
    CZAVOKMapiNotificationRelease release;
    if (!release.Execute(notification)) notification->ReleaseConnections();
  }
  std::lock_guard lock(m_work);
  BOOL ok = TRUE;
  mailbox->ClearErrors();
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPVOKAssignment, copies.GetSubBlockAt(i));
    if (copy != nullptr && !EndCopy(mailbox, copy, TRUE)) ok = FALSE;
  }
  return ok;
}

// --- The real-time processor ------------------------------------------------------------------

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorMailboxRealTime, CZPQJAssignmentsProcessorMailbox,
                         CZPQJAssignmentsProcessorMailboxRealTime::kClassID)

CZPQJAssignmentsProcessorMailboxRealTime::CZPQJAssignmentsProcessorMailboxRealTime(DWORD classId)
    : CZPQJAssignmentsProcessorMailbox(classId) {
  SetProcessScheduleType(kProcessRealTime);
  SetWatchThreads(FALSE);
  SetThreadClass(RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadMailboxRealTime));
}

CZPQJAssignmentsProcessorThreadMailboxRealTime* CZPQJAssignmentsProcessorMailboxRealTime::GetRealTimeThreadAt(
    INT index) const {
  return DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorThreadMailboxRealTime,
                          const_cast<CZPQJAssignmentsProcessorMailboxRealTime*>(this)->GetThreads().GetThreadAt(index));
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::StartRealTimeThread(
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
  if (thread == nullptr) return ErrorFail();
  thread->ClearErrors();
  if (!thread->Run(&thread->GetStore(), TRUE)) return ErrorFailFrom(thread);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::ServiceThreads(BOOL& changed) {
  changed = FALSE;
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeServer)));
  if (server == nullptr) return ErrorFail();
  // A server block of its own for the walk: the stores are read afresh.
  CZIBVOKExchangeServer walked;
  walked.SetParentLink(this);
  walked.SetDN(server->GetDN().GetCString());
  auto* groups =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(&walked, CVOKLookup(CString(u"ExchangeStorageGroups")), TRUE));
  if (groups == nullptr) {
    // The threads are kept while the server's stores cannot be read.
    const BOOL failed = walked.GetErrorCount() > 0 ? ErrorFailFrom(&walked) : ErrorFail();
    walked.SetParentLink(nullptr);
    return failed;
  }
  std::map<std::u16string, CZIBVOKExchangeMailboxStore*> stores;
  for (INT g = 0; g < groups->GetSubBlockCount(); ++g) {
    CVOKInfoBlock* group = groups->GetSubBlockAt(g);
    auto* list =
        DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(group, CVOKLookup(CString(u"ExchangeMailboxStores")), TRUE));
    if (list == nullptr) {
      if (group != nullptr && group->GetErrorCount() > 0) LogRunErrors(22, group);
      continue;
    }
    for (INT s = 0; s < list->GetSubBlockCount(); ++s) {
      auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, list->GetSubBlockAt(s));
      CVOKString guid;
      if (store == nullptr || store->GetObjectGUID().IsEmpty() || !store->GetObjectGUID().GetText(guid)) continue;
      stores[std::u16string(guid.GetCString().view())] = store;
    }
  }
  for (INT i = GetThreads().GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    if (thread == nullptr) continue;
    auto found = stores.find(std::u16string(thread->GetStoreGuidText().view()));
    if (found != stores.end()) {
      stores.erase(found);
      RestartThreadOfStore(thread);
      continue;
    }
    thread->StopAndWait(TRUE, nullptr);
    if (!thread->IsDone()) {
      thread->SetLeftRunning(TRUE);
      continue;
    }
    RemoveThreadBlock(thread);
    changed = TRUE;
  }
  for (auto& [guid, store] : stores) {
    auto* thread = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorThreadMailboxRealTime, AddThreadBlock());
    if (thread == nullptr) continue;
    DWORD configId = 1;
    for (INT i = 0; i < GetThreads().GetSubBlockCountDirect(); ++i) {
      if (CZPVOKAssignmentsProcessorThread* other = GetThreads().GetThreadAt(i))
        configId = std::max<DWORD>(configId, other->GetConfigID() + 1);
    }
    thread->SetConfigID(configId);
    if (!thread->GetStore().SetFrom(store)) {
      RemoveThreadBlock(thread);
      continue;
    }
    thread->SetObjectSummary(NameOf(store), store->GetImageIndex(FALSE), store->GetClassID());
    changed = TRUE;
    if (!StartRealTimeThread(thread)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
      // A start that timed out may leave the thread running without its
      // information published: the block goes only once the thread is gone,
      // and until then it counts as left running, with what it uses.
      if (thread->IsDone()) {
        RemoveThreadBlock(thread);
      } else {
        thread->SetLeftRunning(TRUE);
      }
    }
  }
  walked.SetParentLink(nullptr);
  return SyncRealTimeMailboxes(changed);
}

CZIBQJExchangeMailboxRealTime* CZPQJAssignmentsProcessorMailboxRealTime::FindRealTimeMailbox(
    const CVOKInfoBlockAssociated* record, CZPQJAssignmentsProcessorThreadMailboxRealTime** owner) {
  if (owner != nullptr) *owner = nullptr;
  const CString key = KeyText(record != nullptr ? record->GetUniqueKey() : nullptr);
  if (key.IsEmpty()) return nullptr;
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread == nullptr) continue;
    CVOKLockGuard list(thread->GetMailboxLock());
    if (CZIBQJExchangeMailboxRealTime* mailbox = thread->FindMailboxLocked(key)) {
      if (owner != nullptr) *owner = thread;
      return mailbox;
    }
  }
  return nullptr;
}

CZPQJAssignmentsProcessorThreadMailboxRealTime* CZPQJAssignmentsProcessorMailboxRealTime::FindThreadForMailbox(
    const CVOKInfoBlockAssociated* record) {
  CZPQJAssignmentsProcessorThreadMailboxRealTime* owner = nullptr;
  if (FindRealTimeMailbox(record, &owner) != nullptr) return owner;
  if (record == nullptr) {
    ErrorFail();
    return nullptr;
  }
  CZIBVOKExchangeMailbox mailbox;
  mailbox.SetParentLink(this);
  auto* source = const_cast<CVOKInfoBlockAssociated*>(record);
  CVOKString home;
  const BOOL applied = source->SetFromInfoBlockGuarded(&mailbox);
  const BOOL read = applied && mailbox.ReadNamedValue(CString(u"LDAP=homeMDB"), &home);
  if (!read) {
    if (mailbox.GetErrorCount() > 0) {
      ErrorFailFrom(&mailbox);
    } else {
      ErrorFail();
    }
    mailbox.SetParentLink(nullptr);
    return nullptr;
  }
  mailbox.SetParentLink(nullptr);
  if (home.IsEmpty()) {
    ErrorFailEmpty();
    return nullptr;
  }
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread != nullptr && thread->GetStore().GetDN().GetCString().CompareNoCase(home.GetCString().GetString()) == 0)
      return thread;
  }
  ErrorFail();
  return nullptr;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::PauseForChange(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
  if (thread == nullptr) return ErrorFail();
  thread->RequestPause(FALSE);
  // The thread stands still at its next check point and gives its work lock
  // up there; a notification in progress keeps it a moment longer.
  if (!WaitForWorker(kWorkLockWaitMs, [thread] { return !thread->IsRunning(); }) ||
      !thread->GetWorkLock().TryLockFor(kWorkLockWaitMs)) {
    thread->ClearPauseRequest();
    return ErrorFailCancelled();
  }
  return TRUE;
}

void CZPQJAssignmentsProcessorMailboxRealTime::EndChange(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
  thread->GetWorkLock().unlock();
  thread->ClearPauseRequest();
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::AddCopy(CZPVOKAssignment* running, CVOKInfoBlockAssociated* record) {
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = FindThreadForMailbox(record);
  if (thread == nullptr) return FALSE;
  if (!PauseForChange(thread)) return FALSE;
  BOOL ok = TRUE;
  {
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(thread->GetMailboxLock());
      mailbox = thread->FindMailboxLocked(KeyText(record->GetUniqueKey()));
    }
    if (mailbox == nullptr) mailbox = thread->AddMailbox(record);
    if (mailbox == nullptr) {
      EndChange(thread);
      return ErrorFail();
    }
    auto* copy = DYNAMIC_DOWNCAST(
        CZPVOKAssignment, mailbox->GetAssignmentCopies().CreateSubBlock(running->GetRuntimeClass(), 0, CString(), -1));
    if (copy == nullptr || !copy->CopyFrom(running, TRUE, TRUE)) {
      if (copy != nullptr) mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
      ok = ErrorFail();
    } else {
      copy->SetConfigID(running->GetConfigID());
      WriteLogMessage(kTextMailboxAdded, mailbox);
      if (!PrepareThreadAssignment(record, copy, running, mailbox)) {
        LogRunErrors(22, nullptr);
        ClearErrors();
        mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
        ok = FALSE;
      }
    }
  }
  if (!WriteThreadsRunningData()) {
    LogRunErrors(22, nullptr);
    ClearErrors();
  }
  // The new copy begins its mailbox at the thread's next walk: that walk
  // comes now, not after the rest of the five minutes.
  if (ok) thread->RequestWake();
  EndChange(thread);
  return ok;
}

void CZPQJAssignmentsProcessorMailboxRealTime::WithdrawCopy(CZPVOKAssignment* running,
                                                            CZPQJAssignmentsProcessorThreadMailboxRealTime* thread,
                                                            const CString& key) {
  if (!PauseForChange(thread)) {
    // The copy stays until a later cycle finds the thread standing still.
    LogRunErrors(22, nullptr);
    ClearErrors();
    return;
  }
  CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
  {
    CVOKLockGuard list(thread->GetMailboxLock());
    mailbox = thread->FindMailboxLocked(key);
  }
  CZPQJAssignmentExchangeMailboxes* copy = mailbox != nullptr ? mailbox->FindCopy(running->GetConfigID()) : nullptr;
  if (copy != nullptr) {
    if (!thread->EndCopy(mailbox, copy, TRUE)) {
      LogRunErrors(22, thread);
      thread->ClearErrors();
    }
    WriteLogMessage(kTextMailboxWithdrawn, mailbox);
    mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
    if (!WriteThreadsRunningData()) {
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  EndChange(thread);
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::SyncRealTimeMailboxes(BOOL& changed) {
  for (INT a = 0; a < GetRunningAssignments().GetSubBlockCountDirect(); ++a) {
    CZPVOKAssignment* running = GetRunningAt(a);
    CVOKInfoBlocksAssociated* list = running != nullptr ? running->GetLogAssociatedObjects() : nullptr;
    if (list == nullptr) continue;
    const DWORD configId = running->GetConfigID();
    std::unordered_set<std::u16string> covered;
    for (INT r = 0; r < list->GetCount(); ++r) {
      CVOKInfoBlockAssociated* record = list->GetAt(r);
      if (record == nullptr || !record->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociated))) continue;
      const CString key = KeyText(record->GetUniqueKey());
      covered.insert(CZPQJAssignmentsProcessorThreadMailboxRealTime::IndexKey(key));
      CZPQJAssignmentsProcessorThreadMailboxRealTime* owner = nullptr;
      BOOL held = FALSE;
      if (FindRealTimeMailbox(record, &owner) != nullptr && owner != nullptr) {
        // A mailbox with a copy is never dropped by its thread.
        CVOKLockGuard mailboxes(owner->GetMailboxLock());
        CZIBQJExchangeMailboxRealTime* mailbox = owner->FindMailboxLocked(key);
        held = mailbox != nullptr && mailbox->FindCopy(configId) != nullptr;
      }
      if (held) continue;
      if (AddCopy(running, record)) {
        changed = TRUE;
      } else {
        // The mailbox gets no copy in this cycle; the next one tries again.
        LogRunErrors(22, nullptr);
        ClearErrors();
      }
    }
    // Copies of mailboxes the assignment no longer covers go.
    for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
      CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
      if (thread == nullptr) continue;
      std::vector<CString> withdrawn;
      {
        CVOKLockGuard mailboxes(thread->GetMailboxLock());
        for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
          CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
          if (mailbox == nullptr || mailbox->FindCopy(configId) == nullptr) continue;
          const CString key = MailboxKey(mailbox);
          if (covered.count(CZPQJAssignmentsProcessorThreadMailboxRealTime::IndexKey(key)) == 0) {
            withdrawn.push_back(key);
          }
        }
      }
      for (const CString& key : withdrawn) {
        WithdrawCopy(running, thread, key);
        changed = TRUE;
      }
    }
  }
  return TRUE;
}

void CZPQJAssignmentsProcessorMailboxRealTime::RestartThreadOfStore(
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
  const CZIBVOKThreadInfo* own = GetThreadInfo();
  if (thread == nullptr || (own != nullptr && own->IsStopRequested())) return;
  if (thread->IsLeftRunning()) {
    // A thread once left running that has ended since is like any other.
    if (!thread->IsDone()) return;
    thread->SetLeftRunning(FALSE);
  }
  if (!thread->IsDone() || !thread->IsEnded()) return;
  DWORD& restarts = thread->GetRestartsInRow();
  if (thread->GetPassesRun() > 0) restarts = 0;
  if (restarts > kRestartLimit) return;
  const CString name = thread->GetObjectDisplayName().GetCString();
  if (restarts == kRestartLimit) {
    ++restarts;
    ::WriteLogMessage(CVOKString(CString(u"Real-time processing: the thread of the mailbox store ") + name +
                                 CString(u" ended ") + DecimalText(kRestartLimit + 1) +
                                 CString(u" times in a row without finishing a pass; it is not started again")));
    return;
  }
  ++restarts;
  ::WriteLogMessage(CVOKString(CString(u"Real-time processing: the thread of the mailbox store ") + name +
                               CString(u" had ended; it is started again (") + DecimalText(restarts) +
                               CString(u" of ") + DecimalText(kRestartLimit) + CString(u")")));
  if (!StartRealTimeThread(thread)) {
    LogRunErrors(22, nullptr);
    ClearErrors();
    if (!thread->IsDone()) thread->SetLeftRunning(TRUE);
  }
}

void CZPQJAssignmentsProcessorMailboxRealTime::StopAllThreads() {
  for (INT i = GetThreads().GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    if (thread == nullptr || thread->IsDone() || thread->GetThreadInfo() == nullptr) continue;
    // One left running (a late start, a wait cut short) is asked again: it
    // may have published its information since.
    if (thread->IsLeftRunning()) {
      thread->SetStopRequest();
      continue;
    }
    thread->StopAndWait(TRUE, nullptr);
    if (!thread->IsDone()) thread->SetLeftRunning(TRUE);
  }
}

void CZPQJAssignmentsProcessorMailboxRealTime::RestartEndedThreads() {
  const CZIBVOKThreadInfo* own = GetThreadInfo();
  if (own != nullptr && own->IsStopRequested()) return;
  for (INT i = 0; i < GetThreads().GetSubBlockCountDirect(); ++i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    if (thread == nullptr) continue;
    // A thread once left running that has ended since runs again too.
    if (thread->IsLeftRunning()) {
      if (!thread->IsDone()) continue;
      thread->SetLeftRunning(FALSE);
    }
    if (!(thread->IsDone() || thread->IsEnded())) continue;
    if (!StartRealTimeThread(thread)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::EndAssignment(CZPVOKAssignment* running) {
  if (running == nullptr) return ErrorFail();
  WriteLogMessage(kTextAssignmentEnded, running);
  StopAllThreads();
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread == nullptr || thread->IsLeftRunning()) continue;
    std::lock_guard lock(thread->GetWorkLock());
    for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
      CZPQJAssignmentExchangeMailboxes* copy = mailbox != nullptr ? mailbox->FindCopy(running->GetConfigID()) : nullptr;
      if (copy == nullptr) continue;
      if (!thread->EndCopy(mailbox, copy, FALSE)) {
        LogRunErrors(22, thread);
        thread->ClearErrors();
      }
      mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
    }
  }
  BOOL ok = TRUE;
  if (!running->ProcessAssociatedObjects()) {
    ok = ErrorFailFrom(running);
    running->ClearErrors();
  }
  RestartEndedThreads();
  return ok;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::IsLogInUse(const CZIBVOKAssignmentIntervalLog* log) const {
  if (log == nullptr) return FALSE;
  if (CZPQJAssignmentsProcessorMailbox::IsLogInUse(log)) return TRUE;
  for (INT t = 0; CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t); ++t) {
    CVOKLockGuard list(thread->GetMailboxLock());
    for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
      if (mailbox == nullptr) continue;
      CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
      for (INT c = 0; c < copies.GetSubBlockCountDirect(); ++c) {
        auto* copy = DYNAMIC_DOWNCAST(CZPVOKAssignment, copies.GetSubBlockAt(c));
        if (copy != nullptr && copy->GetIntervalLog() == log) return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::WriteScheduledAssignmentsData(CZIBVOKAssignments* configured) {
  if (configured == nullptr) return ErrorFail();
  CZIBVOKAssignmentsProcessorDataAssignments data;
  data.SetParentLink(this);
  data.SetReplacesConfigFile(TRUE);
  for (INT i = 0; i < GetRunningAssignments().GetSubBlockCountDirect(); ++i) {
    if (CheckPauseAndStop()) return TRUE;
    CZPVOKAssignment* running = GetRunningAt(i);
    if (running == nullptr) continue;
    auto* item =
        DYNAMIC_DOWNCAST(CZIBVOKAssignmentsProcessorDataAssignment, data.CreateSubBlock(nullptr, 1, CString(), -1));
    if (item == nullptr) return ErrorFail();
    item->SetConfigID(running->GetConfigID());
    item->SetDisplayNameValue(NameOf(running));
    item->SetScheduleType(running->GetSchedule().GetScheduleType());
    item->SetStatus(running->ConditionsCheckBeforeRun() ? CZIBVOKAssignmentsProcessorDataAssignment::kStatusRunning
                                                        : CZIBVOKAssignmentsProcessorDataAssignment::kStatusDisabled);
  }
  if (!data.SaveConfig(FALSE)) return ErrorFailFrom(&data);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::WriteThreadsRunningData() {
  CZIBVOKAssignmentsProcessorDataThreadsRunning data;
  data.SetParentLink(this);
  data.SetReplacesConfigFile(TRUE);
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread == nullptr) continue;
    CVOKLockGuard lock(thread->GetMailboxLock());
    const CZIBVOKThreadInfo* info = thread->GetThreadInfo();
    for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
      if (mailbox == nullptr) continue;
      auto* item = DYNAMIC_DOWNCAST(CZIBVOKAssignmentsProcessorDataThreadRunning,
                                    data.CreateSubBlock(nullptr, 1, CString(), -1));
      if (item == nullptr) return ErrorFail();
      item->SetConfigID(thread->GetConfigID());
      item->SetDisplayNameValue(NameOf(mailbox));
      item->SetObjectIcon(mailbox->GetImageIndex(FALSE));
      item->SetObjectClass(mailbox->GetClassID());
      if (info != nullptr) item->GetStartTime() = info->GetStarted();
      CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
      for (INT c = 0; c < copies.GetSubBlockCountDirect(); ++c) {
        item->GetAssignmentDisplayNames().Add(NameOf(copies.GetSubBlockAt(c)));
      }
    }
  }
  if (!data.SaveConfig(FALSE)) return ErrorFailFrom(&data);
  return TRUE;
}
