// The history of an object: entries with the start and stop times of a run
// and the account that ran it.
#pragma once

#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "system/access/account_blocks.h"

class CZIBVOKHistoryInfo : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKHistoryInfo)

 public:
  static constexpr DWORD kClassID = 13000181;
  CZIBVOKHistoryInfo();

  CVOKTime& GetTimeStarted() { return m_timeStarted; }
  CVOKTime& GetTimeStopped() { return m_timeStopped; }
  CZIBVOKAccount& GetAccount() { return m_account; }

 private:
  CVOKTime m_timeStarted;
  CVOKTime m_timeStopped;
  CZIBVOKAccount m_account;
};

class CZIBVOKHistory : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKHistory)

 public:
  static constexpr DWORD kClassID = 13000184;
  // The text of the configuration folder of a history.
  static constexpr DWORD kFolderTextID = 15000467;
  CZIBVOKHistory();

  DWORD GetTextResourceID(DWORD textKind) const override;
  // "HistoryMostRecent": the most recent entry (GetMostRecent), or nothing.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;

  // The entry with the highest index (the latest start; the first of equal
  // ones); null without entries.
  CZIBVOKHistoryInfo* GetMostRecent() const;

 private:
  mDWORD m_historyObjectID;
};
