// Usage data: per calendar day, how many attachments were moved and deleted and
// their sizes, for the archive-file server, the public-folder side and each
// mailbox store (one record for the scheduled and one for the real-time
// service). Each block is one configuration file (ConfigID 1) in its server's
// usage-data folder; a day's values are the names of kDayNames, so a stored
// name keeps its meaning. A count goes onto the day it happens (the start of
// that day), and a day entry is made on its first count; nothing is saved until
// the caller saves.
#include "product/reports/usage_data.h"

#include <iterator>

#include "core/containers/infoblock_lock.h"
#include "directory/objects/ad_object.h"
#include "infoblock/block/names.h"

// Keeps daily counters and answers totals from them. A recorded move or deletion becomes a count
// of one plus a size, which AddToDay puts into the entry of the current day, making that entry if
// needed. On the mailbox side a count first goes through GetStoreRecord to pick the store's
// record, and that record then does the same work on its own days. The day search and the merge
// know only the base day type; the caller supplies the function that adds the counters, so they do
// not depend on what is counted.
IMPLEMENT_DYNCREATE(CZIBQJUsageDataDay, CZIBVOKUsageDataDay)
IMPLEMENT_DYNCREATE(CZIBQJUsageDataDays, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBQJUsageData, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBQJUsageDataSchedulerPST, CZIBQJUsageData)
IMPLEMENT_DYNCREATE(CZIBQJUsageDataSchedulerPublicFolder, CZIBQJUsageData)
IMPLEMENT_DYNCREATE(CZIBQJUsageDataMailboxStore, CZIBQJUsageData)
IMPLEMENT_DYNCREATE(CZIBQJUsageDataMailbox, CZIBVOKUsageData)
IMPLEMENT_DYNCREATE(CZIBQJUsageDataSchedulerMailbox, CZIBQJUsageDataMailbox)
IMPLEMENT_DYNCREATE(CZIBQJUsageDataRealTimeMailbox, CZIBQJUsageDataMailbox)

namespace {

// The order matches the cases in GetValue below; a name added or moved here needs its case changed
// too.
constexpr LPCWSTR kDayNames[] = {u"TotalAttachmentsMoved", u"TotalAttachmentsMovedSize", u"TotalAttachmentsDeleted",
                                 u"TotalAttachmentsDeletedSize"};

// The day of the time, at its start.
CVOKTime DayOf(const CVOKTime& time) {
  CVOKTime day;
  day.SetDate(time.GetYear(), time.GetMonth(), time.GetDay());
  return day;
}

void AddCounts(CZIBQJUsageDataDay& into, DWORD moved, ULONGLONG movedSize, DWORD deleted, ULONGLONG deletedSize) {
  // Counts are 32-bit and wrap; sizes are 64-bit.
  into.m_totalAttachmentsMoved.SetValue(into.m_totalAttachmentsMoved.GetValue() + moved);
  into.m_totalAttachmentsMovedSize.SetValue(into.m_totalAttachmentsMovedSize.GetValue() + movedSize);
  into.m_totalAttachmentsDeleted.SetValue(into.m_totalAttachmentsDeleted.GetValue() + deleted);
  into.m_totalAttachmentsDeletedSize.SetValue(into.m_totalAttachmentsDeletedSize.GetValue() + deletedSize);
}

// The counts of one day entry added into another's.
void AddDay(CZIBVOKUsageDataDay& into, const CZIBVOKUsageDataDay& from) {
  // The casts are unchecked: both entries must be CZIBQJUsageDataDay, so this function may be
  // given to VOKUsageDaysMerge only for arrays of that type.
  const auto& day = static_cast<const CZIBQJUsageDataDay&>(from);
  AddCounts(static_cast<CZIBQJUsageDataDay&>(into), day.m_totalAttachmentsMoved.GetValue(),
            day.m_totalAttachmentsMovedSize.GetValue(), day.m_totalAttachmentsDeleted.GetValue(),
            day.m_totalAttachmentsDeletedSize.GetValue());
}

}  // namespace

// --- Day entries -----------------------------------------------------------------------------

void CZIBQJUsageDataDay::GetValueNames(CVOKArrayString& names) const {
  for (LPCWSTR name : kDayNames) names.Add(name);
  CZIBVOKUsageDataDay::GetValueNames(names);
}

