// Clipboard format numbers registered by name, process-wide.
#pragma once

#include "platform/win32/types.h"

using CLIPFORMAT = WORD;

// The number of the named format: the same number for names that are equal
// ignoring the case of A-Z, a new one (0xC000 upwards) for a new name; 0 for
// a null or empty name (last error ERROR_INVALID_PARAMETER).
UINT RegisterClipboardFormatW(LPCWSTR name) noexcept;
// Copies the registered name of the format (cut to size - 1 characters, with
// a terminating zero) and answers its length; 0 for a format not registered
// by name or a buffer too small for any character.
int GetClipboardFormatNameW(UINT format, LPWSTR buffer, int size) noexcept;
