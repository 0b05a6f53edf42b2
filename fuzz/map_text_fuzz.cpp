// The persisted text form of maps: every text a map reads leaves a value whose
// written text reads back as the same value; the map of texts by pointer too.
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
  // Texts by object pointer: whatever part of the text reads writes a text
  // that reads back whole and writes itself again unchanged.
  if (size > 0) {
    CVOKMapPtrToString pointers;
    pointers.LoadFromText(CVOKString(CString(FuzzUtf16(data + 1, size - 1))));
    CVOKString written;
    if (pointers.SaveToText(written)) {
      CVOKMapPtrToString again;
      CVOKString rewritten;
      if (!again.LoadFromText(written)) FuzzFail("its written text does not read back", "CVOKMapPtrToString");
      if (!again.SaveToText(rewritten) || rewritten.GetCString() != written.GetCString()) {
        FuzzFail("the value read back writes another text", "CVOKMapPtrToString");
      }
    }
  }
  return 0;
}
