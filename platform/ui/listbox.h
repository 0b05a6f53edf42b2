// The list box control of headless windows: an unsorted list of text lines
// kept in memory, driven by the list box messages. Nothing is drawn.
#pragma once

#include "platform/ui/window.h"

// The class name of list box controls.
inline constexpr char16_t kListBoxClassName[] = u"ListBox";

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

namespace platform {

// Creates a list box control with the control ID as a child of parent, owned
// by the calling thread. Null as CreateHeadlessChildWindow.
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
