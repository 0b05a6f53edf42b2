// Helpers of the national-language tests: the calls as std::u16string.
#pragma once

#include <string>
#include <vector>

#include "platform/nls/locale.h"

namespace nlstest {

// Asks for the length, then formats into a buffer of exactly that size;
// the text, or "<fail>" when either call fails.
template <class Call>
std::u16string TwoCalls(Call call) {
  // A null buffer of size 0 asks for the length with the terminator, 8 for "English".
  int needed = call(nullptr, 0);
  if (needed <= 0) return u"<fail>";
  // There is no spare room, so a call that needs more than it announced cannot succeed unnoticed.
  std::vector<WCHAR> buffer(static_cast<size_t>(needed));
  int written = call(buffer.data(), needed);
  // Both calls must agree on the count; a shorter or longer second answer is a failure even if
  // text was written.
  if (written != needed) return u"<fail>";
  // Building from the pointer stops at the terminator, which the count includes and the result
  // must not.
  return std::u16string(buffer.data());
}

inline std::u16string Info(LCID locale, LCTYPE type) {
  // Capturing by reference is enough here because TwoCalls runs the lambda before returning and
  // does not keep it.
  return TwoCalls([&](LPWSTR out, int size) { return GetLocaleInfoW(locale, type, out, size); });
}

inline std::u16string Number(LCID locale, LPCWSTR value, const NUMBERFMTW* format = nullptr, DWORD flags = 0) {
  return TwoCalls([&](LPWSTR out, int size) { return GetNumberFormatW(locale, flags, value, format, out, size); });
}

inline std::u16string Currency(LCID locale, LPCWSTR value, const CURRENCYFMTW* format = nullptr) {
  return TwoCalls([&](LPWSTR out, int size) { return GetCurrencyFormatW(locale, 0, value, format, out, size); });
}

inline std::u16string Date(LCID locale, DWORD flags, const SYSTEMTIME& t, LPCWSTR picture) {
  return TwoCalls([&](LPWSTR out, int size) { return GetDateFormatW(locale, flags, &t, picture, out, size); });
}

inline std::u16string Time(LCID locale, DWORD flags, const SYSTEMTIME& t, LPCWSTR picture) {
  return TwoCalls([&](LPWSTR out, int size) { return GetTimeFormatW(locale, flags, &t, picture, out, size); });
}

// Sets the default locale for one scope.
class ScopedDefaultLocale {
 public:
  explicit ScopedDefaultLocale(LCID locale) : m_previous(SetDefaultLocaleID(locale)) {}
  ~ScopedDefaultLocale() { SetDefaultLocaleID(m_previous); }
  // A copy would restore the saved locale a second time, possibly after another scope had begun.
  ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
  ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

 private:
  LCID m_previous;
};

}  // namespace nlstest

// Readable failures for UTF-16 texts.
inline std::string Utf8(const std::u16string& s) {
  std::string r;
  // Each 16-bit unit is encoded by its size: U+00A3 becomes the bytes C2 A3, and U+20AC becomes E2
  // 82 AC.
  for (char16_t c : s) {
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}
