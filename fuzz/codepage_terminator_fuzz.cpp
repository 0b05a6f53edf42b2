// Code-page conversions of texts ended by their zero, and the UTF-8 reader.
//
// The first byte picks a code page, the rest is the text. Wide results never
// run past what the conversion wrote and hold no zero; UTF-7 texts that
// convert both ways read back equal; bytes that the strict UTF-8 reader
// accepts write back as the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/strings/ascii.h"
#include "core/strings/string.h"
#include "core/strings/utf8.h"

namespace {

constexpr UINT kPages[] = {65000, 65001, 1252, 28591, 437, 932};

void CheckUtf8(const std::string& bytes) {
  std::u16string wide(bytes.size() + 1, u'\0');
  const BYTE* from = reinterpret_cast<const BYTE*>(bytes.data());
  char16_t* to = wide.data();
  if (ConvertUTF8toUTF16(from, from + bytes.size(), to, wide.data() + wide.size(), FALSE) != conversionOK) return;
  wide.resize(static_cast<size_t>(to - wide.data()));
  std::string back(wide.size() * 3 + 1, '\0');
  const char16_t* source = wide.data();
  BYTE* target = reinterpret_cast<BYTE*>(back.data());
  if (ConvertUTF16toUTF8(source, wide.data() + wide.size(), target, reinterpret_cast<BYTE*>(back.data()) + back.size(),
                         FALSE) != conversionOK) {
    std::abort();
  }
  back.resize(static_cast<size_t>(reinterpret_cast<char*>(target) - back.data()));
  if (back != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const UINT page = kPages[data[0] % (sizeof kPages / sizeof kPages[0])];
  // The text up to its first zero, as the readers pass 8-bit texts.
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text = text.substr(0, text.find('\0'));

  CVOKString wide;
  if (wide.SetFromMultiByte(text.c_str(), page)) {
    if (wide.GetCString().GetString()[wide.GetCString().GetLength()] != 0) std::abort();
    for (int i = 0; i < wide.GetCString().GetLength(); ++i) {
      if (wide.GetCString()[i] == 0) std::abort();
    }
    if (page == 65000) {
      CVOKStringASCII encoded;
      if (encoded.SetFromUnicode(wide.GetString(), page)) {
        if (encoded.GetText().find('\0') != std::string::npos) std::abort();
        CVOKString again;
        if (!again.SetFromMultiByte(encoded.GetString(), page)) std::abort();
        if (!(again.GetCString() == wide.GetCString())) std::abort();
      }
    }
  }
  CheckUtf8(text);
  return 0;
}
