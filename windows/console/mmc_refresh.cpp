#include "windows/console/mmc_refresh.h"

#include <vector>

#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "windows/console/mmc_console.h"
#include "windows/console/mmc_node.h"

IMPLEMENT_DYNCREATE(CZAVOKMMCNodeAutomaticRefresh, CVOKAction)
IMPLEMENT_DYNCREATE(CZAVOKMMCNodeAutomaticRefreshConfigFile, CZAVOKMMCNodeAutomaticRefresh)

namespace {

constexpr DWORD kWaitStepMs = 100;

}  // namespace

CZAVOKMMCNodeAutomaticRefresh::CZAVOKMMCNodeAutomaticRefresh(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKMMCNode)));
}

BOOL CZAVOKMMCNodeAutomaticRefresh::Execute(CVOKObject* /*object*/) { return ErrorFail(); }

CZAVOKMMCNodeAutomaticRefreshConfigFile::CZAVOKMMCNodeAutomaticRefreshConfigFile(DWORD classId)
    : CZAVOKMMCNodeAutomaticRefresh(classId) {
  SetFillFlag(TRUE);
}

BOOL CZAVOKMMCNodeAutomaticRefreshConfigFile::Execute(CVOKObject* object) {
  auto* node = DYNAMIC_DOWNCAST(CVOKMMCNode, object);
  if (node == nullptr) return ErrorFail();
  CVOKWindowMMCNode* window = node->GetWindow();
  CVOKInfoBlock* nodeBlock = node->GetInfoBlock();
  CVOKMMCConsoleInterface* console = node->GetConsole();
  if (window == nullptr || nodeBlock == nullptr || console == nullptr ||
      window->GetResultDeclarations().GetCount() != 1) {
    return ErrorFail();
  }
  const DWORD rowClass = window->GetResultDeclarations().GetObject(0)->GetWindowClassID();

  // A working copy of the block, read from its file on each round.
  CVOKPtrAutoDeleteObjectInfoBlock holder;
  if (!holder.CreateAndLoad(nodeBlock, TRUE) || holder.GetPtr() == nullptr) return ErrorFail();
  CVOKInfoBlock* copy = holder.GetPtr();
  copy->SetParentLink(nodeBlock->GetParent());
  copy->SetConfigID(nodeBlock->GetConfigID());  // the identity of its file
  const mBOOL notRead(FALSE);
  copy->SetDataItemValue(CString(u"ConfigHasBeenRead"), &notRead);
  bool first = true;

  while (!CheckPauseAndStop() && !IsStopRequested()) {
    // The file is read again only when its stamp (time, identity, size)
    // moved since the copy read it.
    CVOKString path;
    if (!first && copy->GetConfigFileFullPath(path) &&
        platform::FileContentStamp(path.GetCString().GetString()) != copy->GetConfigFileStamp()) {
      copy->SetDataItemValue(CString(u"ConfigHasBeenRead"), &notRead);
    }
    BOOL read = FALSE;
    const BOOL ok = VOKConfigReadIfNeeded(*copy, CString(), FALSE, &read);
    const bool changed = ok && read;
    first = false;
    if (changed) {
      std::vector<CVOKMMCNode*> left;
      CVOKArrayMMCNode& rows = node->GetResultChildren();
      for (INT i = 0; i < rows.GetCount(); ++i) left.push_back(rows.GetAt(i));
      for (INT i = 0; i < copy->GetSubBlockCountDirect(); ++i) {
        CVOKInfoBlock* sub = copy->GetSubBlockAt(i);
        if (sub == nullptr || !nodeBlock->IsOfSubBlockClass(sub)) continue;
        const CVOKObject* key = sub->GetUniqueKey();
        if (key == nullptr || key->IsEmpty()) continue;
        if (CVOKMMCNode* row = CVOKMMCConsoleInterface::FindResultNodeByKey(left, key)) {
          row->GetInfoBlock()->SetFrom(sub);
          row->UpdateViews();
          std::erase(left, row);
          continue;
        }
        CVOKInfoBlock* target = nodeBlock->FindSubBlockByUniqueKey(key, FALSE, nullptr, FALSE, CString());
        if (target != nullptr) {
          target->SetFrom(sub);
        } else {
          target = nodeBlock->CreateDeclaredSubBlock(sub, 0, CString(), -1);
        }
        if (target == nullptr) continue;  // a block that cannot be made is skipped
        if (CVOKMMCNode* added = node->AddResultNode(rowClass, target)) added->UpdateViews();
      }
      for (CVOKMMCNode* row : left) {
        CVOKInfoBlock* gone = row->GetInfoBlock();
        console->RemoveNode(row);
        if (gone != nullptr) nodeBlock->RemoveSubBlock(gone);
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
