// The stored usage data: a day entry and a list of days in their persisted
// table form, and the configuration document of a block of days and of a
// mailbox side with its store records; the same for the single share's
// usage data (its days, a store record and the whole block). Whatever the text, a value read
// writes a text that reads back to the same text; the summary values and
// the merge of the store records then answer without fault.
#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "fuzz_text.h"
#include "infoblock/classes.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "product/classes.h"
#include "product/reports/usage_data.h"
#include "product/singleshare/single_share_usage.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"

namespace {

void Ask(CVOKObject* object) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return;
  CVOKPtrAutoDeleteObject holder;
  for (const char16_t* name : {u"SummaryTotalAttachmentsMoved", u"SummaryTotalAttachmentsMovedAndDeleted",
                               u"SummaryTotalAttachmentsMovedAndDeletedSize", u"UsageDataDaysAll",
                               u"SummaryTotalUnique", u"SummaryTotalConsolidatedPercent", u"SummaryStartDate"}) {
    block->GetComputedValue(CString(name), holder);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = [] {
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,      &SystemClassRecords,
        &EngineClassRecords,    &ServiceClassRecords,     &DirectoryClassRecords,
        &MapiClassRecords,      &MapiActionsClassRecords, &ProductClassRecords};
    RegisterAllClasses(kLibraries);
    InitProductLibrary();
    return true;
  }();
  (void)initialised;
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(CZIBQJUsageDataDay),
      RUNTIME_CLASS(CZIBQJUsageDataDays),
      RUNTIME_CLASS(CZIBQJUsageDataSchedulerPST),
      RUNTIME_CLASS(CZIBQJUsageDataSchedulerMailbox),
      RUNTIME_CLASS(CZIBQJSingleShareUsageDataDay),
      RUNTIME_CLASS(CZIBQJSingleShareUsageDataDays),
      RUNTIME_CLASS(CZIBQJSingleShareUsageDataMailboxStore),
      RUNTIME_CLASS(CZIBQJSingleShareUsageData),
  };
  if (size < 1) return 0;
  const CRuntimeClass* runtimeClass = kClasses[data[0] % std::size(kClasses)];
  std::unique_ptr<CVOKObject> value =
      FuzzCheckTextRoundTrip(runtimeClass, CVOKString(CString(FuzzUtf16(data + 1, size - 1))));
  Ask(value.get());
  return 0;
}