CVOKObject* CZIBQJUsageDataDay::GetValue(const CString& name) const {
  auto* self = const_cast<CZIBQJUsageDataDay*>(this);
  // A name outside the four gives an index without a case, and the base class then looks among its
  // own values.
  switch (VOKFindValueName(name, kDayNames, static_cast<int>(std::size(kDayNames)))) {
    case 0: return &self->m_totalAttachmentsMoved;
    case 1: return &self->m_totalAttachmentsMovedSize;
    case 2: return &self->m_totalAttachmentsDeleted;
    case 3: return &self->m_totalAttachmentsDeletedSize;
    default: return CZIBVOKUsageDataDay::GetValue(name);
  }
}

CZIBQJUsageDataDay* CZIBQJUsageDataDays::FindDay(const CVOKTime& time, BOOL create) {
  // Tested here although the search tests it too, because DayOf is evaluated as an argument before
  // the search starts.
  if (!time.IsValid()) return nullptr;
  return static_cast<CZIBQJUsageDataDay*>(VOKUsageDaysFind(*this, time, create, DayOf(time)));
}

// --- The model of days -----------------------------------------------------------------------

BOOL VOKUsageDayIsOn(const CZIBVOKUsageDataDay& day, const CVOKTime& time) {
  // Two invalid times do not count as the same day; both have to be valid.
  return day.m_date.IsValid() && time.IsValid() && day.m_date.IsSameDay(time) ? TRUE : FALSE;
}

CZIBVOKUsageDataDay* VOKUsageDaysFind(CVOKArrayObjectWithValues& days, const CVOKTime& time, BOOL create,
                                      const CVOKTime& dateOfNew) {
  if (!time.IsValid()) return nullptr;
  const INT count = days.GetCount();
  // New entries are appended, so the current day is normally the last one and is found at the
  // first step. With four entries the order is 3, 0, 1, 2; with none the loop is skipped.
  for (INT back = 0; back < count; ++back) {
    // The last entry first, then the others from the start.
    const INT i = back == 0 ? count - 1 : back - 1;
    auto* day = static_cast<CZIBVOKUsageDataDay*>(days.GetRecord(i));
    if (day != nullptr && VOKUsageDayIsOn(*day, time)) return day;
  }
  if (!create) return nullptr;
  auto* day = static_cast<CZIBVOKUsageDataDay*>(days.AddNew());
  if (day == nullptr) return nullptr;
  // The date comes from the caller apart from the time searched for: FindDay passes the start of
  // the day, while the merge passes the source entry's date unchanged.
  day->m_date = dateOfNew;
  return day;
}

BOOL VOKUsageDaysMerge(CVOKArrayObjectWithValues& into, const CVOKArrayObjectWithValues& from,
                       void (*add)(CZIBVOKUsageDataDay& into, const CZIBVOKUsageDataDay& from)) {
  for (INT i = 0; i < from.GetCount(); ++i) {
    const auto* day = static_cast<const CZIBVOKUsageDataDay*>(from.GetRecord(i));
    if (day == nullptr) continue;
    // A day already present is added to, otherwise an entry is made: 2 moved in the target and 5
    // in the source on the same day give 7. Several source entries of one day also end up in one
    // target entry.
    CZIBVOKUsageDataDay* target = VOKUsageDaysFind(into, day->m_date, TRUE, day->m_date);
    // An entry with an invalid date gives no target and ends the merge; the days before it stay
    // added.
    if (target == nullptr) return FALSE;
    add(*target, *day);
  }
  return TRUE;
}

BOOL VOKUsageDataServerFolder(CVOKInfoBlock& block, CVOKString& out) {
  // Cleared first, so that a block without a server above it does not leave an old path in the
  // caller's string.
  out.Clear();
  CVOKInfoBlock* parent = block.GetParent();
  // The parent itself is tested before its ancestors, so the block may sit directly under the
  // server or deeper.
  CVOKInfoBlock* server = parent != nullptr ? (parent->IsKindOf(RUNTIME_CLASS(CZIBVOKADServer))
                                                   ? parent
                                                   : parent->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer)))
                                            : nullptr;
  if (server == nullptr) return block.ErrorFail();
  if (!server->ReadNamedValue(CString(u"FolderPathUsageData"), &out)) {
    return server->GetErrorCount() > 0 ? block.ErrorFailFrom(server) : block.ErrorFail();
  }
  // An empty path is treated as a failure, so a caller that gets TRUE has a folder to use.
  if (out.IsEmpty()) return block.ErrorFail();
  return TRUE;
}

// --- Blocks of days --------------------------------------------------------------------------

CZIBQJUsageData::CZIBQJUsageData(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_days, CVOKString(u"UsageDataDays"), kItemSaved);
}

