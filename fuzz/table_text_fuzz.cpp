// The persisted table form of records with named values: every text an array
// of records reads leaves a value whose written text reads back as the same
// value; and an array whose records are filled again by a read (their class
// says Clear leaves them as new) reads every text as a new array does.
#include <cstring>

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "fuzz_text.h"

namespace {

// The text read into a new array of usage days and into one that held
// other days: the same answer, the same days.
void ReadIntoKeptRecords(const uint8_t* data, size_t size) {
  const CVOKString text(CString(FuzzUtf16(data, size)));
  CZIBVOKUsageDataDays fresh;
  const BOOL freshAnswer = fresh.LoadFromText(text);
  CZIBVOKUsageDataDays kept;
  for (int day = 1; day <= 3; ++day) {
    auto* record = static_cast<CZIBVOKUsageDataDay*>(kept.AddNew());
    record->m_date.SetDateTime(2020, 1, day, 1, 2, 3);
    record->m_date.SetStatus(day == 3 ? 1 : 0);
  }
  const BOOL keptAnswer = kept.LoadFromText(text);
  if (keptAnswer != freshAnswer || kept.GetCount() != fresh.GetCount()) {
    FuzzFail("a read into kept records differs from a read into new ones", "CZIBVOKUsageDataDays");
  }
  for (INT i = 0; i < fresh.GetCount(); ++i) {
    const CVOKTime& a = fresh.GetAt(i)->m_date;
    const CVOKTime& b = kept.GetAt(i)->m_date;
    const DATE dayA = a.GetDate();
    const DATE dayB = b.GetDate();
    if (a.GetStatus() != b.GetStatus() || std::memcmp(&dayA, &dayB, sizeof dayA) != 0) {
      FuzzFail("a kept record read differs from a new one", "CZIBVOKUsageDataDay");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(CVOKEventLogItems),
      RUNTIME_CLASS(CZIBVOKUsageDataDays),
      RUNTIME_CLASS(CVOKEventLogItem),
      RUNTIME_CLASS(CZIBVOKUsageDataDay),
  };
  FuzzTextForms(kClasses, data, size);
  ReadIntoKeptRecords(data, size);
  return 0;
}
