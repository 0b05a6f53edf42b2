// The decoding pass of header text and the words conditions' check of a raw
// header block over any bytes. The pass never fails, gives UTF-8, and reads
// ASCII text without an encoded-word mark as it stands (less its line ends),
// undamaged. The check (each byte one character, as header bytes read)
// answers the same twice and never calls a field without an encoded-word
// mark, a replacement character or a NUL damaged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mapiactions/conditions/header_decoding.h"
#include "platform/mapi/mime/encoded_words.h"
#include "platform/win32/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const platform::DecodedHeaderText decoded = platform::DecodeHeaderText(raw);
  std::string again;
  platform::EncodeUtf8(platform::DecodeUtf8(decoded.text), again, true);
  if (again != decoded.text) std::abort();  // no UTF-8
  bool ascii = raw.find('\0') == std::string::npos;
  std::string plain;
  for (const char c : raw) {
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (c != '\r' && c != '\n') plain += c;
  }
  if (plain.find("=?") != std::string::npos) ascii = false;
  if (ascii && (decoded.damaged || decoded.text != plain)) std::abort();

  std::u16string headers;
  headers.reserve(size);
  for (size_t i = 0; i < size; ++i) headers.push_back(data[i] == 0xFF ? u'\xFFFD' : static_cast<char16_t>(data[i]));
  for (const char16_t* field : {u"Subject", u"To", u"From"}) {
    const bool damaged = VOKMailHeaderFieldIsDamaged(headers, field);
    if (damaged != VOKMailHeaderFieldIsDamaged(headers, field)) std::abort();
    if (damaged && headers.find(u"=?") == std::u16string::npos && headers.find(u'\xFFFD') == std::u16string::npos &&
        headers.find(u'\0') == std::u16string::npos) {
      std::abort();
    }
  }
  return 0;
}
