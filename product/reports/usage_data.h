// Usage data: per calendar day, how many attachments were moved and deleted
// and their sizes. The PST server and the public-folder side of an Exchange
// server keep the days in one block each; the mailbox side keeps one record
// per mailbox store for its scheduled and one for its real-time service.
// Each block is one configuration file (ConfigID 1) in the usage-data folder
// of its server.
//
// What writes them: the processing that moves or deletes an attachment
// counts it into the block of its side, on the day it happens:
//
//   usage->RecordAttachmentMoved(size);            // PST or public folders
//   mailboxUsage->RecordAttachmentMoved(store, size);   // one mailbox store
//   usage->SaveConfig(FALSE);                      // when the caller saves
//
// Counting takes the block's lock, so the threads of one side may count at
// once; saving is the caller's, at the pace it saves its other state.
#pragma once

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "core/time/time.h"
#include "core/values.h"
#include "directory/exchange/exchange_blocks.h"
#include "system/framework_classes.h"

// The model of days every kind of usage data keeps: day entries in a list
// in date order (a day's entry is appended when its first count comes).

// TRUE when the entry's date is a valid date on the same calendar day as the
// time.
BOOL VOKUsageDayIsOn(const CZIBVOKUsageDataDay& day, const CVOKTime& time);
// The entry of the calendar day of the time: the last entry is looked at
// first (today's, as a rule), then the others; with create, a new entry
// dated dateOfNew is appended when there is none. Null for a time that is
// no valid date, or nothing found without create.
CZIBVOKUsageDataDay* VOKUsageDaysFind(CVOKArrayObjectWithValues& days, const CVOKTime& time, BOOL create,
                                      const CVOKTime& dateOfNew);
// Adds every entry of from into the entry of its day in into (made when
// missing) with add; FALSE when an entry cannot be made.
BOOL VOKUsageDaysMerge(CVOKArrayObjectWithValues& into, const CVOKArrayObjectWithValues& from,
                       void (*add)(CZIBVOKUsageDataDay& into, const CZIBVOKUsageDataDay& from));
// The "FolderPathUsageData" of the nearest directory server above the block:
// no server, or an empty folder, fails (16000115) on the block; a server
// that cannot answer passes its errors on.
BOOL VOKUsageDataServerFolder(CVOKInfoBlock& block, CVOKString& out);

// One day of attachment totals.
class CZIBQJUsageDataDay : public CZIBVOKUsageDataDay {
  DECLARE_DYNCREATE(CZIBQJUsageDataDay)

 public:
  static constexpr DWORD kClassID = 23000165;
  CZIBQJUsageDataDay() = default;

  // "TotalAttachmentsMoved", "TotalAttachmentsMovedSize",
  // "TotalAttachmentsDeleted", "TotalAttachmentsDeletedSize", "Date".
  void GetValueNames(CVOKArrayString& names) const override;
  // By name, exactly or ignoring case; other names as the day base answers
  // them ("Date").
  CVOKObject* GetValue(const CString& name) const override;

  // TRUE when the entry's date is a valid date on the same calendar day as
  // the time.
  BOOL IsSameDay(const CVOKTime& time) const { return VOKUsageDayIsOn(*this, time); }

  mDWORD m_totalAttachmentsMoved;
  mSIZE m_totalAttachmentsMovedSize;
  mDWORD m_totalAttachmentsDeleted;
  mSIZE m_totalAttachmentsDeletedSize;
};

// The day entries of a block.
class CZIBQJUsageDataDays : public CVOKArrayObjectWithValuesOf<CZIBQJUsageDataDay> {
  DECLARE_DYNCREATE(CZIBQJUsageDataDays)

 public:
  static constexpr DWORD kClassID = 23000166;
  CZIBQJUsageDataDays() = default;

  // The entry of the calendar day of the time (VOKUsageDaysFind); with
  // create, a new entry dated that day is appended when there is none.
  CZIBQJUsageDataDay* FindDay(const CVOKTime& time, BOOL create);
};

