// Button controls by the low four bits of the style: push buttons, two- and
// three-state check boxes, radio buttons and group boxes, with the window
// system's class name, kinds and BM_ messages; a click sends BN_CLICKED once,
// and automatic check boxes and radio buttons change their own check.
#include "platform/ui/controls/button.h"

#include "platform/ui/controls/control_internal.h"
#include "platform/win32/ascii.h"

namespace platform::controls {
namespace {

class Button : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case BM_GETCHECK: return static_cast<LRESULT>(HasCheck() ? check_ : BST_UNCHECKED);
      case BM_SETCHECK: SetCheck(wparam); return 0;
      case BM_GETSTATE: return static_cast<LRESULT>((HasCheck() ? check_ : 0) | (pushed_ ? BST_PUSHED : 0));
      case BM_SETSTATE: pushed_ = wparam != 0; return 0;
      case BM_SETSTYLE:
        SetWindowLongPtrW(hwnd(), GWL_STYLE,
                          static_cast<LONG_PTR>((Style() & ~0xFFFFu) | (static_cast<DWORD>(wparam) & 0xFFFFu)));
        return 0;
      case BM_CLICK:
        // One press and one release: one click.
        Handle(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        Handle(WM_LBUTTONUP, 0, 0);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (!TakesInput()) return 0;
        pushed_ = true;
        if (message == WM_LBUTTONDBLCLK && (Style() & BS_NOTIFY) != 0) SendCommand(BN_DOUBLECLICKED);
        return 0;
      case WM_LBUTTONUP: {
        const LONG x = GET_X_LPARAM(lparam);
        const LONG y = GET_Y_LPARAM(lparam);
        const bool inside = x >= 0 && x < Width() && y >= 0 && y < Height();
        if (Release() && inside) Click();
        return 0;
      }
      case WM_KEYDOWN:
        if (wparam == VK_SPACE && TakesInput()) pushed_ = true;
        return 0;
      case WM_KEYUP:
        if (wparam == VK_SPACE && Release()) Click();
        return 0;
      case WM_GETDLGCODE:
        if (Kind() == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (Kind() == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio()) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return Kind() == BS_GROUPBOX ? DLGC_STATIC : DLGC_BUTTON;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  DWORD Kind() const { return Style() & BS_TYPEMASK; }
  bool IsRadio() const { return Kind() == BS_RADIOBUTTON || Kind() == BS_AUTORADIOBUTTON; }
  bool HasCheck() const {
    const DWORD kind = Kind();
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE || IsRadio();
  }
  bool ThreeState() const { return Kind() == BS_3STATE || Kind() == BS_AUTO3STATE; }
  bool TakesInput() const { return Enabled() && Kind() != BS_GROUPBOX; }

  void SetCheck(WPARAM state) {
    if (!HasCheck()) return;
    if (state == BST_INDETERMINATE && ThreeState()) {
      check_ = BST_INDETERMINATE;
    } else {
      check_ = state != BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
    }
  }

  // Ends a press; true when there was one to end.
  bool Release() {
    const bool was_pushed = pushed_;
    pushed_ = false;
    return was_pushed && TakesInput();
  }

  // The state changes here once per click, never on the press and again on
  // the release.
  void Click() {
    switch (Kind()) {
      case BS_AUTOCHECKBOX: check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
      case BS_AUTO3STATE: check_ = (check_ + 1) % 3; break;
      case BS_AUTORADIOBUTTON:
        check_ = BST_CHECKED;
        ClearGroup();
        break;
      default: break;
    }
    SendCommand(BN_CLICKED);
  }

  // Clears the other radio buttons of the group.
  void ClearGroup() const {
    HWND first = hwnd();
    while ((GetWindowLongPtrW(first, GWL_STYLE) & WS_GROUP) == 0) {
      HWND previous = GetWindow(first, GW_HWNDPREV);
      if (previous == nullptr) break;
      first = previous;
    }
    for (HWND sibling = first; sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
      const auto style = static_cast<DWORD>(GetWindowLongPtrW(sibling, GWL_STYLE));
      if (sibling != first && (style & WS_GROUP) != 0) break;
      if (sibling == hwnd() || !IsRadioButton(sibling, style)) continue;
      SendMessageW(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }

  static bool IsRadioButton(HWND hwnd, DWORD style) {
    char16_t name[16];
    // Class names are matched ignoring case: a template names the class as
    // it likes ("BUTTON", "Button").
    if (GetClassNameW(hwnd, name, 16) == 0 || !EqualsNoCaseAscii(name, kButtonClassName)) return false;
    return (style & BS_TYPEMASK) == BS_RADIOBUTTON || (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
  }

  WPARAM check_ = BST_UNCHECKED;
  bool pushed_ = false;
};

}  // namespace

std::unique_ptr<Control> MakeButton(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<Button>(hwnd);
}

}  // namespace platform::controls
