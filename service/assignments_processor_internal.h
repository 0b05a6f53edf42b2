// What the assignments processor's files share: the small reads and copies
// of blocks they all make, the poll of a wait for a worker, and the log
// lines that say a worker was given up on (written in
// assignments_processor_logs.cpp).
#pragma once

#include <chrono>

#include "core/time/time.h"
#include "engine/assignment.h"
#include "infoblock/associated/associated.h"
#include "platform/win32/clock_wait.h"
#include "service/assignments_processor.h"

namespace vok_assignments_processor {

inline CVOKInfoBlockAssociatedProcessing* ProcessingRecordOf(const CVOKInfoBlockAssociated* entry) {
  return entry != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlockAssociatedProcessing, entry->GetProcessing()) : nullptr;
}

// The text of an entry's key; empty without one.
inline CString KeyTextOf(const CVOKInfoBlockAssociated* entry) {
  const CVOKObject* key = entry != nullptr ? entry->GetUniqueKey() : nullptr;
  CVOKString text;
  if (key == nullptr || key->IsEmpty() || !key->SaveToText(text)) return CString();
  return text.GetCString();
}

// A copy of the source block as a new owned sub-block of the holder, of the
// source's own class; null when none can be made.
inline CVOKInfoBlock* AddCopyOf(CVOKInfoBlock& holder, const CVOKInfoBlock* source, const CString& name) {
  if (source == nullptr) return nullptr;
  CVOKInfoBlock* copy = holder.CreateSubBlock(source->GetRuntimeClass(), 0, name, -1);
  if (copy == nullptr) return nullptr;
  if (!copy->CopyFrom(source, TRUE, TRUE)) {
    holder.RemoveSubBlock(copy);
    return nullptr;
  }
  if (!name.IsEmpty()) copy->SetName(name);
  return copy;
}

inline const CVOKTime* TimeItem(const CVOKInfoBlock* block, const char16_t* name) {
  return DYNAMIC_DOWNCAST(CVOKTime, block->GetDataItem(name));
}

inline void MakeInvalid(CVOKTime& time) { time.SetStatus(VOK_TIME_INVALID); }

// The display name of a block for a log line.
inline CString NameOf(CVOKInfoBlock* block) {
  CVOKString name;
  if (block != nullptr) block->ReadNamedValue(u"DisplayName", &name);
  return name.GetCString();
}

// One poll of a wait for a worker: TRUE as soon as the test holds, else
// after kWaitPollMs on the clock. The worker's answer is real work: under a
// test clock each poll first gives it real time.
template <class Test>
BOOL PollForWorker(Test test) {
  return platform::PollOnClock(CZPVOKAssignmentsProcessor::kWaitPollMs, test, std::chrono::milliseconds(20)) ? TRUE
                                                                                                             : FALSE;
}

// The service log's lines for a worker the processor gave up waiting for:
// one that did not end within kThreadEndWaitMs of its stop request (it is
// left running), one that did not stop at a safe point within kHeldWaitMs
// (it is asked to stop and keeps the ended assignment).
void LogWorkerNotEnded(CZPVOKAssignmentsProcessorThread& thread);
void LogWorkerNotAtSafePoint(CZPVOKAssignmentsProcessorThread& thread);

}  // namespace vok_assignments_processor
