#include "engine/classes.h"

#include "system/classes.h"

// The records are listed here, one line per class, as the parts of this
// library add them; until then the list is empty.
const CRuntimeClass* const* EngineClassRecords(size_t* count) {
  if (count != nullptr) *count = 0;
  return nullptr;
}

void InitEngineLibrary() { InitSystemLibrary(); }
