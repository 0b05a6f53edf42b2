// Code-page and UTF-8 conversions: bytes valid in a page read as a text that
// is written back in the page and reads again as the same text; well-formed
// UTF-8 reads as a text whose UTF-8 is the same bytes, through the platform's
// converter and the core's own.
#include <string>
#include <vector>

#include "core/strings/utf8.h"
#include "fuzz_text.h"
#include "platform/nls/codepage.h"
#include "platform/win32/utf8.h"

namespace {

// Pages checked.
constexpr UINT kPages[] = {65000, 65001, 20127, 28591, 28592, 28595, 28605, 874, 1250, 1251, 1252,  1253,  1254,
                           1255,  1256,  1257,  1258,  932,   936,   949,   950, 437,  850,  10000, 20866, 21866};

// The fuzzer's own check of well-formed UTF-8, independent of the readers.
bool IsWellFormedUtf8(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    size_t extra;
    unsigned char low = 0x80, high = 0xBF;
    if (b < 0x80) {
      extra = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + extra >= bytes.size() && extra != 0) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char c = static_cast<unsigned char>(bytes[i + k]);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (c < lo || c > hi) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::u16string Decode(UINT page, DWORD flags, const std::string& bytes, bool& ok) {
  ok = false;
  if (bytes.empty()) return std::u16string();
  const int count = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(page, flags, bytes.data(), count, nullptr, 0);
  if (needed <= 0) return std::u16string();
  std::u16string wide(static_cast<size_t>(needed), u'\0');
  if (MultiByteToWideChar(page, flags, bytes.data(), count, wide.data(), needed) != needed) {
    FuzzFail("the text does not fit the length measured for it", "MultiByteToWideChar");
  }
  ok = true;
  return wide;
}

std::string Encode(UINT page, const std::u16string& wide, BOOL* usedDefault) {
  if (wide.empty()) return std::string();
  const int count = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(page, 0, wide.data(), count, nullptr, 0, nullptr, usedDefault);
  if (needed <= 0) FuzzFail("a text read from the page cannot be written", "WideCharToMultiByte");
  std::string bytes(static_cast<size_t>(needed), '\0');
  if (WideCharToMultiByte(page, 0, wide.data(), count, bytes.data(), needed, nullptr, usedDefault) != needed) {
    FuzzFail("the bytes do not fit the length measured for them", "WideCharToMultiByte");
  }
  return bytes;
}

void CheckPage(UINT page, const std::string& bytes) {
  bool ok;
  const std::u16string wide = Decode(page, MB_ERR_INVALID_CHARS, bytes, ok);
  if (page == CP_UTF8 && ok != (IsWellFormedUtf8(bytes) && !bytes.empty())) {
    FuzzFail("the UTF-8 reader disagrees on whether the bytes are well formed", "MultiByteToWideChar");
  }
  if (!ok) {
    // The lenient read must not fail on any bytes; in UTF-7 a lone shift
    // ("+", "+-" runs) may stand for no character at all.
    Decode(page, 0, bytes, ok);
    if (!ok && !bytes.empty() && page != CP_UTF7) FuzzFail("the lenient read fails", "MultiByteToWideChar");
    return;
  }
  BOOL usedDefault = FALSE;
  // UTF-7 and UTF-8 take no used-default flag, as on Windows.
  const std::string written = Encode(page, wide, page == CP_UTF8 || page == CP_UTF7 ? nullptr : &usedDefault);
  if (page == CP_UTF8 && written != bytes) FuzzFail("well-formed UTF-8 is written back otherwise", "CP_UTF8");
  if (usedDefault) return;  // a character the page reads but does not write
  const std::u16string again = Decode(page, MB_ERR_INVALID_CHARS, written, ok);
  if (!ok || again != wide) FuzzFail("a text written in the page reads back otherwise", "code page");
}

// The core's reference conversion: well-formed UTF-8 reads strictly and
// writes back as the same bytes; any UTF-16 that converts strictly reads back.
void CheckCoreUtf8(const std::string& bytes, const std::u16string& units) {
  if (IsWellFormedUtf8(bytes)) {
    std::vector<char16_t> wide(bytes.size() + 1);
    const BYTE* source = reinterpret_cast<const BYTE*>(bytes.data());
    char16_t* target = wide.data();
    if (ConvertUTF8toUTF16(source, source + bytes.size(), target, wide.data() + wide.size(), FALSE) != conversionOK) {
      FuzzFail("well-formed UTF-8 does not convert", "ConvertUTF8toUTF16");
    }
    const std::u16string text(wide.data(), target);
    std::string back;
    if (!platform::EncodeUtf8(text, back, true) || back != bytes) {
      FuzzFail("well-formed UTF-8 is written back otherwise", "EncodeUtf8");
    }
  }
  std::vector<BYTE> utf8(units.size() * 3 + 1);
  const char16_t* source = units.data();
  BYTE* target = utf8.data();
  if (ConvertUTF16toUTF8(source, units.data() + units.size(), target, utf8.data() + utf8.size(), FALSE) !=
      conversionOK) {
    return;  // an unpaired surrogate: refused in the strict mode
  }
  const std::string written(reinterpret_cast<const char*>(utf8.data()), reinterpret_cast<const char*>(target));
  if (!IsWellFormedUtf8(written)) FuzzFail("the strict conversion writes ill-formed UTF-8", "ConvertUTF16toUTF8");
  std::vector<char16_t> wide(units.size() + 1);
  const BYTE* from = utf8.data();
  char16_t* to = wide.data();
  if (ConvertUTF8toUTF16(from, target, to, wide.data() + wide.size(), FALSE) != conversionOK ||
      std::u16string(wide.data(), to) != units) {
    FuzzFail("a text's UTF-8 reads back as another text", "ConvertUTF8toUTF16");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckPage(kPages[data[0] % std::size(kPages)], bytes);
  CheckCoreUtf8(bytes, FuzzUtf16(data + 1, size - 1));
  return 0;
}