CZIBQJUsageData::~CZIBQJUsageData() = default;

BOOL CZIBQJUsageData::AddToDay(const CVOKTime& when, DWORD moved, ULONGLONG movedSize, DWORD deleted,
                               ULONGLONG deletedSize) {
  if (!when.IsValid()) return ErrorFail();
  // Held over the search and the addition together. Otherwise two counts arriving at once could
  // each make an entry for the same day, or one could overwrite the other's sum.
  CVOKInfoBlockLock lock(GetBusyFlag());
  CZIBQJUsageDataDay* day = m_days.FindDay(when, TRUE);
  if (day == nullptr) return ErrorFail();
  AddCounts(*day, moved, movedSize, deleted, deletedSize);
  return TRUE;
}

BOOL CZIBQJUsageData::RecordAttachmentMoved(ULONGLONG size) {
  return AddToDay(CVOKTime::GetCurrentTime(), 1, size, 0, 0);
}

BOOL CZIBQJUsageData::RecordAttachmentDeleted(ULONGLONG size) {
  return AddToDay(CVOKTime::GetCurrentTime(), 0, 0, 1, size);
}

BOOL CZIBQJUsageData::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  // All three names are answered by one pass over the days. With 3 moved (300 bytes) and 2 deleted
  // (50 bytes), they give 3, 5 and 350.
  const BOOL moved = VOKIsSameName(name, u"SummaryTotalAttachmentsMoved");
  const BOOL movedAndDeleted = VOKIsSameName(name, u"SummaryTotalAttachmentsMovedAndDeleted");
  const BOOL size = VOKIsSameName(name, u"SummaryTotalAttachmentsMovedAndDeletedSize");
  if (!moved && !movedAndDeleted && !size) return CVOKInfoBlock::GetComputedValue(name, holder);
  DWORD count = 0;
  ULONGLONG bytes = 0;
  for (INT i = 0; i < m_days.GetCount(); ++i) {
    const CZIBQJUsageDataDay* day = m_days.GetAt(i);
    // A missing entry fails the whole answer, so no total is given that silently leaves out a day.
    if (day == nullptr) return ErrorFail();
    count += day->m_totalAttachmentsMoved.GetValue();
    // Deletions enter the count just for the combined name, whereas the byte sum below covers both
    // kinds, as only the size name uses it.
    if (movedAndDeleted) count += day->m_totalAttachmentsDeleted.GetValue();
    bytes += day->m_totalAttachmentsMovedSize.GetValue() + day->m_totalAttachmentsDeletedSize.GetValue();
  }
  holder.Clear();
  if (size) {
    holder.HoldObject(new mSIZE(bytes), TRUE);
  } else {
    holder.HoldObject(new mDWORD(count), TRUE);
  }
  return TRUE;
}

BOOL CZIBQJUsageData::GetServerUsageFolder(CVOKString& out) { return VOKUsageDataServerFolder(*this, out); }

CZIBQJUsageDataSchedulerPST::CZIBQJUsageDataSchedulerPST(DWORD classId) : CZIBQJUsageData(classId) {}

// The path is looked up from the block's place in the tree, so the block has to be under its
// server before its configuration folder is asked for.
BOOL CZIBQJUsageDataSchedulerPST::GetConfigFolderPath(CVOKString& out) { return GetServerUsageFolder(out); }

CZIBQJUsageDataSchedulerPublicFolder::CZIBQJUsageDataSchedulerPublicFolder(DWORD classId) : CZIBQJUsageData(classId) {}

BOOL CZIBQJUsageDataSchedulerPublicFolder::GetConfigFolderPath(CVOKString& out) { return GetServerUsageFolder(out); }

CZIBQJUsageDataMailboxStore::CZIBQJUsageDataMailboxStore(DWORD classId) : CZIBQJUsageData(classId) {
  AddSubBlock(&m_store, kItemSaved);
  // The store's GUID is the record's key, the same value by which GetStoreRecord recognises a
  // store.
  SetUniqueKeyDataItem(&m_store.GetObjectGUID(), kItemNotSaved);
}

CZIBQJUsageDataMailboxStore::~CZIBQJUsageDataMailboxStore() = default;

// --- Mailbox sides ---------------------------------------------------------------------------

CZIBQJUsageDataMailbox::CZIBQJUsageDataMailbox(DWORD classId) : CZIBVOKUsageData(classId) {
  SetConfigID(1);
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJUsageDataMailboxStore), kItemSaved);
}

