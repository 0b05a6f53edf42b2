/*
 * Base behaviour of an action that works through many objects, one at a time. RunItemsOfSubBlocks
 * gathers the sub-blocks of a block and gives the matching ones to ProcessItem, which by default
 * goes through BeginItemWithObject to BeginItem. BeginItemWithObject keeps the item in
 * m_currentItem, which GetNamedObject answers as "ProcessItem".
 */
#include "infoblock/action_process.h"

#include <unordered_set>
#include <vector>

#include "core/containers/ptr.h"
#include "infoblock/names.h"

namespace {

// The sub-blocks of the block at all levels, parents before their children;
// a block reached twice is taken once.
void CollectAllSubBlocks(const CVOKInfoBlock* block, std::vector<CVOKInfoBlock*>& blocks,
                         std::unordered_set<const CVOKInfoBlock*>& visited) {
  for (INT i = 0; i < block->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* child = block->GetSubBlockAt(i);
    // insert().second is false for a block already seen, which also ends the recursion when
    // sub-blocks refer back to each other.
    if (child == nullptr || !visited.insert(child).second) continue;
    blocks.push_back(child);
    CollectAllSubBlocks(child, blocks, visited);
  }
}

}  // namespace

IMPLEMENT_DYNCREATE(CVOKProcess, CVOKAction)

CVOKProcess::CVOKProcess(DWORD classId, DWORD displayNameTextId) : CVOKAction(classId) {
  if (displayNameTextId != 0 && !m_displayName.LoadResourceText(displayNameTextId, nullptr, TRUE)) {
    m_displayName.Clear();
  }
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), 1);
  AddDataItem(&m_description, CVOKString(u"Description"), 1);
}

CVOKProcess::~CVOKProcess() = default;

BOOL CVOKProcess::BeginItemWithObject(CVOKInfoBlock* item) {
  m_currentItem = item;
  return BeginItem(item);
}

BOOL CVOKProcess::BeginItem(CVOKInfoBlock* /*item*/) { return TRUE; }

BOOL CVOKProcess::ProcessItem(CVOKInfoBlock* item) { return BeginItemWithObject(item); }

BOOL CVOKProcess::RunItemsOfSubBlocks(CVOKInfoBlock* block) {
  if (block == nullptr) return FALSE;
  std::vector<CVOKInfoBlock*> blocks;
  std::unordered_set<const CVOKInfoBlock*> visited{block};
  // The list is complete before the first item runs, so sub-blocks added by an item are not
  // visited in this run.
  CollectAllSubBlocks(block, blocks, visited);
  const CRuntimeClass* itemClass = block->GetSubBlockClass();
  for (CVOKInfoBlock* item : blocks) {
    if (CheckPauseAndStop()) return ErrorFailCancelled();
    // The item's result is not used, so a failing item does not end the run. A block without a
    // declared sub-block class processes nothing and still succeeds.
    if (itemClass != nullptr && item->IsKindOf(itemClass)) ProcessItem(item);
  }
  return TRUE;
}

BOOL CVOKProcess::CreateInstance(CVOKPtrAutoDeleteObject& holder) {
  return holder.CreateObjectOfClass(CVOKPtrRuntimeClass(GetRuntimeClass()));
}

BOOL CVOKProcess::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (VOKIsSameName(name, u"ProcessItem")) {
    // The name is known even without a current item: the answer is then TRUE with a null object.
    out = nullptr;
    if (m_currentItem != nullptr) out = m_currentItem;
    return TRUE;
  }
  return CVOKAction::GetNamedObject(name, out);
}

BOOL CVOKProcess::OnNotification(CVOKObject*, DWORD) { return ErrorFail(); }

void CVOKProcess::ReportProgressReset(CVOKInfoBlock* progress) {
  if (progress == nullptr) return;
  const mDWORD zero(0);
  progress->SetDataItemValue(u"Total", &zero);
  progress->SetDataItemValue(u"Position", &zero);
  NotifyParent(progress);
}
