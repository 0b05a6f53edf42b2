// Number texts: the digit writer and reader shared by every decimal and
// hexadecimal text form of the core values. The reader never refuses a text: it
// reads up to a 0 character, a character that is no hexadecimal digit counts 0,
// and the value wraps at 32 bits. The writer takes bases 2 to 16 and pads to a
// width with leading zeros.
#include "core/numbers.h"

#include "core/utility.h"
#include "core/values.h"
#include "platform/win32/hex.h"

// Converts between numbers or bytes and their digit texts, and keeps no state between calls. The
// decimal and hexadecimal formatters all end in NumberToText, which alone lays out the digits, and
// StringToFloat builds on StringToNumber. Byte blocks have two readers: ReadHexBytesLeniently
// accepts whatever it is given, while HexTextToBytes refuses a wrong length or a bad digit. The
// 64-bit pair goes through the byte functions, so its texts follow byte order and not numeric
// order.
DWORD StringToNumber(LPCWSTR text, UINT base) {
  if (text == nullptr) return 0;
  return StringToNumber(std::u16string_view(text, static_cast<size_t>(AfxWideLength(text))), base);
}

DWORD StringToNumber(std::u16string_view text, UINT base) {
  text = text.substr(0, text.find(u'\0'));
  DWORD value = 0;
  DWORD weight = 1;
  // The last character has weight 1, so "1F" in base 16 gives 15 + 1 * 16 = 31. A digit is not
  // checked against the base: "1A" in base 10 gives 10 + 10 = 20.
  for (size_t i = text.size(); i-- > 0;) {
    value += HexDigitValue(text[i]) * weight;
    weight *= base;
  }
  return value;
}

BOOL NumberToText(DWORD value, int width, UINT base, CVOKString& out) {
  out.Clear();
  if (base < 2 || base > 16) return FALSE;
  constexpr int kMaxDigits = 14;
  WCHAR digits[kMaxDigits];
  int n = 0;
  do {
    // From base 5 upwards every 32-bit value fits in 14 digits. In base 2 the limit is 16383;
    // 16384 needs a fifteenth digit and is refused while the output is still empty.
    if (n == kMaxDigits) return FALSE;
    // Digits come out lowest first, so the buffer fills from its end: 255 in base 16 uses indexes
    // 13 and 12, and the text starts at 12.
    digits[kMaxDigits - 1 - n] = HexDigitChar(value % base);
    ++n;
    value /= base;
  } while (value != 0);
  out = CString(digits + (kMaxDigits - n), n);
  if (width != 0) out.PadToWidth(u"0", width, TRUE);
  return TRUE;
}

CVOKString FormatUnsignedDecimal(DWORD value, int width) {
  CVOKString out;
  NumberToText(value, width, 10, out);
  return out;
}

CVOKString FormatHex(DWORD value, int width) {
  CVOKString out;
  NumberToText(value, width, 16, out);
  return out;
}

BOOL FormatNumberText(const CVOKObject* value, CVOKString& out, int width) {
  out.Clear();
  if (!IsValidPointer(value) || !value->IsNumber()) return FALSE;
  if (value->IsSigned()) {
    mINT number;
    if (!value->GetValueINT(&number)) return FALSE;
    const INT v = number.GetValue();
    // Negating in unsigned arithmetic also covers the smallest INT: -2147483648 becomes
    // 2147483648, which a signed negation could not hold.
    const DWORD magnitude = v < 0 ? 0u - static_cast<DWORD>(v) : static_cast<DWORD>(v);
    NumberToText(magnitude, width, 10, out);
    // The sign goes on after the padding, so -5 with width 3 reads "-005".
    if (!out.IsEmpty() && v < 0) out.Prepend(u"-");
    return out.IsEmpty() ? FALSE : TRUE;
  }
  mDWORD number;
  if (!number.SetFrom(value)) return FALSE;
  return NumberToText(number.GetValue(), width, 10, out);
}

CVOKString FormatNumberDecimal(const CVOKObject* value, int width) {
  CVOKString out;
  FormatNumberText(value, out, width);
  return out;
}

float StringToFloat(const CVOKString& text) {
  CVOKString integerPart(text);
  CVOKString fraction = integerPart.SplitAt(u".", FALSE, 0);
  double result = StringToNumber(integerPart.GetString(), 10);
  if (!fraction.IsEmpty()) {
    // The divisor is computed in floating point so that fractions of more
    // than nine digits keep their value instead of dividing by a wrapped power.
    double divisor = 1.0;
    // The divisor follows the length of the fraction, so leading zeros count: "1.05" gives 1 + 5 /
    // 100.
    for (int i = 0; i < fraction.GetLength(); ++i) divisor *= 10.0;
    result += StringToNumber(fraction.GetString(), 10) / divisor;
  }
  return static_cast<float>(result);
}

CVOKString BytesToHexText(const BYTE* bytes, SIZE_T count) {
  if (bytes == nullptr || count == 0) return CVOKString();
  CString text;
  LPWSTR p = text.GetBufferSetLength(static_cast<int>(count * 2));
  for (SIZE_T i = 0; i < count; ++i) {
    p[2 * i] = HexDigitChar(bytes[i] >> 4);
    p[2 * i + 1] = HexDigitChar(bytes[i] & 0x0F);
  }
  return CVOKString(text);
}

void ReadHexBytesLeniently(std::u16string_view digits, std::vector<BYTE>& bytes) {
  bytes.clear();
  const size_t odd = digits.size() % 2;
  bytes.reserve((digits.size() + odd) / 2);
  size_t next = 0;
  while (next < digits.size()) {
    unsigned hi = 0;
    // With an odd count the first byte takes a single digit, which leaves whole pairs for the
    // rest: "ABC" gives 0A, BC.
    if (next > 0 || odd == 0) hi = HexDigitValue(digits[next++]);
    bytes.push_back(static_cast<BYTE>(16 * hi + HexDigitValue(digits[next++])));
  }
}

namespace {

int StrictHexDigit(WCHAR ch) { return platform::HexDigitValue(ch); }

}  // namespace

CVOKString QuadWordToHexText(ULONGLONG value) {
  BYTE bytes[8];
  // Byte 0 takes the lowest eight bits, so the value 1 is written as "0100000000000000".
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  return BytesToHexText(bytes, sizeof bytes);
}

BOOL HexTextToQuadWord(const CVOKString& text, ULONGLONG& value) {
  CString digits = text.GetCString();
  if (digits.GetLength() % 2 != 0) digits.Insert(0, u'0');
  BYTE bytes[8];
  // Decoding into a local block first is what keeps the caller's value untouched on failure.
  if (!HexTextToBytes(digits, bytes, sizeof bytes)) return FALSE;
  value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return TRUE;
}

BOOL HexTextToBytes(const CString& text, BYTE* buffer, SIZE_T length) {
  // The exact length test also keeps every GetAt index below within the text.
  if (buffer == nullptr || static_cast<SIZE_T>(text.GetLength()) != length * 2) return FALSE;
  for (SIZE_T i = 0; i < length; ++i) {
    const int hi = StrictHexDigit(text.GetAt(static_cast<int>(2 * i)));
    const int lo = StrictHexDigit(text.GetAt(static_cast<int>(2 * i + 1)));
    // Bytes decoded before the bad digit stay in the buffer: "A1G0" leaves A1 in the first byte
    // and answers FALSE.
    if (hi < 0 || lo < 0) return FALSE;
    buffer[i] = static_cast<BYTE>((hi << 4) | lo);
  }
  return TRUE;
}
