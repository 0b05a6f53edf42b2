#include "engine/assignment_interval_logs.h"

#include "core/numbers.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"

IMPLEMENT_DYNCREATE(CZIBVOKAssignmentIntervalLogs, CVOKInfoBlock)

CZIBVOKAssignmentIntervalLogs::CZIBVOKAssignmentIntervalLogs() : CVOKInfoBlock(kClassID) {
  SetSubBlockClassMode2(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog));
}
