// UTF-16 to and from UTF-8 (the Unicode Consortium's reference conversion, with
// its strict and lenient modes) and the value holding a text's UTF-8 bytes. The
// lenient mode puts U+FFFD for what cannot be converted; the strict one fails
// instead.
#include "core/strings/utf8.h"

#include <vector>

#include "core/utility.h"

// Converts text between UTF-16 and UTF-8 in buffers the caller supplies, one whole character at a
// time. Both converters work on local copies of the two positions and store them back at their
// single exit, so the caller sees how far they came on failure too. The decoding side takes a
// sequence's length from its first byte, makes sure that many bytes are left, has IsLegalUTF8
// judge them and only then computes the code point. CVOKStringUTF8 encodes into a buffer of
// worst-case size and then cuts it to what was written.
IMPLEMENT_DYNCREATE(CVOKStringUTF8, CVOKBinary)

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kMaxUtf16 = 0x10FFFF;
constexpr char32_t kSurrogateHighStart = 0xD800;
constexpr char32_t kSurrogateHighEnd = 0xDBFF;
constexpr char32_t kSurrogateLowStart = 0xDC00;
constexpr char32_t kSurrogateLowEnd = 0xDFFF;
constexpr int kHalfShift = 10;
constexpr char32_t kHalfBase = 0x10000;
constexpr char32_t kHalfMask = 0x3FF;

// Trailing bytes after a first byte (values 4 and 5 are never legal).
int TrailingBytes(BYTE b) {
  // Bytes 80 to BF count as 0, so a stray continuation byte is judged as a one-byte sequence,
  // which IsLegalUTF8 refuses.
  if (b < 0xC0) return 0;
  if (b < 0xE0) return 1;
  if (b < 0xF0) return 2;
  if (b < 0xF8) return 3;
  if (b < 0xFC) return 4;
  return 5;
}

// What the marker bits add to the total when whole bytes are summed with shifts of six, indexed by
// trailing bytes. E2 82 AC sums to E412C; less E2080 that is 20AC.
constexpr char32_t kOffsetsFromUTF8[6] = {0x00000000, 0x00003080, 0x000E2080, 0x03C82080, 0xFA082080, 0x82082080};
constexpr BYTE kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

}  // namespace

BOOL IsLegalUTF8(const BYTE* bytes, int length) {
  if (bytes == nullptr || length < 1 || length > 4) return FALSE;
  const BYTE first = bytes[0];
  for (int i = length - 1; i >= 2; --i) {
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return FALSE;
  }
  if (length >= 2) {
    // The second byte is a continuation byte (80 to BF), narrowed after the
    // first bytes that would otherwise allow overlong forms, surrogates or
    // code points above 10FFFF.
    const BYTE a = bytes[1];
    if (a < 0x80 || a > 0xBF) return FALSE;
    // Just past each limit: E0 9F BF would be 7FF, which fits two bytes; ED A0 80 would be D800;
    // F0 8F BF BF would be FFFF, which fits three; F4 90 80 80 would be 110000.
    switch (first) {
      case 0xE0:
        if (a < 0xA0) return FALSE;
        break;
      case 0xED:
        if (a > 0x9F) return FALSE;
        break;
      case 0xF0:
        if (a < 0x90) return FALSE;
        break;
      case 0xF4:
        if (a > 0x8F) return FALSE;
        break;
      default: break;
    }
  }
  if (first >= 0x80 && first < 0xC2) return FALSE;
  if (first > 0xF4) return FALSE;
  return TRUE;
}

