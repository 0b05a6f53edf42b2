// The persisted text form of maps: every text a map reads leaves a value whose
// written text reads back as the same value.
#include "core/containers/map.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(CVOKMapStringToString),
      RUNTIME_CLASS(CVOKMapStringResourceToStringResource),
      RUNTIME_CLASS(CVOKMapDWORDToDWORD),
      RUNTIME_CLASS(CVOKMapDWORDToINT),
  };
  FuzzTextForms(kClasses, data, size);
  return 0;
}
