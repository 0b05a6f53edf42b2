// Hexadecimal digits and percent-encoding for every layer: byte texts, GUIDs
// and SIDs, escaped names, tokens, web addresses and forms. Each caller says
// which case its digits take and which characters stay as they are, so a stored
// form or a peer keeps exactly the bytes it knows.
#include "platform/win32/hex.h"

#include "platform/win32/utf8.h"

namespace platform {

namespace {

// Converts between raw bytes and their hexadecimal or percent-escaped text. The narrow and UTF-16
// overloads share one template in each direction, so both widths give the same digits and refuse
// the same input. The encoders append to what the caller's string already holds, while DecodeHex
// and PercentDecode clear it first and leave the bytes read so far in it when they answer false.
// Both percent decoders take an escape's value from PercentByteAt, but one stops at a malformed
// escape and the other copies its "%" through.
template <class String>
void AppendHexTo(String& out, const void* bytes, size_t count, HexCase digits) {
  // Read as unsigned, a byte 0xE9 splits into 14 and 9 and gives "E9". As a negative char its
  // shifted half would convert to a huge unsigned value, for which HexDigit answers the character
  // 0.
  const auto* data = static_cast<const unsigned char*>(bytes);
  out.reserve(out.size() + 2 * count);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(static_cast<typename String::value_type>(HexDigit(data[i] >> 4, digits)));
    out.push_back(static_cast<typename String::value_type>(HexDigit(data[i] & 15, digits)));
  }
}

template <class View>
bool DecodeHexFrom(View text, std::string& out) {
  out.clear();
  // Refusing an odd count here is what keeps text[i + 1] in range below. An empty text passes and
  // succeeds with an empty out.
  if (text.size() % 2 != 0) return false;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(static_cast<char32_t>(text[i]));
    const int low = HexDigitValue(static_cast<char32_t>(text[i + 1]));
    if (high < 0 || low < 0) return false;
    // "4F" gives 4 * 16 + 15 = 79, the letter "O".
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

void AppendHex(std::string& out, const void* bytes, size_t count, HexCase digits) {
  AppendHexTo(out, bytes, count, digits);
}

void AppendHex(std::u16string& out, const void* bytes, size_t count, HexCase digits) {
  AppendHexTo(out, bytes, count, digits);
}

std::string HexText(const void* bytes, size_t count, HexCase digits) {
  std::string out;
  AppendHexTo(out, bytes, count, digits);
  return out;
}

bool DecodeHex(std::string_view text, std::string& out) { return DecodeHexFrom(text, out); }

bool DecodeHex(std::u16string_view text, std::string& out) { return DecodeHexFrom(text, out); }

void AppendPercentEncoded(std::string& out, std::string_view bytes, const PercentRules& rules) {
  out.reserve(out.size() + bytes.size());
  for (const char raw : bytes) {
    const auto c = static_cast<unsigned char>(raw);
    // "%" is escaped even when kept lists it; left as it is, a literal "%41" would decode to "A".
    // This test comes before the one for blanks, so a blank listed in kept stays a blank even with
    // spaceAsPlus.
    if (IsAsciiLetterOrDigit(c) || (c != '%' && rules.kept.find(raw) != std::string_view::npos)) {
      out.push_back(raw);
    } else if (c == ' ' && rules.spaceAsPlus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(HexDigit(c >> 4, rules.digits));
      out.push_back(HexDigit(c & 15, rules.digits));
    }
  }
}

std::string PercentEncoded(std::string_view bytes, const PercentRules& rules) {
  std::string out;
  AppendPercentEncoded(out, bytes, rules);
  return out;
}

namespace {

// The byte of the "%" and two digits at text[at], or -1 where two hex digits
// do not follow it.
int PercentByteAt(std::string_view text, size_t at) {
  // Both digits must lie inside the text: for "%4" with at = 0, 2 >= 2 answers -1 before anything
  // past the end is read.
  if (at + 2 >= text.size()) return -1;
  const int high = HexDigitValue(static_cast<unsigned char>(text[at + 1]));
  const int low = HexDigitValue(static_cast<unsigned char>(text[at + 2]));
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

bool PercentDecode(std::string_view text, std::string& out, bool plusAsSpace) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      const int byte = PercentByteAt(text, i);
      if (byte < 0) return false;
      out.push_back(static_cast<char>(byte));
      // Steps over the two digits, and the loop's own ++i over the "%". The decoded byte is not
      // looked at again, so "%2541" gives "%41" and not "A".
      i += 2;
    } else if (c == '+' && plusAsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

std::string PercentDecodedLeniently(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // -1 covers both an ordinary character and a malformed escape. Just the one character is then
    // copied and reading goes on right after it, so "%%41" gives "%A".
    const int byte = text[i] == '%' ? PercentByteAt(text, i) : -1;
    if (byte < 0) {
      out.push_back(text[i]);
    } else {
      out.push_back(static_cast<char>(byte));
      i += 2;
    }
  }
  return out;
}

void AppendPercentEscaped(std::u16string& out, std::u16string_view text, std::u16string_view escaped, HexCase digits) {
  out.reserve(out.size() + text.size());
  std::string bytes;
  for (const char16_t c : text) {
    // "%" passes through unless escaped lists it, so escapes already present in a link are not
    // escaped twice.
    if (c >= 0x20 && c != 0x7F && escaped.find(c) == std::u16string_view::npos) {
      out.push_back(c);
      continue;
    }
    bytes.clear();
    AppendUtf8(std::u16string_view(&c, 1), bytes, false);
    for (const char byte : bytes) {
      const auto value = static_cast<unsigned char>(byte);
      out.push_back(u'%');
      out.push_back(static_cast<char16_t>(HexDigit(value >> 4, digits)));
      out.push_back(static_cast<char16_t>(HexDigit(value & 15, digits)));
    }
  }
}

}  // namespace platform
