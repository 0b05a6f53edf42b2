#include "service/classes.h"

#include <iterator>

#include "engine/classes.h"
#include "service/app.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kServiceClasses[] = {
    RUNTIME_CLASS(CVOKApp),
    RUNTIME_CLASS(CZIBVOKAppSettings),
    RUNTIME_CLASS(CVOKAppWindowInfo),
};

}  // namespace

const CRuntimeClass* const* ServiceClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kServiceClasses);
  return kServiceClasses;
}

void InitServiceLibrary() { InitEngineLibrary(); }
