#include "engine/assignment_interval_logs.h"

#include "core/seams.h"

IMPLEMENT_DYNCREATE(CZIBVOKAssignmentIntervalLogs, CVOKInfoBlock)

CZIBVOKAssignmentIntervalLogs::CZIBVOKAssignmentIntervalLogs() : CVOKInfoBlock(kClassID) {
  const CRuntimeClass* entryClass = ClassRegistryGetClass(kEntryClassID);
  if (entryClass != nullptr) SetSubBlockClassMode2(entryClass);
}
