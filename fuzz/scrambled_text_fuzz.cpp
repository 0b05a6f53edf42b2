// The scrambled-text reader over any bytes: a text it reads scrambles again
// and reads back equal; the bytes taken as UTF-16 text make the same round
// trip when they have a UTF-8 form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/binary/binary.h"
#include "core/strings/string.h"
#include "config/files/text_scramble.h"

namespace {

void RoundTrip(const CVOKString& text) {
  CVOKBinary scrambled;
  if (!ScrambleText(text, scrambled)) return;  // no UTF-8 form
  if (!IsScrambledSignature(scrambled)) std::abort();
  CVOKString back;
  if (!DescrambleText(scrambled, back) || back.GetCString().str() != text.GetCString().str()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVOKBinary bytes;
  bytes.SetData(data, static_cast<INT_PTR>(size));
  CVOKString text;
  if (DescrambleText(bytes, text)) {
    // The UTF-8 form keeps zero characters; the UTF-16 form ends at the first.
    RoundTrip(text);
  } else if (!text.IsEmpty()) {
    std::abort();  // a failed read leaves no text
  }
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2) wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  RoundTrip(CVOKString(CString(wide)));
  return 0;
}
