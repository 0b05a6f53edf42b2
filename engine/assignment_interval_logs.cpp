// The list of the interval logs of an assignment: a configuration root of its
// own whose entries are interval logs. An entry's file name is its class's file
// prefix followed by the assignment's configuration number as eight decimal
// digits, so an assignment not yet numbered has no logs.
#include "engine/assignment_interval_logs.h"

#include "core/numbers.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"

IMPLEMENT_DYNCREATE(CZIBVOKAssignmentIntervalLogs, CVOKInfoBlock)

CZIBVOKAssignmentIntervalLogs::CZIBVOKAssignmentIntervalLogs() : CVOKInfoBlock(kClassID) {
  SetSubBlockClassMode2(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog));
}

BOOL CZIBVOKAssignmentIntervalLogs::ConfigReadItem(CVOKString& name, const CVOKInfoBlock* entry) {
  name.Clear();
  if (entry == nullptr) return ErrorFail();
  const CVOKInfoBlock* assignment = FindAncestorOfClass(RUNTIME_CLASS(CZPVOKAssignment));
  if (assignment == nullptr || assignment->GetConfigID() == 0) return ErrorFail();
  CVOKString prefix;
  if (!GetClassFilePrefix(entry, prefix)) return FALSE;
  name = prefix.GetCString() + FormatUnsignedDecimal(assignment->GetConfigID(), 8).GetCString();
  return TRUE;
}
