// The kept state of the real-time mailboxes: a mailbox's keys, where the
// walks of each mailbox stand, the bytes of the state file a real-time
// thread keeps of its store's mailboxes, and the real-time mailbox, which
// holds its copies of the assignments that cover it and its records of the
// messages processed (assignments_realtime_state.cpp). The processor and
// its threads both build on it.
#pragma once

#include <map>
#include <string>

#include "core/time/time.h"
#include "directory/exchange/exchange_blocks.h"
#include "product/assignments/assignments.h"

// What the real-time processor and its threads share: the key of a
// mailbox's records and decimal numbers in logged texts.
namespace vok_realtime {

// The key a mailbox's records carry: its distinguished name.
inline CString MailboxKey(CZIBVOKExchangeMailbox* mailbox) {
  return mailbox != nullptr ? mailbox->GetDN().GetCString() : CString();
}

inline CString DecimalText(ULONGLONG value) {
  const std::string digits = std::to_string(value);
  return CString(std::u16string(digits.begin(), digits.end()));
}

}  // namespace vok_realtime

// Where the walks of a mailbox stand: its last-processed time, the
// messages (by entry ID) processed at or after the point its walks start
// from, and the messages whose processing failed and waits for a later
// try, with their "Received" times (empty when unknown).
struct VOKRealTimeMailboxState {
  CVOKTime lastProcessed;
  std::map<std::string, CVOKTime> processed;
  std::map<std::string, CVOKTime> waiting;
};
// The index key of a mailbox with the DN: the DN with its letters folded,
// as the directory compares DNs ignoring their case.
std::u16string VOKRealTimeIndexKey(const CString& dn);
// The state of the mailboxes of one mailbox store, by their index key. A
// real-time thread keeps it in a file beside the assignments' interval
// logs and reads it back when it starts, so that a restarted service does
// not walk its mailboxes from nothing again.
using VOKRealTimeStoreState = std::map<std::u16string, VOKRealTimeMailboxState>;
// The file's bytes: a header line, then per mailbox a line "M <key in
// hexadecimal UTF-8> <time>" ("W <key in hexadecimal UTF-16LE> <time>" for
// a key with an unpaired surrogate, which has no UTF-8 form) followed by its
// lines "P <entry ID in hexadecimal> <time>" (an empty time for none) and
// "R <entry ID in hexadecimal> <time>" for the messages that wait.
std::string VOKRealTimeStateBytes(const VOKRealTimeStoreState& state);
// Reads the bytes; a line that cannot be read is passed over. FALSE (and
// nothing read) when the header is not the file's.
BOOL VOKReadRealTimeState(const char* data, size_t size, VOKRealTimeStoreState& out);

// A mailbox of a real-time thread with its copies of the assignments that
// cover it.
class CZIBQJExchangeMailboxRealTime : public CZIBVOKExchangeMailbox {
  DECLARE_DYNCREATE(CZIBQJExchangeMailboxRealTime)

 public:
  static constexpr DWORD kClassID = 23000148;
  explicit CZIBQJExchangeMailboxRealTime(DWORD classId = kClassID);

  CZIBQJAssignmentsExchangeMailboxes& GetAssignmentCopies() { return m_assignments; }
  // The copy of the assignment with its ConfigID, or null.
  CZPQJAssignmentExchangeMailboxes* FindCopy(DWORD configId) const;
  // "MessageReceivedMaxLastProcessed": messages received before it are
  // not processed again.
  CVOKTime& GetLastProcessed() { return m_lastProcessed; }
  mDWORD& GetMessagesReceivedSinceLastProcessed() { return m_receivedSince; }

  // The messages processed (by a walk or on their notification) that the
  // next walk would offer again: those received at or after the
  // last-processed time. Used under the thread's work lock.
  BOOL WasProcessed(const CVOKBinary& entryId) const;
  void MarkProcessed(const CVOKBinary& entryId, const CVOKTime& received);
  // Forgets the messages received before the time: the walk skips them by
  // their time.
  void ForgetProcessedBefore(const CVOKTime& time);
  size_t GetProcessedCount() const { return m_processed.size(); }
  // Where a walk starts: messages received before it are skipped. It lags
  // one walk behind the last-processed time, so that a message delivered
  // after a walk passed over its "Received" time (mail is not delivered in
  // the order of its times) is still found by the next walk; the messages
  // processed since that point are remembered, so none is processed twice.
  // Right after a start it is the last-processed time.
  CVOKTime GetWalkFrom() const { return m_walkFrom.IsValid() ? m_walkFrom : m_lastProcessed; }
  // After a walk that saw messages up to the newest time: the walk before
  // becomes the start of the next one and what was processed before it is
  // forgotten.
  void EndWalk(const CVOKTime& newest);

  // The messages whose processing failed (the directory, the single share
  // or the disk did not answer): each is tried again at every walk of the
  // mailbox until it is processed or no longer there. MarkWaiting answers
  // TRUE when the message was not waiting yet; ClearWaiting TRUE when it
  // was.
  BOOL MarkWaiting(const CVOKBinary& entryId, const CVOKTime& received);
  BOOL ClearWaiting(const CVOKBinary& entryId);
  BOOL IsWaiting(const CVOKBinary& entryId) const;
  const std::map<std::string, CVOKTime>& GetWaiting() const { return m_waiting; }
  // The messages a mailbox keeps waiting at most; the oldest goes first.
  static constexpr size_t kWaitingLimit = 100000;
  VOKRealTimeMailboxState GetState() const;
  void SetState(const VOKRealTimeMailboxState& state);

 private:
  static std::string EntryKey(const CVOKBinary& entryId);

  CZIBQJAssignmentsExchangeMailboxes m_assignments;
  CVOKTime m_lastProcessed;
  mDWORD m_receivedSince;
  // Entry ID bytes to the message's "Received" time (empty when unknown).
  std::map<std::string, CVOKTime> m_processed;
  std::map<std::string, CVOKTime> m_waiting;
  CVOKTime m_walkFrom;
};

class CZIBQJExchangeMailboxesRealTime : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJExchangeMailboxesRealTime)

 public:
  static constexpr DWORD kClassID = 23000150;
  explicit CZIBQJExchangeMailboxesRealTime(DWORD classId = kClassID);

  CZIBQJExchangeMailboxRealTime* GetMailboxAt(INT index) const;
};
