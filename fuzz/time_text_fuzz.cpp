// The persisted texts of times and time spans: every text a value reads leaves
// a value whose written text reads back as the same value.
#include "core/time/time.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(CVOKTime),
      RUNTIME_CLASS(CVOKTimeSpan),
  };
  FuzzTextForms(kClasses, data, size);
  return 0;
}
