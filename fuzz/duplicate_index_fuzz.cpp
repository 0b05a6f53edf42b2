// The duplicate index over any stored bytes: the map, read from the file in
// two steps (the file grows between them, possibly inside a record), gives
// for every size the paths a sequential read gives, in the same order; the
// records it read, written again, are the bytes up to the first record cut
// short.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/paths.h"
#include "system/shares/duplicate_index.h"
#include "testsupport/process_machine.h"

namespace {

const std::string& Folder() { return platform_test::ProcessDriveC(); }

void Write(const std::string& path, const uint8_t* data, size_t size, bool append) {
  std::ofstream(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc))
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t split = (data[0] * size) / 256;  // where the file first ends
  data += 1;
  size -= 1;
  const size_t first = split < size ? split : size;
  const std::string linux = Folder() + "/fuzz.dat";
  const CString path(u"C:\\fuzz.dat");

  CVOKDuplicateIndexMap map;
  DWORD error = 0;
  Write(linux, data, first, false);
  if (!map.Refresh(path, error)) std::abort();
  Write(linux, data + first, size - first, true);
  if (!map.Refresh(path, error)) std::abort();

  std::vector<VOKDuplicateIndexRecord> records;
  const size_t used = VOKDuplicateIndexParse(data, size, records);
  if (map.GetCount() != records.size() || map.GetEnd() != used) std::abort();
  if ((map.HasDamagedEnd() != FALSE) != (used < size)) std::abort();

  std::vector<uint8_t> again;
  for (const auto& record : records) {
    VOKDuplicateIndexAppendRecord(again, record.size, record.path);
    std::vector<CString> scanned;
    VOKDuplicateIndexScan(data, size, record.size, scanned);
    std::vector<CString> mapped;
    if (const auto* found = map.Find(record.size)) {
      for (uint32_t index : *found) mapped.push_back(map.GetRecord(index).path);
    }
    if (mapped != scanned) std::abort();
  }
  if (again.size() != used ||
      (used > 0 && std::char_traits<char>::compare(reinterpret_cast<const char*>(again.data()),
                                                   reinterpret_cast<const char*>(data), used) != 0)) {
    std::abort();
  }
  return 0;
}
