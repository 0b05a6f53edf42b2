// Edit controls (kEditClassName): one line (or several with ES_MULTILINE) of text with a
// selection, a length limit and a read-only state.
//
// A person types with WM_CHAR (a character replaces the selection; 8 is the
// backspace; with ES_MULTILINE and ES_WANTRETURN, 13 adds a line break) and
// edits with WM_KEYDOWN (VK_DELETE, VK_LEFT, VK_RIGHT, VK_HOME, VK_END) and
// WM_CLEAR / WM_CUT. A read-only or disabled edit takes none of it. A typed
// text that would pass the limit is refused whole with EN_MAXTEXT; a digit
// edit (ES_NUMBER) refuses other characters. Every change of the text sends
// EN_UPDATE, then EN_CHANGE; WM_SETTEXT of a one-line edit does too (not of a
// multi-line one). WM_SETTEXT is not held to the limit and clears the
// modified flag that typing sets.
#pragma once

#include "platform/ui/controls/controls.h"

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// The limit of an edit before EM_LIMITTEXT, and the one EM_LIMITTEXT with 0
// sets.
constexpr DWORD kEditDefaultLimit = 32767;
constexpr DWORD kEditLargestLimit = 0x7FFFFFFE;
