// Compressed RTF, the form a message keeps its RTF body in: a 16-byte
// little-endian header (sizes, the kind "LZFu" or "MELA", and for "LZFu" the
// CRC-32 of the compressed bytes), then the bytes, "LZFu" being an LZ77 stream
// over a 4096-byte ring that starts with the fixed 207-byte RTF prefix. Reading
// refuses a header whose sizes disagree with the bytes and "LZFu" bytes that do
// not match their CRC, so a damaged body fails instead of reading as garbage.
#include "platform/mapi/mime/compressed_rtf.h"

#include <algorithm>
#include <array>
#include <vector>

#include <zlib.h>

namespace platform {

namespace {

constexpr size_t kLzfuRingSize = 4096;
constexpr size_t kLzfuMaxMatch = 17;
constexpr size_t kLzfuMinMatch = 3;  // shorter matches save too little to look for
constexpr int kLzfuMaxChain = 128;

constexpr std::string_view kLzfuPrefix =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kLzfuPrefix.size() == 207);

uint32_t ReadLe32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

void WriteLe32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

std::string CompressedRtfHeader(size_t dataSize, size_t rawSize, uint32_t magic, uint32_t crc) {
  std::string header(kCompressedRtfHeaderSize, '\0');
  WriteLe32(header, 0, static_cast<uint32_t>(dataSize + 12));
  WriteLe32(header, 4, static_cast<uint32_t>(rawSize));
  WriteLe32(header, 8, magic);
  WriteLe32(header, 12, crc);
  return header;
}

CompressedRtfError DecompressLzfu(std::string_view data, uint32_t rawSize, std::string& out) {
  std::array<char, kLzfuRingSize> ring{};
  std::copy(kLzfuPrefix.begin(), kLzfuPrefix.end(), ring.begin());
  size_t write = kLzfuPrefix.size();
  // Two input bytes yield at most 17 bytes: a lying raw size cannot make the
  // buffer larger than the stream can fill.
  const size_t limit = std::min<size_t>(rawSize, (data.size() / 2 + 1) * kLzfuMaxMatch);
  out.resize(limit);
  char* const target = out.data();
  size_t written = 0;
  const auto finish = [&](CompressedRtfError error) {
    out.resize(written);
    return error;
  };
  const unsigned char* const input = reinterpret_cast<const unsigned char*>(data.data());
  const size_t inputSize = data.size();
  size_t in = 0;
  while (in < inputSize) {
    const unsigned control = input[in++];
    for (int bit = 0; bit < 8; ++bit) {
      if (in >= inputSize) {
        // The stream stops without its end mark: whole only when every byte
        // the header promised came out.
        return finish(written == rawSize ? CompressedRtfError::kNone : CompressedRtfError::kTruncated);
      }
      if ((control & (1u << bit)) == 0) {
        if (written >= limit) return finish(CompressedRtfError::kBadSize);
        const char c = static_cast<char>(input[in++]);
        target[written++] = c;
        ring[write] = c;
        write = (write + 1) & (kLzfuRingSize - 1);
        continue;
      }
      if (in + 2 > inputSize) return finish(CompressedRtfError::kTruncated);
      const unsigned reference = static_cast<unsigned>(input[in]) << 8 | input[in + 1];
      in += 2;
      size_t offset = reference >> 4;
      const size_t length = (reference & 0xFu) + 2;
      if (offset == write) {
        return finish(written == rawSize ? CompressedRtfError::kNone : CompressedRtfError::kBadSize);
      }
      if (written + length > limit) return finish(CompressedRtfError::kBadSize);
      for (size_t i = 0; i < length; ++i) {
        const char c = ring[offset];
        offset = (offset + 1) & (kLzfuRingSize - 1);
        target[written++] = c;
        ring[write] = c;
        write = (write + 1) & (kLzfuRingSize - 1);
      }
    }
  }
  return finish(written == rawSize ? CompressedRtfError::kNone : CompressedRtfError::kTruncated);
}

// The LZ77 matcher over the prefix and the text: positions count in the
// prefix followed by the text, whose ring offset is the position modulo the
// ring's size.
class LzfuMatcher {
 public:
  explicit LzfuMatcher(std::string_view rtf) : m_stream(kLzfuPrefix) {
    m_stream.append(rtf);
    m_head.fill(-1);
    m_previous.fill(-1);
    for (size_t p = 0; p + kLzfuMinMatch <= kLzfuPrefix.size(); ++p) Insert(p);
  }

  const std::string& Stream() const { return m_stream; }

  // Adds the position to the chains (when three bytes start there).
  void Insert(size_t position) {
    if (position + kLzfuMinMatch > m_stream.size()) return;
    const size_t hash = Hash(position);
    m_previous[position % kLzfuRingSize] = m_head[hash];
    m_head[hash] = static_cast<int64_t>(position);
  }

  // The longest earlier match for the bytes at `position` within the ring's
  // reach; its length is 0 when none has kLzfuMinMatch bytes.
  void Find(size_t position, size_t& matchPosition, size_t& matchLength) const {
    matchLength = 0;
    matchPosition = 0;
    if (position + kLzfuMinMatch > m_stream.size()) return;
    const size_t limit = std::min(kLzfuMaxMatch, m_stream.size() - position);
    int64_t candidate = m_head[Hash(position)];
    int64_t last = static_cast<int64_t>(position);
    for (int chain = 0; chain < kLzfuMaxChain && candidate >= 0; ++chain) {
      // Older than the ring reaches (4096 back is the write position itself,
      // which would read as the end mark), or a stale chain entry.
      if (candidate >= last || position - static_cast<size_t>(candidate) >= kLzfuRingSize) break;
      const size_t from = static_cast<size_t>(candidate);
      size_t length = 0;
      while (length < limit && m_stream[from + length] == m_stream[position + length]) ++length;
      if (length > matchLength) {
        matchLength = length;
        matchPosition = from;
        if (length == limit) break;
      }
      last = candidate;
      candidate = m_previous[from % kLzfuRingSize];
    }
    if (matchLength < kLzfuMinMatch) matchLength = 0;
  }

