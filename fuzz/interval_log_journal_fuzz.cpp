// Reading an interval log's journal, over any bytes: what reads is a prefix
// of the bytes that writes back byte for byte from the records read, a
// prefix reads to the same records, and the records apply to a list without
// harm.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/assignment_interval_log_journal_internal.h"
#include "infoblock/associated/associated.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VOKIntervalLogJournalContents contents;
  if (!VOKReadIntervalLogJournal(data, size, contents)) {
    if (!contents.records.empty() || contents.validLength != 0) std::abort();
    return 0;
  }
  if (contents.validLength < kVOKIntervalLogJournalHeaderSize || contents.validLength > size) std::abort();
  std::string written = VOKIntervalLogJournalHeader(contents.logStamp);
  for (const VOKIntervalLogJournalRecord& record : contents.records) {
    written += VOKIntervalLogJournalRecordBytes(record);
  }
  if (written.size() != contents.validLength ||
      written.compare(0, written.size(), reinterpret_cast<const char*>(data), contents.validLength) != 0) {
    std::abort();
  }
  VOKIntervalLogJournalContents again;
  if (!VOKReadIntervalLogJournal(written.data(), written.size(), again) ||
      again.records.size() != contents.records.size() || again.validLength != written.size()) {
    std::abort();
  }

  // A list of three entries with processing records takes what fits.
  CVOKInfoBlocksAssociated list;
  list.SetClasses(nullptr, RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  for (DWORD i = 0; i < 3; ++i) {
    auto* entry = static_cast<CVOKInfoBlockAssociatedConfigID*>(list.AddNewAssociated());
    if (entry == nullptr) std::abort();
    entry->m_configId.SetValue(i + 1);
    entry->SetProcessing(new CVOKInfoBlockAssociatedProcessing);
  }
  if (VOKApplyIntervalLogJournal(list, contents.records) > contents.records.size()) std::abort();
  if (list.GetCount() != 3) std::abort();
  return 0;
}
