// The profile calls: reading and writing settings of INI files.
//
// A file that starts with the bytes FF FE is UTF-16LE; any other file is
// ISO 8859-1. A write keeps the file's encoding and its other lines as they
// stand and rewrites the whole file atomically (platform::ReplaceFileContents);
// a new file is ISO 8859-1 unless its text needs UTF-16, then UTF-16LE with
// FF FE. A text that an ISO 8859-1 file cannot hold is refused with
// ERROR_NO_UNICODE_TRANSLATION rather than written as something else.
//
// Section and key names compare ignoring ASCII case. Lines are
// "[section]" and "key=value"; spaces around names and values are ignored,
// lines starting with ";" are comments. A section or key name holding a line
// break, "=" (keys) or "]" (sections), or a value holding a line break, is
// ERROR_INVALID_PARAMETER: it would write lines of its own.
#pragma once

#include "platform/win32/types.h"

// The value of the key (surrounding quotes removed when both are there), else
// the default (trailing spaces removed); with a null key the names of the
// section's keys, with a null section the names of the sections, each ended
// by a zero and the list by a second zero. Answers the number of characters
// copied without the final zero; a value cut to fit answers size - 1, a cut
// list size - 2.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
// Sets the key's value (adding the section and the key as needed); a null
// value removes the key, a null key removes the section. FALSE with the last
// error set on failure.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
