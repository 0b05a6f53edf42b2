// Compressed RTF: the form a message keeps its RTF body in. A 16-byte header
// (little-endian: the size of what follows the first field, the RTF's size,
// the kind "LZFu" or "MELA", and for "LZFu" the CRC-32 of the compressed
// bytes), then the bytes. "LZFu" bytes are an LZ77 stream over a 4096-byte
// ring that starts with a fixed 207-byte RTF prefix: each control byte's bits,
// lowest first, tell a literal byte (0) from a two-byte reference (1: 12 bits
// of ring offset and 4 bits of length less 2, big-endian); a reference to the
// ring's write position ends the stream. "MELA" bytes are the RTF itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr uint32_t kCompressedRtfLzfu = 0x75465A4Cu;  // "LZFu"
constexpr uint32_t kCompressedRtfMela = 0x414C454Du;  // "MELA"
constexpr size_t kCompressedRtfHeaderSize = 16;
// The largest RTF the header's 32-bit sizes can describe.
constexpr size_t kCompressedRtfMaxSize = 0xFFFFFFFFu / 2;

enum class CompressedRtfError {
  kNone,
  kTruncated,  // the header, or the bytes the header or the stream promise, are cut short
  kBadMagic,   // neither "LZFu" nor "MELA"
  kBadCrc,     // the compressed bytes do not match their CRC
  kBadSize,    // a size in the header disagrees with the bytes
};

// A short English text for the error, for logs and test output.
const char* CompressedRtfErrorText(CompressedRtfError error);

// Decompresses `compressed` into `rtf` (emptied first; left empty on an
// error). Answers kNone when every check passed.
CompressedRtfError DecompressRtf(std::string_view compressed, std::string& rtf);

// The "LZFu" form of `rtf`, matching through the ring's prefix and the text
// before. Both forms are empty for an RTF above kCompressedRtfMaxSize.
std::string CompressRtf(std::string_view rtf);
// The "MELA" form: the header and the RTF as it is.
std::string StoreRtfUncompressed(std::string_view rtf);

// The CRC-32 of compressed RTF: the common polynomial, started at 0 and not
// inverted at the end.
uint32_t CompressedRtfCrc(std::string_view bytes, uint32_t crc = 0);

}  // namespace platform
