// The common controls of headless windows: buttons, edits, rich edits,
// statics, list boxes, combo boxes, list views, tree views, tabs, up-downs,
// progress bars, animations, date-time pickers and trackbars. Each is a
// state machine behind its window class: it answers its messages, takes the
// input a person gives (clicks, keys, characters) and sends its parent the
// notifications (WM_COMMAND and WM_NOTIFY) that follow. Nothing is drawn
// but what owner-drawn controls ask their parent to draw.
//
// A control keeps its state until it is destroyed; its notifications go to
// its parent by SendMessageW on the control's thread, and the control stays
// sound when the parent's answer to one of them changes or destroys it.
#pragma once

#include <string_view>

#include "platform/ui/window.h"

// The keys and buttons held during a mouse message (its wParam).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};

constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
constexpr DWORD ICC_ANIMATE_CLASS = 0x00000080;
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
constexpr DWORD ICC_DATE_CLASSES = 0x00000100;
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;

// Registers the window classes of every control (all of them, whatever the
// flags ask); TRUE when they are registered afterwards. Registering again
// does nothing.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
void InitCommonControls();

namespace platform {

// Registers the controls' window classes (as InitCommonControlsEx).
bool RegisterCommonControls();

// Creates a control of the window class as a child of parent, with the
// control ID, the window style (WS_CHILD is added), the window text and a
// rectangle at (0, 0) of the size given, owned by the calling thread; the
// classes are registered first. Null as CreateWindowExW.
HWND CreateControl(std::u16string_view class_name, HWND parent, int control_id, DWORD style,
                   std::u16string_view text = u"", int width = 200, int height = 100);

}  // namespace platform
