#include "platform/nls/charset_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

// An open conversion into UTF-16LE, closed when it goes.
class Conversion {
 public:
  explicit Conversion(const std::string& from) : m_cd(iconv_open("UTF-16LE", from.c_str())) {}
  ~Conversion() {
    if (IsOpen()) iconv_close(m_cd);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

void AppendUtf16Le(const char* bytes, size_t length, std::u16string& text) {
  for (size_t i = 0; i + 1 < length; i += 2) {
    text.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
}

}  // namespace

CharsetTextStatus DecodeCharsetText(std::string_view charset, std::string_view bytes, std::u16string& text) {
  text.clear();
  // A name is a short token; anything else is no charset.
  if (charset.empty() || charset.size() > 64 || charset.find('\0') != std::string_view::npos ||
      bytes.size() > static_cast<size_t>(INT32_MAX / 2 - 4)) {
    return CharsetTextStatus::kUnknownCharset;
  }
  // The C library's converter: the one the message reader decodes mail
  // text with, so that both read a header alike.
  Conversion conversion{std::string(charset)};
  if (!conversion.IsOpen()) return CharsetTextStatus::kUnknownCharset;
  bool whole = true;
  char buffer[1024];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  // The input, then the shift back to the initial state (a null input).
  for (bool flushing = false;;) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = flushing ? iconv(conversion.Get(), nullptr, nullptr, &out, &outLeft)
                                   : iconv(conversion.Get(), &in, &inLeft, &out, &outLeft);
    const int error = errno;
    AppendUtf16Le(buffer, static_cast<size_t>(out - buffer), text);
    if (result != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (error == E2BIG) continue;
    // A bad or cut-short sequence: one replacement character for its
    // first byte, and the conversion goes on after it from the initial
    // state.
    whole = false;
    text.push_back(u'\xFFFD');
    if (flushing || inLeft == 0) break;
    ++in;
    --inLeft;
    iconv(conversion.Get(), nullptr, nullptr, nullptr, nullptr);
  }
  return whole ? CharsetTextStatus::kDecoded : CharsetTextStatus::kInvalidBytes;
}
