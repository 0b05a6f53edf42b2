// The progress of one running task: the counters a process reports to the
// windows that follow it.
#pragma once

#include "core/strings/resource.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKProgress : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKProgress)

 public:
  static constexpr DWORD kClassID = 13000102;
  CZIBVOKProgress();

  INT GetTotal() const { return m_total.GetValue(); }
  void SetTotal(INT total) { m_total.SetValue(total); }
  INT GetPosition() const { return m_position.GetValue(); }
  void SetPosition(INT position) { m_position.SetValue(position); }
  const CVOKStringResource& GetDisplayNameText() const { return m_displayName; }
  void SetDisplayNameText(const CString& text) { m_displayName.SetCString(text); }
  // The display name becomes the resource text of the ID.
  void SetDisplayNameResource(DWORD textId) { m_displayName.SetResourceID(textId); }
  DWORD GetProgressID() const { return m_progressId.GetValue(); }
  void SetProgressID(DWORD progressId) { m_progressId.SetValue(progressId); }

 private:
  mINT m_total;
  mINT m_position;
  CVOKStringResource m_displayName;
  mDWORD m_progressId;
};
