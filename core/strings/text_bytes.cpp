// Text from stored bytes whose encoding the reader must find out: UTF-8 with EF
// BB BF, UTF-16 with FF FE, unmarked UTF-16 (a first character below U+0100, so
// the second byte is zero), unmarked UTF-8, and ISO 8859-1 for bytes that are
// none of these. Every byte sequence gives a text; nothing is refused.
#include "core/strings/text_bytes.h"

#include <string>

#include "core/strings/utf8.h"

namespace {

bool DecodeUtf8(const BYTE* bytes, size_t size, std::u16string& out) {
  out.resize(size);
  // ASCII, most of a configuration text, is copied as it stands; the
  // converter takes over at the first other byte.
  size_t ascii = 0;
  while (ascii < size && bytes[ascii] < 0x80) {
    out[ascii] = bytes[ascii];
    ++ascii;
  }
  const BYTE* source = bytes + ascii;
  char16_t* target = out.data() + ascii;
  if (ConvertUTF8toUTF16(source, bytes + size, target, out.data() + out.size(), FALSE) != conversionOK) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(target - out.data()));
  return true;
}

bool DecodeUtf16(const BYTE* bytes, size_t size, std::u16string& out) {
  if (size % 2 != 0) return false;
  out.resize(size / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(bytes[2 * i] | (static_cast<unsigned>(bytes[2 * i + 1]) << 8));
  }
  return true;
}

}  // namespace

BOOL VOKDecodeTextBytes(const BYTE* bytes, size_t size, CString& text, VOKTextEncoding* encoding) {
  text = CString();
  std::u16string out;
  VOKTextEncoding found = VOKTextEncoding::kLatin1;
  bool ok = true;
  if (bytes == nullptr || size == 0) {
    found = VOKTextEncoding::kUtf8;
  } else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    found = VOKTextEncoding::kUtf8Marked;
    ok = DecodeUtf8(bytes + 3, size - 3, out);
  } else if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    found = VOKTextEncoding::kUtf16Marked;
    ok = DecodeUtf16(bytes + 2, size - 2, out);
  } else if (size >= 2 && bytes[0] != 0 && bytes[1] == 0) {
    found = VOKTextEncoding::kUtf16;
    ok = DecodeUtf16(bytes, size, out);
  } else if (DecodeUtf8(bytes, size, out)) {
    found = VOKTextEncoding::kUtf8;
  } else {
    found = VOKTextEncoding::kLatin1;
    out.assign(bytes, bytes + size);
  }
  if (encoding != nullptr) *encoding = found;
  if (!ok) return FALSE;
  text = CString(std::move(out));
  return TRUE;
}
