// The actions that keep a shown console node's result list current. A node
// kind owns one; it runs on a thread of its own while its node is shown and
// is asked to stop when another node is shown. It reads the node only
// through IVOKMMCServedNode and never changes the node tree itself.
#pragma once

#include <memory>
#include <mutex>

#include "core/lock.h"
#include "core/values.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/action.h"
#include "platform/win32/types.h"
#include "windows/console/mmc_served_node.h"

// The base: does no refreshing itself (its Execute fails).
class CZAVOKMMCNodeAutomaticRefresh : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMMCNodeAutomaticRefresh)

 public:
  static constexpr DWORD kClassID = 11000270;
  explicit CZAVOKMMCNodeAutomaticRefresh(DWORD classId = kClassID);

  // TRUE when the action fills the node's result list itself, so that the
  // node does not.
  BOOL GetFillFlag() const { return m_fill.GetValue(); }
  // On the console's thread, just before the action starts for the node:
  // takes from the node what the run needs, so that the run's thread does
  // not read the node tree, and declares the node's class as its input.
  // TRUE by default.
  virtual BOOL Prepare(IVOKMMCServedNode* node);
  BOOL Execute(CVOKObject* object) override;

 protected:
  void SetFillFlag(BOOL fill) { m_fill.SetValue(fill ? TRUE : FALSE); }

 private:
  mBOOL m_fill;
};

// Re-reads the configuration of the node's block every interval. The run's
// thread only reads the file into a working copy and sees whether it
// changed; it hands what it read to the console's thread, which takes it
// (TakeRead) and has the node merge it (CVOKMMCNode::MergeRefreshRead). So
// the node tree is changed on the console's thread alone.
class CZAVOKMMCNodeAutomaticRefreshConfigFile : public CZAVOKMMCNodeAutomaticRefresh {
  DECLARE_DYNCREATE(CZAVOKMMCNodeAutomaticRefreshConfigFile)

 public:
  static constexpr DWORD kClassID = 11000271;
  static constexpr DWORD kDefaultIntervalSeconds = 30;
  explicit CZAVOKMMCNodeAutomaticRefreshConfigFile(DWORD classId = kClassID);

  DWORD GetIntervalSeconds() const { return m_interval.GetValue(); }
  void SetIntervalSeconds(DWORD seconds) { m_interval.SetValue(seconds); }
  // Makes the working copy of the node's block and notes the node's cookie
  // and the console's merge window; FALSE when the node has no block, no
  // console or not exactly one result declaration.
  BOOL Prepare(IVOKMMCServedNode* node) override;
  // Input: the node prepared before. TRUE once stopped.
  BOOL Execute(CVOKObject* object) override;
  // On the console's thread: what the run read last and nobody took yet,
  // taken out (the merge's to free); null when nothing waits.
  std::unique_ptr<CVOKPtrAutoDeleteObjectInfoBlock> TakeRead();

 private:
  mDWORD m_interval{kDefaultIntervalSeconds};
  // The run's working copy, made by Prepare and used by the run's thread.
  std::unique_ptr<CVOKPtrAutoDeleteObjectInfoBlock> m_copy;
  CVOKObject* m_node = nullptr;
  LPARAM m_cookie = 0;
  HWND m_mergeWindow = nullptr;
  // What the run read last and the console's thread has not merged yet (a
  // read replaced is freed under the lock).
  CVOKLock m_readLock{kVOKLockTable, "CZAVOKMMCNodeAutomaticRefresh::m_readLock"};
  std::unique_ptr<CVOKPtrAutoDeleteObjectInfoBlock> m_read VOK_GUARDED_BY(m_readLock);
};
