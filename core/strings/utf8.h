// UTF-16 <-> UTF-8 conversion (the Unicode Consortium's reference conversion
// with its strict and lenient modes) and CVOKStringUTF8, a byte-block value
// holding the UTF-8 bytes of a text.
#pragma once

#include "core/binary/binary.h"

enum ConversionResult {
  conversionOK = 0,     // everything converted
  sourceExhausted = 1,  // the source ends inside a character
  targetExhausted = 2,  // the next character does not fit
  sourceIllegal = 3,    // an ill-formed sequence
};

// The start positions are left after the last unit converted; on results 1 to
// 3 the source position stands at the start of the character that could not
// be converted. Lenient: an unpaired surrogate is written as its own 3-byte
// sequence (UTF-16 to UTF-8); strict: it is illegal. UTF-8 to UTF-16 checks
// every sequence with IsLegalUTF8 in both modes. No byte-order mark is
// written, expected or removed.
ConversionResult ConvertUTF16toUTF8(const char16_t*& sourceStart, const char16_t* sourceEnd, BYTE*& targetStart,
                                    BYTE* targetEnd, BOOL lenient);
ConversionResult ConvertUTF8toUTF16(const BYTE*& sourceStart, const BYTE* sourceEnd, char16_t*& targetStart,
                                    char16_t* targetEnd, BOOL lenient);
// TRUE when the `length` bytes form one well-formed UTF-8 sequence; lengths
// above 4 are never well formed.
BOOL IsLegalUTF8(const BYTE* bytes, int length);

// The UTF-8 encoding of a text followed by one zero byte; the empty text
// gives no bytes. A byte block by its run-time record: it passes the kind
// test of CVOKBinary and none of CVOKString.
class CVOKStringUTF8 : public CVOKBinary {
  DECLARE_DYNCREATE(CVOKStringUTF8)

 public:
  CVOKStringUTF8() = default;
  CVOKStringUTF8(const CVOKStringUTF8& other) = default;
  CVOKStringUTF8& operator=(const CVOKStringUTF8& other) = default;

  // Clears; a wide string is stored as UTF-8 by the lenient conversion (TRUE
  // when it converts; a text ending in a high surrogate gives FALSE and no
  // bytes); any other source, or none, gives FALSE with no bytes.
  BOOL SetFrom(const CVOKObject* source) override;
};
