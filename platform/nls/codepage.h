// Code-page conversion between 8-bit texts and UTF-16, over ICU converters.
//
// Supported pages: 65001 (UTF-8), 65000 (UTF-7), 20127 (US-ASCII), the ISO
// 8859 pages 28591 to 28605, the Windows pages 874 and 1250 to 1258, the
// double-byte pages 932, 936, 949 and 950, the OEM pages 437 and 850, 10000
// (Macintosh), 20866 and 21866 (KOI8). The pseudo pages 1 (OEM), 2 (Macintosh)
// and 3 (the thread's ANSI page) stand for their pages. Code page 0 (CP_ACP)
// is refused with ERROR_INVALID_PARAMETER: callers name a concrete page.
//
// Characters a page cannot hold become "?" (or the caller's default
// character); no best-fit mapping is made, so a text never turns into other
// characters that merely look alike. Bytes that are not valid in the page
// become U+FFFD (or what ICU's table of the page gives). The ERR flags turn
// both into a failure with ERROR_NO_UNICODE_TRANSLATION.
#pragma once

#include "platform/win32/errors.h"
#include "platform/win32/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// The ANSI code page (1252) and the OEM code page (437).
UINT GetACP() noexcept;
UINT GetOEMCP() noexcept;
// TRUE for a page this stand-in converts (0 is not one).
BOOL IsValidCodePage(UINT codePage) noexcept;

// Converts `byteCount` bytes (-1: up to and including the zero terminator)
// into UTF-16. With `wideCount` 0 the answer is the number of code units the
// text needs; otherwise the number written. 0 on failure, with the last
// error: ERROR_INVALID_PARAMETER (page 0 or unknown, null text, a count of 0
// or below -1, a null buffer with a count), ERROR_INVALID_FLAGS,
// ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int byteCount, LPWSTR wide, int wideCount) noexcept;
// The reverse conversion, counted the same way. `defaultChar` (first byte
// used) replaces characters the page cannot hold and `usedDefaultChar` tells
// whether that happened; both must be null for UTF-8 and UTF-7.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR text, int byteCount,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) noexcept;