ConversionResult ConvertUTF16toUTF8(const char16_t*& sourceStart, const char16_t* sourceEnd, BYTE*& targetStart,
                                    BYTE* targetEnd, BOOL lenient) {
  ConversionResult result = conversionOK;
  const char16_t* source = sourceStart;
  BYTE* target = targetStart;
  while (source < sourceEnd) {
    const char16_t* oldSource = source;
    char32_t ch = *source++;
    if (ch >= kSurrogateHighStart && ch <= kSurrogateHighEnd) {
      if (source < sourceEnd) {
        const char32_t ch2 = *source;
        if (ch2 >= kSurrogateLowStart && ch2 <= kSurrogateLowEnd) {
          // D83D DE00 gives F400 + 200 + 10000 = 1F600.
          ch = ((ch - kSurrogateHighStart) << kHalfShift) + (ch2 - kSurrogateLowStart) + kHalfBase;
          ++source;
        } else if (!lenient) {
          source = oldSource;
          result = sourceIllegal;
          break;
        }
      } else {
        // A high surrogate at the very end stops the conversion in lenient mode too; the position
        // stays on it, so a caller can go on once the next unit is there.
        source = oldSource;
        result = sourceExhausted;
        break;
      }
    } else if (!lenient && ch >= kSurrogateLowStart && ch <= kSurrogateLowEnd) {
      source = oldSource;
      result = sourceIllegal;
      break;
    }
    int bytesToWrite;
    if (ch < 0x80) {
      bytesToWrite = 1;
    } else if (ch < 0x800) {
      bytesToWrite = 2;
    } else if (ch < 0x10000) {
      bytesToWrite = 3;
    } else if (ch < 0x110000) {
      bytesToWrite = 4;
    } else {
      bytesToWrite = 3;
      ch = kReplacementChar;
    }
    // Room for the whole character is tested before its first byte is written, so the output never
    // ends inside a character.
    if (targetEnd - target < bytesToWrite) {
      source = oldSource;
      result = targetExhausted;
      break;
    }
    // Filled from the last byte back, six bits each: E9 gives A9, and the 3 that remains becomes
    // C3.
    for (int i = bytesToWrite - 1; i >= 1; --i) {
      target[i] = static_cast<BYTE>((ch | 0x80) & 0xBF);
      ch >>= 6;
    }
    target[0] = static_cast<BYTE>(ch | kFirstByteMark[bytesToWrite]);
    target += bytesToWrite;
  }
  sourceStart = source;
  targetStart = target;
  return result;
}

ConversionResult ConvertUTF8toUTF16(const BYTE*& sourceStart, const BYTE* sourceEnd, char16_t*& targetStart,
                                    char16_t* targetEnd, BOOL lenient) {
  ConversionResult result = conversionOK;
  const BYTE* source = sourceStart;
  char16_t* target = targetStart;
  while (source < sourceEnd) {
    const int extra = TrailingBytes(*source);
    // Must come before IsLegalUTF8, which reads extra + 1 bytes and knows nothing of the source's
    // end.
    if (extra >= sourceEnd - source) {
      result = sourceExhausted;
      break;
    }
    if (!IsLegalUTF8(source, extra + 1)) {
      result = sourceIllegal;
      break;
    }
    char32_t ch = 0;
    for (int i = 0; i <= extra; ++i) {
      ch += source[i];
      if (i < extra) ch <<= 6;
    }
    ch -= kOffsetsFromUTF8[extra];
    if (target >= targetEnd) {
      result = targetExhausted;
      break;
    }
    if (ch <= kMaxBmp) {
      if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) {
        if (!lenient) {
          result = sourceIllegal;
          break;
        }
        *target++ = static_cast<char16_t>(kReplacementChar);
      } else {
        *target++ = static_cast<char16_t>(ch);
      }
    } else if (ch > kMaxUtf16) {
      if (!lenient) {
        result = sourceIllegal;
        break;
      }
      *target++ = static_cast<char16_t>(kReplacementChar);
    } else {
      if (targetEnd - target < 2) {
        result = targetExhausted;
        break;
      }
      ch -= kHalfBase;
      *target++ = static_cast<char16_t>((ch >> kHalfShift) + kSurrogateHighStart);
      *target++ = static_cast<char16_t>((ch & kHalfMask) + kSurrogateLowStart);
    }
    // Moved only after the units are stored, so each break above leaves the position at the start
    // of the refused character.
    source += extra + 1;
  }
  sourceStart = source;
  targetStart = target;
  return result;
}

BOOL CVOKStringUTF8::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  // Emptying before the kind test means a refused source leaves no bytes. The self test has to
  // come first, or the value would erase its own content.
  Clear();
  const CVOKString* text = DYNAMIC_DOWNCAST(CVOKString, source);
  if (text == nullptr) return FALSE;
  if (text->IsEmpty()) return TRUE;
  const CString& wide = text->GetCString();
  // At most three bytes per code unit, and the terminating zero.
  const INT_PTR capacity = static_cast<INT_PTR>(wide.GetLength()) * 3 + 1;
  if (!m_bytes.SetSize(capacity)) return FALSE;
  const char16_t* from = wide.GetString();
  BYTE* to = m_bytes.GetData();
  const ConversionResult result = ConvertUTF16toUTF8(from, from + wide.GetLength(), to, to + capacity - 1, TRUE);
  // With this capacity only a final high surrogate leads here; the bytes written before it are
  // dropped.
  if (result != conversionOK) {
    Clear();
    return FALSE;
  }
  *to++ = 0;
  m_bytes.SetSize(to - m_bytes.GetData());
  return TRUE;
}
