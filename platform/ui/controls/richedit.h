// Rich edit controls: an edit whose text comes in and goes out through
// streams. EM_STREAMIN with SF_RTF shows the visible text of an RTF document
// (platform/richedit); a stream that is not RTF is read as plain text.
// SF_TEXT reads and writes text bytes (ISO 8859-1), SF_TEXT | SF_UNICODE
// UTF-16 little-endian text; SFF_SELECTION replaces only the selection. The
// text is cut at the limit (EM_EXLIMITTEXT; 32767 characters before it).
// EN_CHANGE is sent only with ENM_CHANGE in the event mask.
#pragma once

#include "platform/ui/controls/edit.h"

inline constexpr char16_t kRichEditClassName[] = u"RichEdit20W";

constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
constexpr UINT EM_STREAMIN = WM_USER + 73;
constexpr UINT EM_STREAMOUT = WM_USER + 74;

constexpr WPARAM SF_TEXT = 0x0001;
constexpr WPARAM SF_RTF = 0x0002;
constexpr WPARAM SF_UNICODE = 0x0010;
constexpr WPARAM SFF_SELECTION = 0x8000;

constexpr LPARAM ENM_CHANGE = 0x00000001;

// Hands out (stream in) or takes (stream out) up to cb bytes at buffer and
// reports the count in *pcb; a result other than 0 stops the stream and
// becomes its dwError.
using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);

struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;
};
