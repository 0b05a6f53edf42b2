// The dialog manager: dialogs made from binary templates (the standard
// layout, DLGTEMPLATE with DLGITEMTEMPLATE items, or the extended one,
// signature 0xFFFF at byte 2), their controls created by class atom or class
// name, dialog units, the default button, WM_INITDIALOG, keyboard handling
// (IsDialogMessageW) and modal runs on any thread.
//
// Dialog units: the dialog's font has a base unit of 6 by 13 pixels, so a
// horizontal unit is 6 / 4 pixels and a vertical one 13 / 8 (MulDiv, rounded
// to nearest) whatever font the template names.
//
// A control whose class no one registered is created as a plain window of
// that class name (DefWindowProcW), so a template always loads; the control
// library registers the standard classes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/pickers.h"  // IDOK, IDCANCEL, MessageBoxW
#include "platform/ui/resources.h"
#include "platform/ui/window.h"

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr DWORD DS_SETFOREGROUND = 0x200;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
constexpr WORD DC_HASDEFID = 0x534B;

// Button messages the dialog manager sends (default button, check buttons).
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0x0000;
constexpr WPARAM BST_CHECKED = 0x0001;
constexpr WPARAM BST_INDETERMINATE = 0x0002;

constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

// Creates a modeless dialog from the template (owned by the calling thread):
// the dialog window (class "#32770", style, rectangle in dialog units turned
// to pixels, caption), then each item's control in template order (WS_CHILD
// added; class atoms 0x80 to 0x85 are Button, Edit, Static, ListBox,
// ScrollBar and ComboBox), WM_SETFONT to each, then WM_INITDIALOG with
// dwInitParam to the dialog procedure; the focus goes to the first
// WS_TABSTOP control unless it answered FALSE. Null with
// ERROR_INVALID_PARAMETER for a null or malformed template (the bytes are
// read only up to the end of the template they describe, which a caller
// with a size should check with platform::ParseDialogTemplate first),
// ERROR_INVALID_WINDOW_HANDLE for a missing parent, or when a control cannot
// be created (the dialog is destroyed again).
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam);
// The same from the RT_DIALOG resource of the module (null: the current
// resource module); ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);

// Runs the dialog modally on the calling thread: creates it, disables the
// owner (hWndParent) while it runs, shows it, and runs a message loop that
// passes every message through IsDialogMessageW until EndDialog; destroys
// the dialog and answers EndDialog's result. -1 when the dialog could not be
// made. A WM_QUIT ends the loop (it stays queued for the outer loop) and
// answers 0.
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);

// Ends a modal dialog with the result (the loop ends after the message being
// handled; the dialog is hidden at once). From another thread it wakes the
// dialog's loop. For a modeless dialog it only records the result and hides
// it. FALSE for a window that is no dialog.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

// Handles the keyboard messages meant for the dialog or its controls: Tab and
// Shift+Tab move the focus in tab order, Enter presses the default button
// (DM_GETDEFID; IDOK without one) when it is enabled, Escape presses Cancel,
// Space on a button sends BM_CLICK; a control that asks for the key
// (WM_GETDLGCODE) gets it. Other messages for the dialog or its controls are
// dispatched. TRUE when the message was the dialog's (handled), FALSE when it
// belongs to no window of the dialog.
BOOL IsDialogMessageW(HWND hDlg, MSG* lpMsg);

// The default handling of dialogs: what the dialog manager does when the
// dialog procedure answers FALSE (WM_CLOSE sends IDCANCEL when there is a
// Cancel control or none, DM_GETDEFID / DM_SETDEFID, WM_NEXTDLGCTL).
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

// The next (or previous) control with WS_TABSTOP that is visible and enabled,
// wrapping around; hCtl null: the first. Null when there is none.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

// Dialog units of the dialog to pixels.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
// The base units of the system font, MAKELONG(x, y).
LONG GetDialogBaseUnits();

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// *lpTranslated FALSE (and 0) for a text that is not a number in range.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Checks nIDCheckButton and unchecks the others of the range.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

namespace platform {

// A class or title field of a template: an ordinal (0xFFFF then a WORD), a
// text, or nothing (a single 0 WORD).
struct TemplateName {
  enum class Kind { kNone, kOrdinal, kText };
  Kind kind = Kind::kNone;
  WORD ordinal = 0;
  std::u16string text;
  bool operator==(const TemplateName&) const = default;
};

struct DialogItemTemplate {
  DWORD helpId = 0;  // extended layout only
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  DWORD id = 0;  // a WORD in the standard layout
  TemplateName windowClass;
  TemplateName title;
  std::vector<BYTE> creationData;
  std::size_t offset = 0;  // where the item begins in the template
};

struct DialogTemplate {
  bool extended = false;
  WORD version = 0;  // extended: the dlgVer word (1)
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  TemplateName menu;
  TemplateName windowClass;
  std::u16string title;
  // Present with DS_SETFONT.
  WORD pointSize = 0;
  WORD weight = 0;   // extended only
  BYTE italic = 0;   // extended only
  BYTE charSet = 0;  // extended only
  std::u16string typeface;
  std::vector<DialogItemTemplate> items;
  std::size_t size = 0;  // bytes from the start to the end of the last item
};

// Walks a template of `size` bytes (either layout) without reading past its
// end. nullopt when it is cut short, an item count promises more items than
// there are bytes, or a text is unterminated.
std::optional<DialogTemplate> ParseDialogTemplate(const BYTE* bytes, std::size_t size);

// Dialog units to pixels (as MapDialogRect).
RECT DialogUnitsToPixels(const RECT& units);

// Called on the dialog's thread when a dialog has been initialised (after
// WM_INITDIALOG) and, for a modal one, just before its loop takes the first
// message: automation uses it to drive a dialog inside its modal loop.
// Answers the previous hook; an empty hook removes it.
using DialogReadyHook = std::function<void(HWND dialog, bool modal)>;
DialogReadyHook SetDialogReadyHook(DialogReadyHook hook);

// The dialog's state: whether EndDialog ended it and with what.
struct DialogState {
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
};
std::optional<DialogState> GetDialogState(HWND dialog);

}  // namespace platform
