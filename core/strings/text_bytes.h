// Text from stored bytes whose encoding the reader must find out: UTF-8 with
// the mark EF BB BF, UTF-16 with the mark FF FE, unmarked UTF-16 (a first
// character below U+0100, so the second byte is zero), unmarked UTF-8, and
// ISO 8859-1 for bytes that are none of these.
#pragma once

#include <cstddef>

#include "platform/afx/cstring.h"
#include "platform/win32/types.h"

enum class VOKTextEncoding { kUtf8Marked, kUtf16Marked, kUtf16, kUtf8, kLatin1 };

// Decodes the bytes into text (replacing it). FALSE when marked UTF-8 is not
// well formed or UTF-16 has an odd number of bytes; text is empty then.
// `encoding` (may be null) receives what was found.
BOOL VOKDecodeTextBytes(const BYTE* bytes, size_t size, CString& text, VOKTextEncoding* encoding = nullptr);