// Takes no lock itself, so a caller that passes create must hold this block's lock, as both
// recording methods do; two callers could otherwise each add a record for the same store. Stores
// are matched by GUID alone, so a renamed store keeps its record and its counts.
CZIBQJUsageDataMailboxStore* CZIBQJUsageDataMailbox::GetStoreRecord(const CZIBVOKExchangeMailboxStore& store,
                                                                    BOOL create) {
  const CVOKGUID& guid = store.GetObjectGUID();
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBQJUsageDataMailboxStore, GetSubBlockAt(i));
    if (record != nullptr && record->GetStore().GetObjectGUID().IsEqual(guid)) return record;
  }
  if (!create) return nullptr;
  auto* record =
      DYNAMIC_DOWNCAST(CZIBQJUsageDataMailboxStore,
                       CreateSubBlock(RUNTIME_CLASS(CZIBQJUsageDataMailboxStore), kItemSaved, CString(), -1));
  if (record == nullptr) return nullptr;
  // Without the GUID the next search would miss this record and make another one for the same
  // store.
  record->GetStore().GetObjectGUID().SetFrom(&guid);
  CVOKString name;
  // The name is taken once, when the record is made, and a store whose name cannot be read still
  // gets its record.
  if (const_cast<CZIBVOKExchangeMailboxStore&>(store).ReadNamedValue(CString(u"DisplayName"), &name)) {
    record->GetStore().SetDataItemValue(CString(u"DisplayName"), &name);
  }
  return record;
}

BOOL CZIBQJUsageDataMailbox::RecordAttachmentMoved(const CZIBVOKExchangeMailboxStore& store, ULONGLONG size) {
  CZIBQJUsageDataMailboxStore* record = nullptr;
  {
    // This lock covers just finding or making the record; the count is then added under the
    // record's own lock, so counting for one store does not hold up the others. The record must
    // stay in place until that is done.
    CVOKInfoBlockLock lock(GetBusyFlag());
    record = GetStoreRecord(store, TRUE);
  }
  if (record == nullptr) return ErrorFail();
  return record->RecordAttachmentMoved(size) ? TRUE : ErrorFailFrom(record);
}

BOOL CZIBQJUsageDataMailbox::RecordAttachmentDeleted(const CZIBVOKExchangeMailboxStore& store, ULONGLONG size) {
  CZIBQJUsageDataMailboxStore* record = nullptr;
  {
    CVOKInfoBlockLock lock(GetBusyFlag());
    // Deletions share the store's record with moves, so whichever happens first creates it.
    record = GetStoreRecord(store, TRUE);
  }
  if (record == nullptr) return ErrorFail();
  return record->RecordAttachmentDeleted(size) ? TRUE : ErrorFailFrom(record);
}

BOOL CZIBQJUsageDataMailbox::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (!VOKIsSameName(name, u"UsageDataDaysAll")) return CZIBVOKUsageData::GetComputedValue(name, holder);
  holder.Clear();
  // The merged days go into a temporary store record that belongs to the holder and is never added
  // as a sub-block, so it is not saved and the stores' own records keep their counts. A day found
  // in several stores becomes one entry with the sums.
  holder.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBQJUsageDataMailboxStore)));
  auto* merged = DYNAMIC_DOWNCAST(CZIBQJUsageDataMailboxStore, holder.GetObject());
  if (merged == nullptr) return ErrorFail();
  CVOKInfoBlockLock lock(GetBusyFlag());
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBQJUsageDataMailboxStore, GetSubBlockAt(i));
    if (record == nullptr) continue;
    if (!VOKUsageDaysMerge(merged->GetDays(), record->GetDays(), &AddDay)) return ErrorFail();
  }
  return TRUE;
}

BOOL CZIBQJUsageDataMailbox::GetConfigFolderPath(CVOKString& out) { return VOKUsageDataServerFolder(*this, out); }

BOOL CZIBQJUsageDataMailbox::OnConfigReadEnd() {
  // An ID of 0 after reading is replaced by the one the constructor sets, before the base class
  // finishes; any other ID is kept.
  if (GetConfigID() == 0) SetConfigID(1);
  return CZIBVOKUsageData::OnConfigReadEnd();
}

CZIBQJUsageDataSchedulerMailbox::CZIBQJUsageDataSchedulerMailbox(DWORD classId) : CZIBQJUsageDataMailbox(classId) {}

CZIBQJUsageDataRealTimeMailbox::CZIBQJUsageDataRealTimeMailbox(DWORD classId) : CZIBQJUsageDataMailbox(classId) {}
