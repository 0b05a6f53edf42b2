// Any bytes as a walk-cache row's columns: a row that reads is written again
// byte for byte, and every column it gives is one the cache keeps.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_text.h"
#include "platform/mapi/objects/walk_columns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<platform::MimeProperty> columns;
  if (!platform::DecodeWalkColumns(bytes, &columns)) return 0;
  for (const platform::MimeProperty& column : columns) {
    if (!platform::IsWalkColumn(column.tag)) FuzzFail("a column the cache does not keep", "DecodeWalkColumns");
  }
  if (platform::EncodeWalkColumns(columns) != bytes) {
    FuzzFail("a row read differs from the one its columns make", "DecodeWalkColumns");
  }
  return 0;
}
