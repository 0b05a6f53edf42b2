// The processing records of rules and policies in their persisted table
// form: every text a record or list of records reads leaves a value whose
// written text reads back as the same value.
#include "fuzz_text.h"
#include "product/processing/processing_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(CZIBQJRuleMessageAssociatedAttachmentExtension),
      RUNTIME_CLASS(CZIBQJRuleMessageAssociatedAttachmentExtensions),
      RUNTIME_CLASS(CZIBQJRuleMessageAssociatedProcessing),
      RUNTIME_CLASS(CZIBQJRulesMessageAssociatedProcessing),
      RUNTIME_CLASS(CZIBQJPolicyAssociatedProcessing),
      RUNTIME_CLASS(CZIBQJAssociatedIntervalLogProcessing),
  };
  FuzzTextForms(kClasses, data, size);
  return 0;
}
