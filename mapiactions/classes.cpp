#include "mapiactions/classes.h"

#include <iterator>

#include "mapi/classes.h"
#include "mapiactions/services/service_file_actions.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kMapiActionsClasses[] = {
    RUNTIME_CLASS(CZAVOKMapiFileSvcInfFind),
    RUNTIME_CLASS(CZAVOKMapiFileSvcInfUpdate),
};

}  // namespace

const CRuntimeClass* const* MapiActionsClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kMapiActionsClasses);
  return kMapiActionsClasses;
}

void InitMapiActionsLibrary() { InitMapiLibrary(); }
