#include "platform/nls/charset_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdint>
#include <memory>

namespace {

struct ConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// The converter of the name, with the given callback on bad bytes; null
// for a name no converter knows.
Converter Open(const std::string& name, bool stop) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || converter == nullptr) return nullptr;
  if (stop) {
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return nullptr;
  }
  return converter;
}

// The conversion; FALSE at the first bad sequence when the converter stops
// there.
bool Convert(UConverter* converter, std::string_view bytes, std::u16string& text) {
  text.assign(bytes.size() * 2 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), bytes.data(),
                    static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) || length < 0) {
    text.clear();
    return false;
  }
  text.resize(static_cast<size_t>(length));
  return true;
}

}  // namespace

CharsetTextStatus DecodeCharsetText(std::string_view charset, std::string_view bytes, std::u16string& text) {
  text.clear();
  // A name is a short token; anything else is no charset.
  if (charset.empty() || charset.size() > 64 || charset.find('\0') != std::string_view::npos ||
      bytes.size() > static_cast<size_t>(INT32_MAX / 2 - 4)) {
    return CharsetTextStatus::kUnknownCharset;
  }
  const std::string name(charset);
  Converter strict = Open(name, true);
  if (strict == nullptr) return CharsetTextStatus::kUnknownCharset;
  if (Convert(strict.get(), bytes, text)) return CharsetTextStatus::kDecoded;
  Converter lenient = Open(name, false);
  if (lenient != nullptr) Convert(lenient.get(), bytes, text);
  return CharsetTextStatus::kInvalidBytes;
}
