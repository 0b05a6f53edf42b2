// What an interval log asks of the block that holds it (the assignment):
// whether the holder keeps its interval logs on disk, and how long a change
// of a log waits for another. The holder derives from IVOKIntervalLogHolder
// and adds its flag as its own saved "WriteIntervalLogs"; the log finds the
// holder among its ancestors, so the log needs none of the holder's classes.
#pragma once

#include "core/values.h"
#include "infoblock/block/infoblock.h"

class IVOKIntervalLogHolder {
 public:
  // How long a change of the interval log waits for another worker's change
  // of the same log to end, in seconds on the clock; then 16000214.
  static constexpr DWORD kLogLockWaitSeconds = 30;

  // Whether the holder's interval logs are read from and written to disk
  // (a run-now run and an analysis keep none).
  BOOL GetWriteIntervalLogs() const { return m_writeIntervalLogs.GetValue(); }
  void SetWriteIntervalLogs(BOOL write) { m_writeIntervalLogs.SetValue(write ? TRUE : FALSE); }

 protected:
  IVOKIntervalLogHolder() = default;
  virtual ~IVOKIntervalLogHolder() = default;

  mBOOL m_writeIntervalLogs{TRUE};
};

// The nearest block above the given one that holds interval logs; null
// when there is none.
inline CVOKInfoBlock* VOKIntervalLogHolderAbove(const CVOKInfoBlock& block) {
  for (CVOKInfoBlock* up = block.GetParent(); up != nullptr; up = up->GetParent()) {
    if (dynamic_cast<const IVOKIntervalLogHolder*>(up) != nullptr) return up;
  }
  return nullptr;
}
