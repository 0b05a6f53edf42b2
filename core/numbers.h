// Number texts: the digit writer and reader shared by every decimal and
// hexadecimal text form of the core values.
#pragma once

#include <string_view>
#include <vector>

#include "core/strings/string.h"

// Reads the digits of a text in a base, last character first. Every character
// is valued by HexDigitValue (anything that is not '1'..'9', 'A'..'F' or
// 'a'..'f' counts 0); the sum is computed in unsigned 32-bit arithmetic and
// wraps. Nothing is refused. A null text gives 0.
DWORD StringToNumber(LPCWSTR text, UINT base);
// The same for a text of known length; it ends at its first zero character,
// as the zero-terminated form would.
DWORD StringToNumber(std::u16string_view text, UINT base);

// Writes the digits of the value in the base (2 to 16), most significant
// first, into `out`; with a width, pads with leading zeros or keeps only the
// last `width` digits. FALSE with an empty output when more than 14 digits
// would be needed.
BOOL NumberToText(DWORD value, int width, UINT base, CVOKString& out);
// NumberToText in base 10 / base 16; the empty text on failure.
CVOKString FormatUnsignedDecimal(DWORD value, int width);
CVOKString FormatHex(DWORD value, int width);

// Plain decimal text of a numeric value: signed kinds with "-" before the
// magnitude (the width counts digits only), unsigned kinds through an mDWORD.
BOOL FormatNumberText(const CVOKObject* value, CVOKString& out, int width);
// FormatNumberText as a new string; the empty text on failure.
CVOKString FormatNumberDecimal(const CVOKObject* value, int width);

// Integer part and fraction of a text with a ".", read as unsigned digits.
float StringToFloat(const CVOKString& text);

// Two uppercase hexadecimal digits per byte, high half first.
CVOKString BytesToHexText(const BYTE* bytes, SIZE_T count);
// Reads a byte-block text leniently: two digits a byte, each valued by
// HexDigitValue (anything else counts 0); an odd count reads as if "0" stood
// in front. The bytes replace the vector's content.
void ReadHexBytesLeniently(std::u16string_view digits, std::vector<BYTE>& bytes);
// The eight bytes of a 64-bit value, least significant first, as
// BytesToHexText writes them.
CVOKString QuadWordToHexText(ULONGLONG value);
// Reads QuadWordToHexText's form: an odd count of digits is read with a "0"
// in front; FALSE (value untouched) unless the text then holds exactly eight
// bytes of valid digits.
BOOL HexTextToQuadWord(const CVOKString& text, ULONGLONG& value);
// Reads pairs of hexadecimal digits into the buffer; FALSE unless the text
// holds exactly `length` bytes of valid digits.
BOOL HexTextToBytes(const CString& text, BYTE* buffer, SIZE_T length);

// Formats a plain number text (optional "-", digits, optional "." and
// digits) in the application's locale: with the resources' number format and
// `decimals` decimals when the resources define one, otherwise with the
// defaults of the resources' locale (their own decimals). FALSE, and `out`
// unchanged, without application resources or when the text is refused;
// otherwise TRUE when the text written is not empty.
BOOL FormatNumberForLocale(const CVOKString& numberText, CVOKString& out, int decimals);
// The signed value in the application's locale number format with no
// decimals (FormatNumberForLocale).
BOOL FormatIntegerLocale(INT value, CVOKString& out);
