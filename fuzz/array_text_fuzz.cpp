// The persisted text forms of arrays: every text an array reads leaves a value
// whose written text reads back as the same value.
#include "core/binary/binary_set.h"
#include "core/containers/array.h"
#include "core/strings/array_string.h"
#include "core/strings/array_string_ascii.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(CVOKArrayString),      RUNTIME_CLASS(CVOKArrayDWORD),       RUNTIME_CLASS(CVOKArrayDWORDConfigID),
      RUNTIME_CLASS(CVOKArrayLONG),        RUNTIME_CLASS(CVOKArrayBYTE),        RUNTIME_CLASS(CVOKArrayDWORD64),
      RUNTIME_CLASS(CVOKArrayStringArray), RUNTIME_CLASS(CVOKArrayStringASCII), RUNTIME_CLASS(CVOKArrayBinary),
      RUNTIME_CLASS(CVOKArraySBinary),     RUNTIME_CLASS(CVOKArraySID),         RUNTIME_CLASS(CVOKArrayLPWSTR),
  };
  FuzzTextForms(kClasses, data, size);
  return 0;
}
