// Any bytes as compressed RTF, as they are and with the header's compressed
// size, kind and CRC made right so that the stream itself is read: what
// decompresses has the size its header says and survives compression again;
// any bytes as RTF compress (and store uncompressed) into a form that
// decompresses to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_text.h"
#include "platform/mapi/mime/compressed_rtf.h"

namespace {

void PutLe32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void CheckDecompress(const std::string& bytes) {
  std::string rtf;
  if (platform::DecompressRtf(bytes, rtf) == platform::CompressedRtfError::kNone) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    const uint32_t rawSize = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    if (rtf.size() != rawSize) FuzzFail("the text differs from its raw size", "DecompressRtf");
    std::string again;
    if (platform::DecompressRtf(platform::CompressRtf(rtf), again) != platform::CompressedRtfError::kNone ||
        again != rtf) {
      FuzzFail("a decompressed text does not survive compression", "CompressRtf");
    }
  } else if (!rtf.empty()) {
    FuzzFail("a refused input leaves text", "DecompressRtf");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckDecompress(bytes);
  if (size >= platform::kCompressedRtfHeaderSize) {
    std::string fixed = bytes;
    PutLe32(fixed, 0, static_cast<uint32_t>(size - 4));
    PutLe32(fixed, 8, platform::kCompressedRtfLzfu);
    PutLe32(fixed, 12, platform::CompressedRtfCrc(std::string_view(fixed).substr(platform::kCompressedRtfHeaderSize)));
    CheckDecompress(fixed);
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
