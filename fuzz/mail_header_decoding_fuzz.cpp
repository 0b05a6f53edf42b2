// The words conditions' check of a raw header block over any bytes (each
// byte one character, as header bytes read): it never fails on any input,
// answers the same twice, and never calls a field without an encoded-word
// mark or a replacement character damaged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mapiactions/conditions/header_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string headers;
  headers.reserve(size);
  for (size_t i = 0; i < size; ++i) headers.push_back(data[i] == 0xFF ? u'\xFFFD' : static_cast<char16_t>(data[i]));
  for (const char16_t* field : {u"Subject", u"To", u"From"}) {
    const bool damaged = VOKMailHeaderFieldIsDamaged(headers, field);
    if (damaged != VOKMailHeaderFieldIsDamaged(headers, field)) std::abort();
    if (damaged && headers.find(u"=?") == std::u16string::npos && headers.find(u'\xFFFD') == std::u16string::npos) {
      std::abort();
    }
  }
  return 0;
}
