// The process: an action that runs over many objects, one current item at a
// time, for an object, for its sub-blocks, or per item handed to it; and the
// notification record that hands notifications to the process above it. When a
// process runs over all sub-blocks, parents come before their children and a
// block reached twice is taken once.
#include "infoblock/rules/action_process.h"

#include <unordered_set>
#include <vector>

#include "core/containers/ptr.h"
#include "core/seams.h"
#include "core/strings/literal.h"
#include "platform/win32/clock.h"
#include "infoblock/block/names.h"

namespace {

// The sub-blocks of the block at all levels, parents before their children;
// a block reached twice is taken once.
void CollectAllSubBlocks(const CVOKInfoBlock* block, std::vector<CVOKInfoBlock*>& blocks,
                         std::unordered_set<const CVOKInfoBlock*>& visited) {
  for (INT i = 0; i < block->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* child = block->GetSubBlockAt(i);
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
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_description, CVOKString(u"Description"), kItemSaved);
}

CVOKProcess::~CVOKProcess() = default;

DWORD CVOKProcess::GetTextResourceID(DWORD textKind) const {
  if (textKind == 1) return 0;
  return CVOKAction::GetTextResourceID(textKind);
}

// --- Running for an object ---------------------------------------------------------

BOOL CVOKProcess::Execute(CVOKObject* object) {
  if (object == nullptr) return ErrorFail();
  BOOL result = TRUE;
  if (!GetMainStepOnly()) result = RunForObject(object);
  if (result) result = RunProcess(object);
  if (CheckPauseAndStop()) WriteLogTextOfKind(kTextRunStopped, kLogTypeRunStopped, nullptr);
  RunForSubBlocks(object);
  if (!result) {
    // The errors of an item have been logged with the item.
    if (m_currentItem != nullptr && m_currentItem != object) return FALSE;
    if (GetThreadInfo() != nullptr) LogRunErrors(kTextRunErrors, nullptr);
  }
  if (!m_firstNumbers.IsEmpty() && GetTextResourceID(kTextRunFinishedWithWarnings) != 0) {
    WriteLogTextOfKind(kTextRunFinishedWithWarnings, kLogTypeRunFinishedWithWarnings, nullptr);
  } else {
    WriteLogTextOfKind(kTextRunFinished, kLogTypeRunFinished, nullptr);
  }
  return result;
}

BOOL CVOKProcess::RunForObject(CVOKObject* /*object*/) { return TRUE; }

BOOL CVOKProcess::RunProcess(CVOKObject* /*object*/) { return TRUE; }

BOOL CVOKProcess::RunForSubBlocks(CVOKObject* /*object*/) { return TRUE; }

BOOL CVOKProcess::RunForObjectDefault(CVOKObject* /*object*/) { return TRUE; }

BOOL CVOKProcess::RunForSubBlocksWithProgress(CVOKObject* object) {
  const BOOL result = RunForSubBlocks(object);
  if (!m_secondNumbers.IsEmpty()) {
    const CRuntimeClass* progressClass = ClassRegistryGetClass(kProgressClassID);
    if (progressClass != nullptr) ReportProgressReset(FindSubBlockOfClass(progressClass, TRUE, TRUE));
  }
  return result;
}

BOOL CVOKProcess::LogRunErrors(DWORD textKind, CVOKInfoBlock* block) {
  if (block == nullptr) block = this;
  if (textKind != 0) {
    const DWORD textId = block->GetTextResourceID(textKind);
    // ErrorAdd adds nothing when the code is the last one or on the list
    // already; the text goes first.
    if (textId > 10000000) block->ErrorAdd(textId, 0, nullptr, 0, TRUE);
  }
  CVOKString text;
  block->GetErrorsText(text, TRUE, FALSE);
  if (text.IsEmpty()) {
    // Added, not failed with: the errors of the run stay on the list.
    ErrorAdd(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK);
    return FALSE;
  }
  // Error texts are finished texts, and may hold outside data: they are
  // written as they stand, never expanded again.
  return LogEventText(CVOKStringLiteral(text.GetCString()), kLogTypeRunErrors, nullptr, nullptr);
}

// --- Items -----------------------------------------------------------------------------

BOOL CVOKProcess::BeginItemWithObject(CVOKInfoBlock* item) {
  m_currentItem = item;
  return BeginItem(item);
}

BOOL CVOKProcess::BeginItem(CVOKInfoBlock* /*item*/) { return TRUE; }

BOOL CVOKProcess::RunItem(CVOKInfoBlock* /*item*/) { return TRUE; }

BOOL CVOKProcess::EndItem(CVOKInfoBlock* /*item*/) { return TRUE; }

BOOL CVOKProcess::IsItemSkipped(CVOKInfoBlock* /*item*/, BOOL* skip) {
  if (skip != nullptr) *skip = FALSE;
  return TRUE;
}

BOOL CVOKProcess::ProcessItem(CVOKInfoBlock* item) {
  if (CheckPauseAndStop()) return TRUE;
  BOOL skip = FALSE;
  if (!IsItemSkipped(item, &skip)) return ErrorPropagate();
  if (skip) return TRUE;
  m_currentItem = item;
  WriteLogTextOfKind(kTextItemStarted, kLogTypeItemStarted, this);
  BOOL done = BeginItemWithObject(item);
  if (done) done = RunItem(item);
  if (!EndItem(item)) done = FALSE;
  if (done) {
    WriteLogTextOfKind(kTextItemFinished, kLogTypeItemFinished, this);
  } else {
    LogRunErrors(kTextItemFailed, nullptr);
  }
  m_currentItem = nullptr;
  return TRUE;
}

BOOL CVOKProcess::CollectObjects(CVOKInfoBlock* block) {
  if (block == nullptr) return FALSE;
  const CRuntimeClass* itemClass = block->GetSubBlockClass();
  std::vector<CVOKInfoBlock*> items;
  if (itemClass != nullptr) {
    for (INT i = 0; i < block->GetSubBlockCount(); ++i) {
      CVOKInfoBlock* child = block->GetSubBlockAt(i);
      if (child != nullptr && child->IsKindOf(itemClass)) items.push_back(child);
    }
  }
  for (CVOKInfoBlock* item : items) {
    if (CheckPauseAndStop()) return ErrorFailCancelled();
    // An item may have left the block while earlier ones were processed.
    if (!block->IsSubBlock(item)) continue;
    ProcessItem(item);
  }
  return TRUE;
}

BOOL CVOKProcess::RunItemsOfSubBlocks(CVOKInfoBlock* block) {
  if (block == nullptr) return FALSE;
  std::vector<CVOKInfoBlock*> blocks;
  std::unordered_set<const CVOKInfoBlock*> visited{block};
  CollectAllSubBlocks(block, blocks, visited);
  const CRuntimeClass* itemClass = block->GetSubBlockClass();
  for (CVOKInfoBlock* item : blocks) {
    if (CheckPauseAndStop()) return ErrorFailCancelled();
    if (itemClass != nullptr && item->IsKindOf(itemClass)) ProcessItem(item);
  }
  return TRUE;
}

BOOL CVOKProcess::CreateInstance(CVOKPtrAutoDeleteObject& holder) {
  return holder.CreateObjectOfClass(CVOKPtrRuntimeClass(GetRuntimeClass()));
}

BOOL CVOKProcess::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (VOKIsSameName(name, u"ProcessItem")) {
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

void CVOKProcess::ReportProgressAdd(CVOKInfoBlock* progress, INT amount) {
  if (progress == nullptr) return;
  const CVOKObject* position = progress->GetDataItem(u"Position");
  const auto* value = DYNAMIC_DOWNCAST(mINT, position);
  const mINT moved(value != nullptr ? value->GetValue() + amount : amount);
  progress->SetDataItemValue(u"Position", &moved);
  NotifyParent(progress);
}

void CVOKProcess::ReportProgressEnd(CVOKInfoBlock* progress) {
  if (progress == nullptr) return;
  const auto* total = DYNAMIC_DOWNCAST(mINT, progress->GetDataItem(u"Total"));
  if (total == nullptr || total->GetValue() == 0) return;
  const mINT zero(0);
  const mINT none(-1);
  progress->SetDataItemValue(u"Total", &zero);
  progress->SetDataItemValue(u"Position", &none);
  NotifyParent(progress);
  Sleep(100);
}

// --- CVOKNotification ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKNotification, CVOKInfoBlock)

CVOKNotification::CVOKNotification(DWORD classId) : CVOKInfoBlock(classId) {}

BOOL CVOKNotification::Notify(DWORD kind) {
  m_deliveries.SetAt(kind, GetDeliveryCount(kind) + 1);
  const CRuntimeClass* processClass = m_processClass.GetClass();
  if (processClass == nullptr) return ErrorFail();
  auto* process = DYNAMIC_DOWNCAST(CVOKProcess, FindAncestorOfClass(processClass));
  if (process == nullptr) return ErrorFail();
  if (!process->OnNotification(this, kind)) return ErrorFailFrom(process);
  return TRUE;
}

DWORD CVOKNotification::GetDeliveryCount(DWORD kind) const {
  DWORD count = 0;
  m_deliveries.Lookup(kind, count);
  return count;
}
