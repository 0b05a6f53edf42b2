// Up-down controls (kUpDownClassName): a position inside a range (lower to
// upper; 100 to 0 until one is set, so "up" counts down), shown in a buddy
// window as decimal text with UDS_SETBUDDYINT. UDS_AUTOBUDDY takes the
// control created just before it as the buddy.
//
// A person clicks the upper half (the right half with UDS_HORZ) to step
// towards the upper limit and the lower half to step towards the lower one,
// or presses the up and down keys: UDN_DELTAPOS first (the step is refused
// when the parent answers non-zero), then the position moves, stopping at
// the limits or wrapping with UDS_WRAP, the buddy's text follows, and the
// parent gets WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION.
// UDM_GETPOS32 reads the buddy's text first: a text that is no number, or
// one outside the range, answers the error flag (and a number outside the
// range is brought to the nearest limit).
#pragma once

#include "platform/ui/controls/controls.h"

inline constexpr char16_t kUpDownClassName[] = u"msctls_updown32";

constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_ENDSCROLL = 8;

struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
