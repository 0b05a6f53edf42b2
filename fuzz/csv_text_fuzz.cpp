// The CSV reader over any text (the bytes as UTF-8): records it reads, written
// again, read back equal; and records made from the text's lines make the
// same round trip. Report cells: a cell marked literal never starts like a
// formula, and gives back the value it was made from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/files/csv_text.h"

namespace {

// The texts of the records' fields.
std::vector<std::vector<CString>> Texts(const std::vector<VOKCSVRecord>& records) {
  std::vector<std::vector<CString>> texts;
  for (const VOKCSVRecord& record : records) {
    texts.emplace_back();
    for (const CVOKStringLiteral& field : record) texts.back().push_back(field.GetCString());
  }
  return texts;
}

void RoundTrip(const std::vector<std::vector<CString>>& records) {
  CString text;
  for (const std::vector<CString>& record : records) text += CSVWriteRecord(record, CString(u"\r\n"));
  std::vector<VOKCSVRecord> back;
  if (!CSVReadRecords(text, back) || Texts(back) != records) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString text = CString::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<VOKCSVRecord> records;
  if (CSVReadRecords(text, records)) RoundTrip(Texts(records));
  // Any fields at all: split the text at "|" into fields of one record.
  std::vector<CString> fields(1);
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'|') {
      fields.emplace_back();
    } else {
      fields.back() += text[i];
    }
  }
  RoundTrip({fields});
  for (const CString& field : fields) {
    const CString cell = CSVReportCell(field);
    if (CSVReportCellValue(cell) != field) std::abort();
    if (!cell.IsEmpty() && (cell[0] == u'=' || cell[0] == u'+' || cell[0] == u'-' || cell[0] == u'@')) std::abort();
  }
  return 0;
}
