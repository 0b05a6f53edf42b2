// The actions that keep a shown console node's result list current. A node
// kind owns one; it runs on a thread of its own while its node is shown and
// is asked to stop when another node is shown.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

// The base: does no refreshing itself (its Execute fails).
class CZAVOKMMCNodeAutomaticRefresh : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMMCNodeAutomaticRefresh)

 public:
  static constexpr DWORD kClassID = 11000270;
  explicit CZAVOKMMCNodeAutomaticRefresh(DWORD classId = kClassID);

  // TRUE when the action fills the node's result list itself, so that the
  // node does not.
  BOOL GetFillFlag() const { return m_fill.GetValue(); }
  BOOL Execute(CVOKObject* object) override;

 protected:
  void SetFillFlag(BOOL fill) { m_fill.SetValue(fill ? TRUE : FALSE); }

 private:
  mBOOL m_fill;
};

// Re-reads the configuration of the node's block every interval and merges
// its sub-blocks into the node's result list by their unique keys: changed
// ones are updated in place, new ones added, vanished ones removed.
class CZAVOKMMCNodeAutomaticRefreshConfigFile : public CZAVOKMMCNodeAutomaticRefresh {
  DECLARE_DYNCREATE(CZAVOKMMCNodeAutomaticRefreshConfigFile)

 public:
  static constexpr DWORD kClassID = 11000271;
  static constexpr DWORD kDefaultIntervalSeconds = 30;
  explicit CZAVOKMMCNodeAutomaticRefreshConfigFile(DWORD classId = kClassID);

  DWORD GetIntervalSeconds() const { return m_interval.GetValue(); }
  void SetIntervalSeconds(DWORD seconds) { m_interval.SetValue(seconds); }
  // Input: the node (CVOKMMCNode). TRUE once stopped.
  BOOL Execute(CVOKObject* object) override;

 private:
  mDWORD m_interval{kDefaultIntervalSeconds};
};
