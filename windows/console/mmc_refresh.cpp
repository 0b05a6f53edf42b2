// The actions that keep a shown console node's result list current. A node
// kind owns one; it runs on a thread of its own while its node is shown and is
// asked to stop when another node is shown. It reads the node it serves only
// through IVOKMMCServedNode and leaves merging what it read to the node.
//
// This file defines what mmc_refresh.h declares.
#include "windows/console/mmc_refresh.h"

#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/ui/window.h"
#include "infoblock/block/infoblock_config.h"

IMPLEMENT_DYNCREATE(CZAVOKMMCNodeAutomaticRefresh, CVOKAction)
IMPLEMENT_DYNCREATE(CZAVOKMMCNodeAutomaticRefreshConfigFile, CZAVOKMMCNodeAutomaticRefresh)

namespace {

constexpr DWORD kWaitStepMs = 100;

}  // namespace

CZAVOKMMCNodeAutomaticRefresh::CZAVOKMMCNodeAutomaticRefresh(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKMMCNodeAutomaticRefresh::Prepare(IVOKMMCServedNode* node) {
  if (node != nullptr)
    CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(node->GetServedNodeClass()));
  return TRUE;
}

BOOL CZAVOKMMCNodeAutomaticRefresh::Execute(CVOKObject* /*object*/) { return ErrorFail(); }

CZAVOKMMCNodeAutomaticRefreshConfigFile::CZAVOKMMCNodeAutomaticRefreshConfigFile(DWORD classId)
    : CZAVOKMMCNodeAutomaticRefresh(classId) {
  SetFillFlag(TRUE);
}

BOOL CZAVOKMMCNodeAutomaticRefreshConfigFile::Prepare(IVOKMMCServedNode* node) {
  m_copy.reset();
  m_node = nullptr;
  {
    const CVOKLockGuard guard(m_readLock);
    m_read.reset();
  }
  if (node == nullptr) return ErrorFail();
  CZAVOKMMCNodeAutomaticRefresh::Prepare(node);
  CVOKInfoBlock* nodeBlock = node->GetInfoBlock();
  if (nodeBlock == nullptr || node->GetResultKindCount() != 1) return ErrorFail();
  HWND mergeWindow = node->GetConsoleMergeWindow();
  if (mergeWindow == nullptr) return ErrorFail();
  // A working copy of the block, read from its file on each round.
  auto holder = std::make_unique<CVOKPtrAutoDeleteObjectInfoBlock>();
  if (!holder->CreateAndLoad(nodeBlock, TRUE) || holder->GetPtr() == nullptr) return ErrorFail();
  CVOKInfoBlock* copy = holder->GetPtr();
  copy->SetParentLink(nodeBlock->GetParent());
  copy->SetConfigID(nodeBlock->GetConfigID());  // the identity of its file
  const mBOOL notRead(FALSE);
  copy->SetDataItemValue(CString(u"ConfigHasBeenRead"), &notRead);
  m_copy = std::move(holder);
  m_node = node->GetNodeObject();
  m_cookie = node->GetCookie();
  m_mergeWindow = mergeWindow;
  return TRUE;
}

BOOL CZAVOKMMCNodeAutomaticRefreshConfigFile::Execute(CVOKObject* object) {
  // Only what Prepare took is used here: the node is never touched.
  if (object == nullptr || object != m_node || m_copy == nullptr || m_copy->GetPtr() == nullptr) {
    return ErrorFail();
  }
  CVOKInfoBlock* copy = m_copy->GetPtr();
  const mBOOL notRead(FALSE);
  bool first = true;

  while (!CheckPauseAndStop() && !IsStopRequested()) {
    // The file is read again only when its stamp (time, identity, size)
    // moved since the copy read it.
    CVOKString path;
    if (!first && VOKGetConfigFileFullPath(*copy, path) &&
        platform::FileContentStamp(path.GetCString().GetString()) != copy->GetConfigFileStamp()) {
      copy->SetDataItemValue(CString(u"ConfigHasBeenRead"), &notRead);
    }
    BOOL read = FALSE;
    const BOOL ok = VOKConfigReadIfNeeded(*copy, CString(), FALSE, &read);
    first = false;
    if (ok && read) {
      auto taken = std::make_unique<CVOKPtrAutoDeleteObjectInfoBlock>();
      if (taken->CreateAndLoad(copy, TRUE) && taken->GetPtr() != nullptr) {
        {
          const CVOKLockGuard guard(m_readLock);
          m_read = std::move(taken);  // an older read not merged yet is replaced
        }
        PostMessageW(m_mergeWindow, IVOKMMCServedNode::kMergeRefreshMessage, 0, m_cookie);
      }
    }
    copy->ClearErrors();
    const DWORD steps = GetIntervalSeconds() * 1000 / kWaitStepMs;
    for (DWORD step = 0; step < steps && !IsStopRequested(); ++step) {
      if (CheckPauseAndStop()) break;
      Sleep(kWaitStepMs);
    }
  }
  return TRUE;
}

std::unique_ptr<CVOKPtrAutoDeleteObjectInfoBlock> CZAVOKMMCNodeAutomaticRefreshConfigFile::TakeRead() {
  std::unique_ptr<CVOKPtrAutoDeleteObjectInfoBlock> taken;
  const CVOKLockGuard guard(m_readLock);
  taken.swap(m_read);
  return taken;
}
