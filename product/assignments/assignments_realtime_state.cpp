// The kept state of the real-time mailboxes: the state file's bytes and the
// mailboxes' records of the messages processed.
#include "product/assignments/assignments_realtime_state.h"

#include <map>
#include <string>

#include "platform/win32/hex.h"
#include "platform/win32/utf8.h"

std::u16string VOKRealTimeIndexKey(const CString& dn) {
  // The directory compares DNs ignoring the case of their letters.
  CString folded = dn;
  folded.MakeLower();
  return std::u16string(folded.view());
}

// --- The walking state's file ---------------------------------------------------------------

namespace {

constexpr char kStateHeader[] = "Mail Steward real-time mailbox state 1\n";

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
    for (const auto& [entryId, received] : mailbox.waiting) {
      if (entryId.empty()) continue;
      out += "R ";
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
      const std::u16string folded = VOKRealTimeIndexKey(key);
      if (folded.empty() || (line[0] == 'W' ? folded != wide : CString(folded).ToUtf8() != raw)) {
        current = nullptr;
        continue;
      }
      current = &out[folded];
      current->lastProcessed = time;
    } else if (line[0] == 'P' && current != nullptr) {
      current->processed[raw] = time;
    } else if (line[0] == 'R' && current != nullptr) {
      current->waiting[raw] = time;
    }
  }
  return TRUE;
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
  state.waiting = m_waiting;
  return state;
}

void CZIBQJExchangeMailboxRealTime::SetState(const VOKRealTimeMailboxState& state) {
  m_lastProcessed = state.lastProcessed;
  m_processed = state.processed;
  m_waiting = state.waiting;
  m_walkFrom = CVOKTime();
}

void CZIBQJExchangeMailboxRealTime::EndWalk(const CVOKTime& newest) {
  // The walk started from m_walkFrom (or the last-processed time): the
  // next one starts where this one started from the last-processed time,
  // and what was received before that is known to every walk from then on.
  const CVOKTime from = m_lastProcessed;
  if (newest.IsValid() && (!m_lastProcessed.IsValid() || newest.IsAfter(m_lastProcessed))) m_lastProcessed = newest;
  if (from.IsValid()) m_walkFrom = from;
  ForgetProcessedBefore(GetWalkFrom());
}

BOOL CZIBQJExchangeMailboxRealTime::MarkWaiting(const CVOKBinary& entryId, const CVOKTime& received) {
  const std::string key = EntryKey(entryId);
  if (key.empty()) return FALSE;
  auto found = m_waiting.find(key);
  if (found != m_waiting.end()) {
    if (received.IsValid()) found->second = received;
    return FALSE;
  }
  if (m_waiting.size() >= kWaitingLimit) m_waiting.erase(m_waiting.begin());
  m_waiting[key] = received;
  return TRUE;
}

BOOL CZIBQJExchangeMailboxRealTime::IsWaiting(const CVOKBinary& entryId) const {
  const std::string key = EntryKey(entryId);
  return !key.empty() && m_waiting.count(key) != 0 ? TRUE : FALSE;
}

BOOL CZIBQJExchangeMailboxRealTime::ClearWaiting(const CVOKBinary& entryId) {
  const std::string key = EntryKey(entryId);
  return !key.empty() && m_waiting.erase(key) != 0 ? TRUE : FALSE;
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