// A block whose days it holds itself.
class CZIBQJUsageData : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJUsageData)

 public:
  static constexpr DWORD kClassID = 23000169;
  explicit CZIBQJUsageData(DWORD classId = kClassID);
  ~CZIBQJUsageData() override;

  CZIBQJUsageDataDays& GetDays() { return m_days; }

  // Counts attachments moved and deleted, with their sizes, into the entry
  // of the day of `when` (made when missing), under the block's lock. A time
  // that is no valid date fails (16000115).
  BOOL AddToDay(const CVOKTime& when, DWORD moved, ULONGLONG movedSize, DWORD deleted, ULONGLONG deletedSize);
  // One attachment of the size moved, or deleted, today.
  BOOL RecordAttachmentMoved(ULONGLONG size);
  BOOL RecordAttachmentDeleted(ULONGLONG size);

  // "SummaryTotalAttachmentsMoved", "SummaryTotalAttachmentsMovedAndDeleted"
  // (32-bit counts) and "SummaryTotalAttachmentsMovedAndDeletedSize" over
  // every entry; a missing entry fails (16000115). Other names as every
  // block answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

 protected:
  // The configuration folder of the usage data of the server above: its
  // "FolderPathUsageData". No server, or an empty folder, fails (16000115);
  // a server that cannot answer passes its errors on.
  BOOL GetServerUsageFolder(CVOKString& out);

 private:
  CZIBQJUsageDataDays m_days;
};

// The usage data of the PST server.
class CZIBQJUsageDataSchedulerPST : public CZIBQJUsageData {
  DECLARE_DYNCREATE(CZIBQJUsageDataSchedulerPST)

 public:
  static constexpr DWORD kClassID = 23000170;
  explicit CZIBQJUsageDataSchedulerPST(DWORD classId = kClassID);
  BOOL GetConfigFolderPath(CVOKString& out) override;
};

// The usage data of the public-folder side of an Exchange server.
class CZIBQJUsageDataSchedulerPublicFolder : public CZIBQJUsageData {
  DECLARE_DYNCREATE(CZIBQJUsageDataSchedulerPublicFolder)

 public:
  static constexpr DWORD kClassID = 23000171;
  explicit CZIBQJUsageDataSchedulerPublicFolder(DWORD classId = kClassID);
  BOOL GetConfigFolderPath(CVOKString& out) override;
};

// The days of one mailbox store, told apart by the store's objectGUID.
class CZIBQJUsageDataMailboxStore : public CZIBQJUsageData {
  DECLARE_DYNCREATE(CZIBQJUsageDataMailboxStore)

 public:
  static constexpr DWORD kClassID = 23000172;
  explicit CZIBQJUsageDataMailboxStore(DWORD classId = kClassID);
  ~CZIBQJUsageDataMailboxStore() override;

  CZIBVOKExchangeMailboxStore& GetStore() { return m_store; }

 private:
  CZIBVOKExchangeMailboxStore m_store;
};

// The usage data of a mailbox side: one record per mailbox store.
class CZIBQJUsageDataMailbox : public CZIBVOKUsageData {
  DECLARE_DYNCREATE(CZIBQJUsageDataMailbox)

 public:
  static constexpr DWORD kClassID = 23000167;
  explicit CZIBQJUsageDataMailbox(DWORD classId = kClassID);

  // The record of the store (the same objectGUID); with create, a new record
  // naming the store is added when there is none. Null otherwise.
  CZIBQJUsageDataMailboxStore* GetStoreRecord(const CZIBVOKExchangeMailboxStore& store, BOOL create);
  // One attachment of the size moved, or deleted, today in the store.
  BOOL RecordAttachmentMoved(const CZIBVOKExchangeMailboxStore& store, ULONGLONG size);
  BOOL RecordAttachmentDeleted(const CZIBVOKExchangeMailboxStore& store, ULONGLONG size);

  // "UsageDataDaysAll": a new mailbox-store record, owned by the holder,
  // whose days are the days of every store record, each day once (in the
  // order first met) with the totals of all records added. A missing entry
  // or an entry whose date is not valid fails (16000115); the holder then
  // keeps the partly merged record. Other names as every block answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // The "FolderPathUsageData" of the server above.
  BOOL GetConfigFolderPath(CVOKString& out) override;
  // A side keeps one file: a document without a valid ConfigID leaves it 1.
  BOOL OnConfigReadEnd() override;
};

// The usage data of the scheduled mailbox service.
class CZIBQJUsageDataSchedulerMailbox : public CZIBQJUsageDataMailbox {
  DECLARE_DYNCREATE(CZIBQJUsageDataSchedulerMailbox)

 public:
  static constexpr DWORD kClassID = 23000168;
  explicit CZIBQJUsageDataSchedulerMailbox(DWORD classId = kClassID);
};

// The usage data of the real-time mailbox service.
class CZIBQJUsageDataRealTimeMailbox : public CZIBQJUsageDataMailbox {
  DECLARE_DYNCREATE(CZIBQJUsageDataRealTimeMailbox)

 public:
  static constexpr DWORD kClassID = 23000173;
  explicit CZIBQJUsageDataRealTimeMailbox(DWORD classId = kClassID);
};
