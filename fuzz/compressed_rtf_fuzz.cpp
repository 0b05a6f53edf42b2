// Any bytes as compressed RTF: what decompresses has the size its header
// says and survives compression again; any bytes as RTF compress (and store
// uncompressed) into a form that decompresses to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "platform/mapi/compressed_rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string rtf;
  if (platform::DecompressRtf(bytes, rtf) == platform::CompressedRtfError::kNone) {
    const uint32_t rawSize = static_cast<uint32_t>(data[4]) | static_cast<uint32_t>(data[5]) << 8 |
                             static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24;
    if (rtf.size() != rawSize) FuzzFail("the text differs from its raw size", "DecompressRtf");
    std::string again;
    if (platform::DecompressRtf(platform::CompressRtf(rtf), again) != platform::CompressedRtfError::kNone ||
        again != rtf) {
      FuzzFail("a decompressed text does not survive compression", "CompressRtf");
    }
  } else if (!rtf.empty()) {
    FuzzFail("a refused input leaves text", "DecompressRtf");
  }
  std::string back;
  const std::string compressed = platform::CompressRtf(bytes);
  if (platform::DecompressRtf(compressed, back) != platform::CompressedRtfError::kNone || back != bytes) {
    FuzzFail("compressed bytes do not come back", "CompressRtf");
  }
  if (compressed.size() > platform::kCompressedRtfHeaderSize + bytes.size() + bytes.size() / 8 + 3) {
    FuzzFail("compression grows the bytes by more than its control bytes", "CompressRtf");
  }
  if (platform::DecompressRtf(platform::StoreRtfUncompressed(bytes), back) != platform::CompressedRtfError::kNone ||
      back != bytes) {
    FuzzFail("stored bytes do not come back", "StoreRtfUncompressed");
  }
  return 0;
}
