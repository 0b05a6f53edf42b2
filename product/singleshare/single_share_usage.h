// The usage data of a single-share server: per mailbox store of the files'
// owners and per day, how many files were stored as new (unique) and how
// many were found stored already (consolidated), with their sizes.
#pragma once

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "core/values.h"
#include "directory/exchange/exchange_blocks.h"
#include "system/framework_classes.h"

// One day of one mailbox store.
class CZIBQJSingleShareUsageDataDay : public CZIBVOKUsageDataDay {
  DECLARE_DYNCREATE(CZIBQJSingleShareUsageDataDay)

 public:
  static constexpr DWORD kClassID = 23000160;
  CZIBQJSingleShareUsageDataDay() = default;

  // "TotalFilesSaved", "TotalFilesNotSaved", "TotalFilesSavedSize",
  // "TotalFilesNotSavedSize", "Date".
  void GetValueNames(CVOKArrayString& names) const override;
  // The stored values, and "SummaryConsolidatedPercent": the consolidated
  // bytes as a percentage of all bytes of the day.
  CVOKObject* GetValue(const CString& name) const override;

  mDWORD m_filesSaved;
  mDWORD m_filesNotSaved;
  mSIZE m_filesSavedSize;
  mSIZE m_filesNotSavedSize;

 private:
  mutable mFLOAT m_consolidatedPercent;
};

class CZIBQJSingleShareUsageDataDays : public CVOKArrayObjectWithValuesOf<CZIBQJSingleShareUsageDataDay> {
  DECLARE_DYNCREATE(CZIBQJSingleShareUsageDataDays)

 public:
  static constexpr DWORD kClassID = 23000164;
  CZIBQJSingleShareUsageDataDays() = default;

  // The class of the value in a fresh day entry.
  const CRuntimeClass* GetValueClass(const CString& name) const override;
  // The entry of the same calendar day (VOKUsageDaysFind), else a new entry
  // of that date at the end; null for a date that is not valid.
  CZIBQJSingleShareUsageDataDay* FindOrAddDay(const CVOKTime& date);
  // Removes the entry and deletes it; an index out of range does nothing.
  void DeleteDay(INT index) { GetRecords()->DeleteAt(index); }
};

// The days of one mailbox store, identified by the store's objectGUID.
class CZIBQJSingleShareUsageDataMailboxStore : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJSingleShareUsageDataMailboxStore)

 public:
  static constexpr DWORD kClassID = 23000161;
  explicit CZIBQJSingleShareUsageDataMailboxStore(DWORD classId = kClassID);
  ~CZIBQJSingleShareUsageDataMailboxStore() override;

  CZIBQJSingleShareUsageDataDays& GetDays() { return m_days; }
  CZIBVOKExchangeMailboxStore* GetStore() const { return m_store; }
  // The entry of the current date, made when missing; null with the errors
  // recorded.
  CZIBQJSingleShareUsageDataDay* GetTodayEntry();
  // The summaries over all days ("SummaryTotalUnique" and the others).
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

 private:
  CZIBQJSingleShareUsageDataDays m_days;
  CZIBVOKExchangeMailboxStore* m_store = nullptr;  // an owned sub-block
};

// The usage data of one single-share server (ConfigID 1), kept in the
// server's "FolderPathUsageData".
class CZIBQJSingleShareUsageData : public CZIBVOKUsageData {
  DECLARE_DYNCREATE(CZIBQJSingleShareUsageData)

 public:
  static constexpr DWORD kClassID = 23000162;
  explicit CZIBQJSingleShareUsageData(DWORD classId = kClassID);

  // The "FolderPathUsageData" of the nearest directory server above
  // (VOKUsageDataServerFolder).
  BOOL GetConfigFolderPath(CVOKString& out) override;
  // "UsageDataDaysAll": a new store record whose days sum those of every
  // store record by date.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // The record of the store (by objectGUID), made when missing.
  BOOL FindStoreRecord(CZIBVOKExchangeMailboxStore* store, CZIBQJSingleShareUsageDataMailboxStore*& record);
  // The mailbox store blocks looked up by distinguished name (kept in
  // memory, never saved).
  CVOKInfoBlock& GetStoresKnown() { return m_storesKnown; }
  // The time of the last save (not valid before the first).
  CVOKTime& GetLastSave() { return m_lastSave; }
  // Reads the configuration once in the life of the block; FALSE with the
  // errors recorded when the read fails (it is tried again next time).
  BOOL EnsureRead();
  // Marks the configuration as read (or not), as a first EnsureRead does.
  void SetReadOnce(BOOL read) { m_readOnce = read; }

 private:
  CVOKInfoBlock m_storesKnown;
  CVOKTime m_lastSave;
  BOOL m_readOnce = FALSE;
};
