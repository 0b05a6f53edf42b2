// The handle and geometry types of the window system: points, rectangles,
// sizes, window and dialog procedures, and one distinct handle type per kind
// of drawing object, cursor, menu, image list and resource.
#pragma once

#include "platform/win32/types.h"

using ATOM = WORD;

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure answers TRUE when it handled the message (its result for
// the sender then sits in DWLP_MSGRESULT), FALSE for the default handling.
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct HDC__;
struct HGDIOBJ__;
struct HBRUSH__;
struct HPEN__;
struct HFONT__;
struct HBITMAP__;
struct HICON__;
struct HMENU__;
struct HRSRC__;
struct IMAGELIST__;
using HDC = HDC__*;
using HGDIOBJ = void*;
using HBRUSH = HBRUSH__*;
using HPEN = HPEN__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HICON = HICON__*;
using HCURSOR = HICON;
using HMENU = HMENU__*;
using HRSRC = HRSRC__*;
using HIMAGELIST = IMAGELIST__*;

// A resource name or type given as a number.
inline LPCWSTR MAKEINTRESOURCEW(UINT_PTR id) { return reinterpret_cast<LPCWSTR>(id); }
// TRUE when the name is a number (its value fits in the low word).
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }
