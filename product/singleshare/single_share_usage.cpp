// The usage data of a single-share server: per mailbox store of the files'
// owners and per day, how many files were stored as new (unique) and how many
// were found stored already (consolidated), with their sizes and percentages.
// The block is one configuration file in its server's usage-data folder and the
// day values are the names of kDayNames; it is read before its first use, and a
// day entry is made on the day's first count.
#include "product/singleshare/single_share_usage.h"

#include "directory/objects/ad_object.h"
#include "infoblock/block/names.h"
#include "infoblock/storage/config_road.h"
#include "product/reports/usage_data.h"

// Keeps the saved-or-found counts as a tree: the usage data holds one sub-block per mailbox store,
// and that record holds an array of day entries. To count a file, a caller gets the store's record
// from FindStoreRecord, which reads the configuration first, takes GetTodayEntry from it and
// raises the members of that day directly. Percentages, totals and merged days are not stored;
// GetValue and the two GetComputedValue methods work them out from the day entries when they are
// asked for by name.
IMPLEMENT_DYNCREATE(CZIBQJSingleShareUsageDataDay, CZIBVOKUsageDataDay)
IMPLEMENT_DYNCREATE(CZIBQJSingleShareUsageDataDays, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBQJSingleShareUsageDataMailboxStore, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBQJSingleShareUsageData, CZIBVOKUsageData)

namespace {

// The position of a name here is the case number in CZIBQJSingleShareUsageDataDay::GetValue, so
// the order and the switch must change together, as must the count of 5 passed there.
constexpr LPCWSTR kDayNames[] = {u"TotalFilesSaved", u"TotalFilesNotSaved", u"TotalFilesSavedSize",
                                 u"TotalFilesNotSavedSize", u"Date"};

// part × 100 / total, 0 when the total is 0.
float Percent(ULONGLONG part, ULONGLONG total) {
  const mSIZE partValue(part);
  const mSIZE totalValue(total);
  mFLOAT result;
  // The zero test comes first, so PercentOf is never asked to divide by 0; a PercentOf that fails
  // also gives 0. Percent(1, 4) gives 25.
  if (total == 0 || !partValue.PercentOf(&totalValue, &result)) return 0.0f;
  return result.GetValue();
}

// The day values of an entry added into another's.
void AddDay(CZIBVOKUsageDataDay& intoDay, const CZIBVOKUsageDataDay& fromDay) {
  // The casts are unchecked: AddDay may be handed to VOKUsageDaysMerge only for arrays whose
  // entries are of this day class. The date is left alone, since both entries stand for the same
  // day.
  auto& into = static_cast<CZIBQJSingleShareUsageDataDay&>(intoDay);
  const auto& from = static_cast<const CZIBQJSingleShareUsageDataDay&>(fromDay);
  into.m_filesSaved.SetValue(into.m_filesSaved.GetValue() + from.m_filesSaved.GetValue());
  into.m_filesNotSaved.SetValue(into.m_filesNotSaved.GetValue() + from.m_filesNotSaved.GetValue());
  into.m_filesSavedSize.AddSize(from.m_filesSavedSize);
  into.m_filesNotSavedSize.AddSize(from.m_filesNotSavedSize);
}

}  // namespace

// --- A day -----------------------------------------------------------------------------------

void CZIBQJSingleShareUsageDataDay::GetValueNames(CVOKArrayString& names) const {
  for (LPCWSTR name : kDayNames) names.Add(name);
}

CVOKObject* CZIBQJSingleShareUsageDataDay::GetValue(const CString& name) const {
  // The result points into this entry and can be written through, hence the cast. It stays owned
  // by the entry and must not be deleted or kept longer than the entry.
  auto* self = const_cast<CZIBQJSingleShareUsageDataDay*>(this);
  switch (VOKFindValueName(name, kDayNames, 5)) {
    case 0: return &self->m_filesSaved;
    case 1: return &self->m_filesNotSaved;
    case 2: return &self->m_filesSavedSize;
    case 3: return &self->m_filesNotSavedSize;
    case 4: return &self->m_date;
    default: break;
  }
  // Measured in bytes, while the percentages of a mailbox store count files: 300 bytes found and
  // 100 stored give 75. The name is absent from GetValueNames, so listing the values leaves it
  // out. A later call overwrites the same member, and with it what an earlier result shows.
  if (IsSameName(name, u"SummaryConsolidatedPercent")) {
    m_consolidatedPercent.SetValue(
        Percent(m_filesNotSavedSize.GetValue(), m_filesNotSavedSize.GetValue() + m_filesSavedSize.GetValue()));
    return &m_consolidatedPercent;
  }
  return nullptr;
}

// --- The days ----------------------------------------------------------------------------------

const CRuntimeClass* CZIBQJSingleShareUsageDataDays::GetValueClass(const CString& name) const {
  // Asking a throwaway entry keeps names and classes in one place, GetValue. The class object is
  // static, so it may be returned after the probe is gone.
  const CZIBQJSingleShareUsageDataDay probe;
  const CVOKObject* value = probe.GetValue(name);
  return value != nullptr ? value->GetRuntimeClass() : nullptr;
}

CZIBQJSingleShareUsageDataDay* CZIBQJSingleShareUsageDataDays::FindOrAddDay(const CVOKTime& date) {
  return static_cast<CZIBQJSingleShareUsageDataDay*>(VOKUsageDaysFind(*this, date, TRUE, date));
}

// --- A mailbox store ---------------------------------------------------------------------------

CZIBQJSingleShareUsageDataMailboxStore::CZIBQJSingleShareUsageDataMailboxStore(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_days, u"UsageDataDays", kItemSaved);
  // The store is a sub-block that this record owns; m_store is just a shortcut to it, which is why
  // the destructor has nothing to delete.
  m_store = static_cast<CZIBVOKExchangeMailboxStore*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), 1, CString(), -1));
}

CZIBQJSingleShareUsageDataMailboxStore::~CZIBQJSingleShareUsageDataMailboxStore() = default;

CZIBQJSingleShareUsageDataDay* CZIBQJSingleShareUsageDataMailboxStore::GetTodayEntry() {
  // The clock is read on each call, so an entry kept over midnight would go on counting for the
  // day before; fetch it for each count.
  CZIBQJSingleShareUsageDataDay* today = m_days.FindOrAddDay(CVOKTime::GetCurrentTime());
  if (today == nullptr) ErrorFail();
  return today;
}

BOOL CZIBQJSingleShareUsageDataMailboxStore::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  static constexpr LPCWSTR kNames[] = {u"SummaryTotalUnique",       u"SummaryTotalUniqueSize",
                                       u"SummaryTotalConsolidated", u"SummaryTotalConsolidatedSize",
                                       u"SummaryStartDate",         u"SummaryEndDate",
                                       u"SummaryTotalCombinedSize", u"SummaryTotalConsolidatedPercent",
                                       u"SummaryTotalUniquePercent"};
  // The index follows kNames and selects the case in the switch below; names not listed go to the
  // base class.
  const int which = VOKFindValueName(name, kNames, 9);
  if (which < 0) return CVOKInfoBlock::GetComputedValue(name, holder);
  // The sums are 64 bits wide, so the percentages are taken from full sums even where a count is
  // returned as a DWORD.
  ULONGLONG unique = 0;
  ULONGLONG consolidated = 0;
  ULONGLONG uniqueSize = 0;
  ULONGLONG consolidatedSize = 0;
  CVOKTime start;
  CVOKTime end;
  for (INT i = 0; i < m_days.GetCount(); ++i) {
    const CZIBQJSingleShareUsageDataDay* day = m_days.GetAt(i);
    if (day == nullptr) return ErrorFail();
    unique += day->m_filesSaved.GetValue();
    consolidated += day->m_filesNotSaved.GetValue();
    uniqueSize += day->m_filesSavedSize.GetValue();
    consolidatedSize += day->m_filesNotSavedSize.GetValue();
    // The first entry sets both ends even when its date is not valid; the first valid date after
    // it then replaces them. Entries need not be in order: the 3rd, 1st and 5th give the 1st and
    // the 5th. Without entries both stay as constructed.
    if (i == 0) {
      start = day->m_date;
      end = day->m_date;
    } else if (day->m_date.IsValid()) {
      if (!start.IsValid() || day->m_date.GetDate() < start.GetDate()) start = day->m_date;
      if (!end.IsValid() || day->m_date.GetDate() > end.GetDate()) end = day->m_date;
    }
  }
  switch (which) {
    case 0: holder.HoldObject(new mDWORD(static_cast<DWORD>(unique)), TRUE); break;
    case 1: holder.HoldObject(new mSIZE(uniqueSize), TRUE); break;
    case 2: holder.HoldObject(new mDWORD(static_cast<DWORD>(consolidated)), TRUE); break;
    case 3: holder.HoldObject(new mSIZE(consolidatedSize), TRUE); break;
    case 4: holder.HoldObject(new CVOKTime(start), TRUE); break;
    case 5: holder.HoldObject(new CVOKTime(end), TRUE); break;
    case 6: holder.HoldObject(new mSIZE(uniqueSize + consolidatedSize), TRUE); break;
    // Taken from the numbers of files, not their sizes: 1 unique and 3 consolidated give 75 here
    // and 25 in the default case. With no files both are 0.
    case 7: holder.HoldObject(new mFLOAT(Percent(consolidated, unique + consolidated)), TRUE); break;
    default: holder.HoldObject(new mFLOAT(Percent(unique, unique + consolidated)), TRUE); break;
  }
  return TRUE;
}