 private:
  size_t Hash(size_t p) const {
    const auto b = [this](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(m_stream[i])); };
    return ((b(p) << 10) ^ (b(p + 1) << 5) ^ b(p + 2)) & (kHashSize - 1);
  }

  static constexpr size_t kHashSize = 1u << 15;
  std::string m_stream;
  std::array<int64_t, kHashSize> m_head;
  std::array<int64_t, kLzfuRingSize> m_previous;
};

}  // namespace

const char* CompressedRtfErrorText(CompressedRtfError error) {
  switch (error) {
    case CompressedRtfError::kNone: return "no error";
    case CompressedRtfError::kTruncated: return "the compressed RTF is cut short";
    case CompressedRtfError::kBadMagic: return "the compressed RTF has an unknown kind (neither LZFu nor MELA)";
    case CompressedRtfError::kBadCrc: return "the compressed RTF does not match its CRC";
    case CompressedRtfError::kBadSize: return "a size in the compressed RTF header disagrees with its bytes";
  }
  return "unknown error";
}

uint32_t CompressedRtfCrc(std::string_view bytes, uint32_t crc) {
  // The CRC-32 of zlib without its inversion before and after: zlib's
  // crc32 inverts the value it is given and the one it answers.
  uLong value = ~static_cast<uLong>(crc) & 0xFFFFFFFFu;
  while (!bytes.empty()) {
    const uInt part = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
    value = crc32(value, reinterpret_cast<const Bytef*>(bytes.data()), part);
    bytes.remove_prefix(part);
  }
  return ~static_cast<uint32_t>(value);
}

CompressedRtfError DecompressRtf(std::string_view compressed, std::string& rtf) {
  rtf.clear();
  if (compressed.size() < kCompressedRtfHeaderSize) return CompressedRtfError::kTruncated;
  const uint32_t compressedSize = ReadLe32(compressed, 0);
  const uint32_t rawSize = ReadLe32(compressed, 4);
  const uint32_t magic = ReadLe32(compressed, 8);
  const uint32_t crc = ReadLe32(compressed, 12);
  if (magic != kCompressedRtfLzfu && magic != kCompressedRtfMela) return CompressedRtfError::kBadMagic;
  if (compressedSize < 12) return CompressedRtfError::kBadSize;
  const uint64_t total = uint64_t{compressedSize} + 4;
  if (total > compressed.size()) return CompressedRtfError::kTruncated;
  if (total < compressed.size()) return CompressedRtfError::kBadSize;
  const std::string_view data = compressed.substr(kCompressedRtfHeaderSize);
  if (magic == kCompressedRtfMela) {
    if (data.size() != rawSize) return CompressedRtfError::kBadSize;
    rtf.assign(data);
    return CompressedRtfError::kNone;
  }
  if (CompressedRtfCrc(data) != crc) return CompressedRtfError::kBadCrc;
  const CompressedRtfError error = DecompressLzfu(data, rawSize, rtf);
  if (error != CompressedRtfError::kNone) rtf.clear();
  return error;
}

std::string CompressRtf(std::string_view rtf) {
  if (rtf.size() > kCompressedRtfMaxSize) return std::string();
  LzfuMatcher matcher(rtf);
  const std::string& stream = matcher.Stream();
  std::string data;
  data.reserve(rtf.size() / 2 + 16);
  size_t position = kLzfuPrefix.size();
  size_t controlAt = 0;
  int bit = 8;  // a new control byte is due
  const auto nextItem = [&](bool reference) {
    if (bit == 8) {
      controlAt = data.size();
      data.push_back('\0');
      bit = 0;
    }
    if (reference) data[controlAt] = static_cast<char>(data[controlAt] | (1 << bit));
    ++bit;
  };
  const auto putReference = [&](size_t offset, size_t length) {
    nextItem(true);
    const unsigned value = static_cast<unsigned>((offset % kLzfuRingSize) << 4 | (length - 2));
    data.push_back(static_cast<char>(value >> 8));
    data.push_back(static_cast<char>(value & 0xFFu));
  };
  while (position < stream.size()) {
    size_t matchPosition;
    size_t matchLength;
    matcher.Find(position, matchPosition, matchLength);
    if (matchLength == 0) {
      nextItem(false);
      data.push_back(stream[position]);
      matcher.Insert(position);
      ++position;
      continue;
    }
    putReference(matchPosition, matchLength);
    for (size_t i = 0; i < matchLength; ++i) matcher.Insert(position + i);
    position += matchLength;
  }
  putReference(position, 2);  // the end mark: a reference to the write position
  return CompressedRtfHeader(data.size(), rtf.size(), kCompressedRtfLzfu, CompressedRtfCrc(data)) + data;
}

std::string StoreRtfUncompressed(std::string_view rtf) {
  if (rtf.size() > kCompressedRtfMaxSize) return std::string();
  return CompressedRtfHeader(rtf.size(), rtf.size(), kCompressedRtfMela, 0) + std::string(rtf);
}

}  // namespace platform
