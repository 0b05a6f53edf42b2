// The persisted table form of records with named values: every text an array
// of records reads leaves a value whose written text reads back as the same
// value.
#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(CVOKEventLogItems),
      RUNTIME_CLASS(CZIBVOKUsageDataDays),
      RUNTIME_CLASS(CVOKEventLogItem),
      RUNTIME_CLASS(CZIBVOKUsageDataDay),
  };
  FuzzTextForms(kClasses, data, size);
  return 0;
}