// --- The usage data ----------------------------------------------------------------------------

CZIBQJSingleShareUsageData::CZIBQJSingleShareUsageData(DWORD classId) : CZIBVOKUsageData(classId) {
  SetConfigID(1);
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJSingleShareUsageDataMailboxStore), 1);
  // Linked upwards but not added as a sub-block, so the loops over store records below do not meet
  // it.
  m_storesKnown.SetParentLink(this);
}

BOOL CZIBQJSingleShareUsageData::GetConfigFolderPath(CVOKString& out) { return VOKUsageDataServerFolder(*this, out); }

BOOL CZIBQJSingleShareUsageData::EnsureRead() {
  if (m_readOnce) return TRUE;
  if (!VOKConfigReadIfNeeded(*this, CString(), FALSE)) return FALSE;
  m_readOnce = TRUE;
  return TRUE;
}

BOOL CZIBQJSingleShareUsageData::FindStoreRecord(CZIBVOKExchangeMailboxStore* store,
                                                 CZIBQJSingleShareUsageDataMailboxStore*& record) {
  record = nullptr;
  if (store == nullptr || store->GetObjectGUID().IsEmpty()) return ErrorFail();
  // Must come before the search: without the saved records, a store already in the file would get
  // a second record.
  if (!EnsureRead()) return ErrorPropagate();
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* existing = DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore, GetSubBlockAt(i));
    if (existing == nullptr || existing->GetStore() == nullptr) continue;
    if (existing->GetStore()->GetObjectGUID().IsEqual(store->GetObjectGUID())) {
      record = existing;
      return TRUE;
    }
  }
  auto* added =
      DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore,
                       CreateSubBlock(RUNTIME_CLASS(CZIBQJSingleShareUsageDataMailboxStore), 1, CString(), -1));
  if (added == nullptr) return ErrorFail();
  CZIBVOKExchangeMailboxStore* own = added->GetStore();
  if (own == nullptr || !own->SetFrom(store)) {
    // own belongs to added, so its errors are taken before the removal. The record cannot stay:
    // without the store's GUID no later search would find it, and each call would add another.
    if (own != nullptr) CopyErrorsFrom(own);
    RemoveSubBlock(added);
    return own != nullptr ? ErrorPropagate() : ErrorFail();
  }
  record = added;
  return TRUE;
}

BOOL CZIBQJSingleShareUsageData::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (!IsSameName(name, u"UsageDataDaysAll")) return CZIBVOKUsageData::GetComputedValue(name, holder);
  auto* merged = new CZIBQJSingleShareUsageDataMailboxStore();
  // The holder owns the new record from here on. Nothing is read in this method, so the sums cover
  // the records in memory; call EnsureRead before it. Two stores with 3 and 4 saved files on one
  // date give one day with 7.
  holder.HoldObject(merged, TRUE);
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore, GetSubBlockAt(i));
    if (record == nullptr) continue;
    VOKUsageDaysMerge(merged->GetDays(), record->GetDays(), &AddDay);
  }
  return TRUE;
}
