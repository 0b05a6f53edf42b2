#include "product/classes.h"

#include <iterator>

#include "mapiactions/classes.h"
#include "product/processing/processing_records.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kProductClasses[] = {
    RUNTIME_CLASS(CZIBQJRuleMessageAssociatedAttachmentExtension),
    RUNTIME_CLASS(CZIBQJRuleMessageAssociatedAttachmentExtensions),
    RUNTIME_CLASS(CZIBQJRuleMessageAssociatedProcessing),
    RUNTIME_CLASS(CZIBQJRulesMessageAssociatedProcessing),
    RUNTIME_CLASS(CZIBQJPolicyAssociatedProcessing),
};

}  // namespace

const CRuntimeClass* const* ProductClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kProductClasses);
  return kProductClasses;
}

void InitProductLibrary() { InitMapiActionsLibrary(); }
