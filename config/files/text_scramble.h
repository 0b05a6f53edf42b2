// The scrambled form of stored text: five signature bytes, then the text
// with every byte (UTF-8 form) or every second byte (UTF-16 form) combined
// with a fixed 128-byte key table of the program's own. It only keeps text
// from being read at a glance; it is no protection of secrets, which go
// through the secret store (config/secret_items.h).
#pragma once

#include "core/binary/binary.h"
#include "core/strings/string.h"

// The signatures: UTF-16 text scrambled on every second byte, and UTF-8 text
// scrambled on every byte (the third byte tells them apart).
inline constexpr BYTE kScrambledSignatureWide[5] = {0x00, 0x00, 0xEE, 0xBB, 0xEE};
inline constexpr BYTE kScrambledSignatureUTF8[5] = {0x00, 0x00, 0xBC, 0xEE, 0xBB};

// The key table of the UTF-16 form (combined with every second byte behind
// the signature 00 00 EE BB EE), for file blocks that write and read that
// form themselves.
CVOKBinary ScrambleKeyWide();

// TRUE when the bytes start with either signature.
BOOL IsScrambledSignature(const CVOKBinary& bytes);

// Scrambles the bytes with the UTF-8 form's key table on every byte and puts
// the UTF-8 signature in front.
void ScrambleWithSignature(CVOKBinary& bytes);

// The text's UTF-8 bytes in the scrambled form. FALSE (out empty) for text
// that has no UTF-8 form (an unpaired surrogate).
BOOL ScrambleText(const CVOKString& text, CVOKBinary& out);

// The text of scrambled bytes: more than four bytes whose third byte names
// the form; the UTF-16 form is read up to its first zero character, the
// UTF-8 form must be valid UTF-8. FALSE otherwise (text empty).
BOOL DescrambleText(const CVOKBinary& bytes, CVOKString& text);
