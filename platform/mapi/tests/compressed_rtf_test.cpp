// Compressed RTF: known streams read, the uncompressed "MELA" form, round trips
// of the compressor, and damaged input refused.
#include "platform/mapi/mime/compressed_rtf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform {
namespace compressed_rtf_tests {

// Takes unsigned values so that a list may hold bytes from 0x80 up, which would be a narrowing
// error in a list of char. Zero bytes stay in the text, as each value is pushed singly and no C
// string is read.
std::string Bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (const unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Overwrites four bytes in place, lowest first, and does not grow the string, so at + 3 must lie
// inside it. With value 11 the bytes become 0b 00 00 00.
void PutLe32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// Rewrites the header's compressed size and CRC after the bytes changed, so
// that only the change under test is wrong.
void FixHeader(std::string& compressed) {
  // The size field does not count its own four bytes: the first known stream below is 49 bytes
  // long and starts with 0x2d, which is 45.
  PutLe32(compressed, 0, static_cast<uint32_t>(compressed.size() - 4));
  // The checksum covers what follows the header, so the two size fields can be altered without
  // making it wrong.
  PutLe32(compressed, 12, CompressedRtfCrc(std::string_view(compressed).substr(kCompressedRtfHeaderSize)));
}

// Streams written by another writer: literals, references into the ring's
// prefix, and a reference that overlaps the bytes it writes.
TEST(CompressedRtf, ReadsKnownStreams) {
  const std::string prefixMatches =
      Bytes({0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7, 0x03,
             0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65,
             0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0});
  std::string rtf;
  ASSERT_EQ(DecompressRtf(prefixMatches, rtf), CompressedRtfError::kNone);
  EXPECT_EQ(rtf, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");

  // Control byte 0x41 marks items 0 and 6 as references. The second, 0d 6e, means ring offset
  // 0x0d6 = 214 and length 14 + 2 = 16. Output starts at 207, so 214 is the "W" while writing
  // stands at 218: the copy must go byte by byte, as it reads bytes it has just written. The
  // closing 0e b0 points at 235 = 207 + 28, the write position itself, which ends the stream.
  const std::string overlap =
      Bytes({0x1a, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xe2, 0xd4, 0x4b,
             0x51, 0x41, 0x00, 0x04, 0x20, 0x57, 0x58, 0x59, 0x5a, 0x0d, 0x6e, 0x7d, 0x01, 0x0e, 0xb0});
  ASSERT_EQ(DecompressRtf(overlap, rtf), CompressedRtfError::kNone);
  EXPECT_EQ(rtf, "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}");
}

TEST(CompressedRtf, UncompressedForm) {
  const std::string stored = StoreRtfUncompressed("{\\rtf1 x}");
  EXPECT_EQ(stored.substr(8, 4), "MELA");
  std::string rtf;
  ASSERT_EQ(DecompressRtf(stored, rtf), CompressedRtfError::kNone);
  EXPECT_EQ(rtf, "{\\rtf1 x}");
}

// The seed fixes the bytes, so a failing round trip fails again with the same input on the next
// run.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// The same count gives the same text on each call. The damaged-input test relies on this when it
// calls again to learn the raw size.
std::string RepetitiveRtf(size_t paragraphs) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain\\f0\\fs20 ";
  for (size_t i = 0; i < paragraphs; ++i) rtf += "Paragraph " + std::to_string(i) + " of the message body.\\par\r\n";
  return rtf + "}";
}

TEST(CompressedRtf, RoundTripsAndCompresses) {
  // A text whose repeats lie further back than the ring reaches.
  std::string farRepeat = RandomBytes(5000, 7);
  // The copy lies 5000 bytes behind its source, and the ring holds 4096. A reference to it would
  // read bytes already overwritten.
  farRepeat += farRepeat.substr(0, 200);
  // In the last case 4096 - 207 = 3889 bytes of "x" fill the ring from the end of its prefix to
  // its last byte, so the words after them start at position 0 again.
  const std::string cases[] = {
      "",
      "{",
      "{\\rtf1",
      "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}",  // the ring's own prefix
      std::string(100000, 'a'),
      RepetitiveRtf(2000),
      RandomBytes(20000, 1),
      farRepeat,
      std::string(4096 - 207, 'x') + "tail across the ring's end" + std::string(5000, 'y'),
  };
  for (const std::string& original : cases) {
    const std::string compressed = CompressRtf(original);
    EXPECT_EQ(compressed.substr(8, 4), "LZFu");
    std::string rtf;
    ASSERT_EQ(DecompressRtf(compressed, rtf), CompressedRtfError::kNone) << original.size();
    EXPECT_EQ(rtf, original) << original.size();
  }
  // Real compression: matches through the prefix and through the text.
  EXPECT_LT(CompressRtf(RepetitiveRtf(2000)).size(), RepetitiveRtf(2000).size() / 4);
  // A reference takes two bytes and covers at most 17. Eight of them with their control byte cover
  // 136 bytes in 17, exactly one eighth, and the 100 leaves room for the header and the end.
  EXPECT_LT(CompressRtf(std::string(100000, 'a')).size(), 100000u / 8 + 100);
  EXPECT_LT(CompressRtf("{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}").size(), kCompressedRtfHeaderSize + 12);
}

TEST(CompressedRtf, RejectsDamagedInput) {
  const std::string good = CompressRtf(RepetitiveRtf(50));
  std::string rtf;
  struct Case {
    const char* name;
    std::string bytes;
    CompressedRtfError error;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", "", CompressedRtfError::kTruncated});
  cases.push_back({"short header", good.substr(0, 15), CompressedRtfError::kTruncated});
  std::string magic = good;
  magic[8] = 'X';
  cases.push_back({"bad magic", magic, CompressedRtfError::kBadMagic});
  std::string crc = good;
  // Byte 40 lies behind the header, so both sizes and the magic still hold and the checksum is
  // what fails.
  crc[40] = static_cast<char>(crc[40] ^ 0x10);
  cases.push_back({"changed byte", crc, CompressedRtfError::kBadCrc});
  cases.push_back(
      {"compressed size beyond the bytes", good.substr(0, good.size() - 1), CompressedRtfError::kTruncated});
  cases.push_back({"bytes beyond the compressed size", good + "z", CompressedRtfError::kBadSize});
  std::string tiny = good;
  // The field counts the 12 header bytes that follow it, so 12 is the smallest value that can be
  // right.
  PutLe32(tiny, 0, 11);
  cases.push_back({"compressed size below the header", tiny, CompressedRtfError::kBadSize});
  std::string rawMore = good;
  PutLe32(rawMore, 4, static_cast<uint32_t>(RepetitiveRtf(50).size() + 1));
  cases.push_back({"raw size above the text", rawMore, CompressedRtfError::kBadSize});
  std::string rawLess = good;
  PutLe32(rawLess, 4, static_cast<uint32_t>(RepetitiveRtf(50).size() - 1));
  cases.push_back({"raw size below the text", rawLess, CompressedRtfError::kBadSize});
  std::string rawHuge = good;
  PutLe32(rawHuge, 4, 0xFFFFFFFFu);
  cases.push_back({"raw size of 4 GB", rawHuge, CompressedRtfError::kBadSize});
  // The cut takes the end reference with it. With size and checksum made to agree again, the
  // reader gets as far as the stream and runs out of bytes there.
  std::string cut = good.substr(0, good.size() - 6);
  FixHeader(cut);
  cases.push_back({"stream cut, header fixed", cut, CompressedRtfError::kTruncated});
  // A control byte announcing a reference, then one byte of it.
  std::string halfReference = Bytes({0, 0, 0, 0, 1, 0, 0, 0, 'L', 'Z', 'F', 'u', 0, 0, 0, 0, 0x01, 0x00});
  FixHeader(halfReference);
  cases.push_back({"half a reference", halfReference, CompressedRtfError::kTruncated});
  std::string mela = StoreRtfUncompressed("{\\rtf1}");
  PutLe32(mela, 4, 3);
  cases.push_back({"uncompressed with a lying raw size", mela, CompressedRtfError::kBadSize});
  for (const Case& c : cases) {
    // Filled before each call, so that the check for an empty result proves that a refused input
    // clears the output.
    rtf = "left over";
    EXPECT_EQ(DecompressRtf(c.bytes, rtf), c.error) << c.name;
    EXPECT_TRUE(rtf.empty()) << c.name;
  }
  EXPECT_STRNE(CompressedRtfErrorText(CompressedRtfError::kBadCrc), CompressedRtfErrorText(CompressedRtfError::kNone));
}

}  // namespace compressed_rtf_tests
}  // namespace platform
