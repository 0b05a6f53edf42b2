// The history of an object: entries with the start and stop times of a run and
// the account that ran it. The most recent entry is the one started last (an
// entry without a valid start time never wins over one with it), whatever the
// order of the entries.
#include "system/files/history_blocks.h"

IMPLEMENT_DYNCREATE(CZIBVOKHistoryInfo, CVOKInfoBlock)

CZIBVOKHistoryInfo::CZIBVOKHistoryInfo() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_timeStarted, CVOKString(u"TimeStarted"), kItemSaved);
  AddDataItem(&m_timeStopped, CVOKString(u"TimeStopped"), kItemSaved);
  AddSubBlock(&m_account, 1);
  // Entries are ordered by their start.
  AddIndexDataItem(&m_timeStarted, kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKHistory, CVOKInfoBlock)

CZIBVOKHistory::CZIBVOKHistory() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_historyObjectID, CVOKString(u"HistoryObjectID"), kItemSaved);
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKHistoryInfo), 1);
}

DWORD CZIBVOKHistory::GetTextResourceID(DWORD textKind) const {
  constexpr DWORD kConfigurationFolderKind = 16;
  return textKind == kConfigurationFolderKind ? kFolderTextID : CVOKInfoBlock::GetTextResourceID(textKind);
}

BOOL CZIBVOKHistory::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (name == u"HistoryMostRecent") {
    out = GetMostRecent();
    return TRUE;
  }
  return CVOKInfoBlock::GetNamedObject(name, out);
}

CZIBVOKHistoryInfo* CZIBVOKHistory::GetMostRecent() const {
  CZIBVOKHistoryInfo* recent = nullptr;
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKHistoryInfo, GetSubBlockAt(i));
    if (entry == nullptr) continue;
    if (recent == nullptr) {
      recent = entry;
      continue;
    }
    const CVOKTime& start = entry->GetTimeStarted();
    const CVOKTime& best = recent->GetTimeStarted();
    if (start.IsValid() && (!best.IsValid() || best.GetSecondsUntil(start) > 0)) recent = entry;
  }
  return recent;
}
