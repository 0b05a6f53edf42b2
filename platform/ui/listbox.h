// The list box control of headless windows (kListBoxClassName): lines of
// text, each with a data value, kept in insertion order or sorted
// (LBS_SORT), with one selected line or, with LBS_MULTIPLESEL or
// LBS_EXTENDEDSEL, any number of them.
//
// A person clicks a line (WM_LBUTTONDOWN at a point of the client area: the
// line under it, lines being LB_GETITEMHEIGHT high from the top line), with
// MK_CONTROL to toggle and MK_SHIFT to extend in an extended list, double
// clicks (WM_LBUTTONDBLCLK) and moves with the arrow, Home, End and page keys
// (space toggles the caret line of a multiple-selection list). With
// LBS_NOTIFY each user change of the selection sends LBN_SELCHANGE and a
// double click LBN_DBLCLK; changes by message send nothing.
//
// An owner-drawn list (LBS_OWNERDRAWFIXED or LBS_OWNERDRAWVARIABLE) asks its
// parent for the line height (WM_MEASUREITEM) when it is created and to draw
// each visible line (WM_DRAWITEM) when it paints; without LBS_HASSTRINGS its
// lines hold only the value LB_ADDSTRING gives. Indices that the list keeps
// (selection, caret, anchor, top line) follow insertions and deletions: a
// deleted line is never reported as selected.
#pragma once

#include "platform/ui/window.h"

// The class name of list box controls.
inline constexpr char16_t kListBoxClassName[] = u"ListBox";

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_NOSEL = 0x4000;
constexpr DWORD LBS_STANDARD = 0x00A00003;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

// The line height of a list box that is not owner-drawn.
constexpr UINT kListBoxItemHeight = 16;

namespace platform {

// Creates a list box control (LBS_NOTIFY, lines in insertion order) with the
// control ID as a child of parent, owned by the calling thread. Null as
// CreateWindowExW.
//
// Messages: LB_ADDSTRING (lParam: the terminated text) appends a line and
// answers its index (LB_ERR for a null text); LB_GETCOUNT answers the number
// of lines; LB_GETTEXTLEN (wParam: index) the length of a line;
// LB_GETTEXT (wParam: index, lParam: a buffer of at least
// LB_GETTEXTLEN + 1 characters) copies the line and its terminator and
// answers its length; LB_RESETCONTENT removes every line. An index outside
// the list answers LB_ERR.
HWND CreateListBox(HWND parent, int control_id);

}  // namespace platform
