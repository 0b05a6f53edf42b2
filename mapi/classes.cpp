#include "mapi/classes.h"

#include <iterator>

#include "directory/classes.h"
#include "mapi/runtime/mapi_library.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kMapiClasses[] = {
    RUNTIME_CLASS(CVOKFileDllStubMAPI),
    RUNTIME_CLASS(CZAVOKMapiInit),
};

}  // namespace

const CRuntimeClass* const* MapiClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kMapiClasses);
  return kMapiClasses;
}

void InitMapiLibrary() { InitDirectoryLibrary(); }
