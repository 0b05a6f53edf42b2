#include "engine/classes.h"

#include <iterator>

#include "engine/assignment_interval_logs.h"
#include "system/classes.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kEngineClasses[] = {
    RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogs),
};

}  // namespace

const CRuntimeClass* const* EngineClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kEngineClasses);
  return kEngineClasses;
}

void InitEngineLibrary() { InitSystemLibrary(); }
