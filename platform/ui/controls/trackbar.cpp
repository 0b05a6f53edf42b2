// Trackbars: a thumb position inside a range (0 to 100 until one is set). A
// person moves it by keys or by clicking a point of the bar, stopping at the
// limits, and the parent gets WM_HSCROLL (WM_VSCROLL when vertical) with the
// move's code and then TB_ENDTRACK; TBM_SETPOS moves it silently.
#include "platform/ui/controls/trackbar.h"

#include <algorithm>

#include "platform/ui/controls/control_internal.h"

namespace platform::controls {
namespace {

// Turns window messages into changes of one position held between two limits. Handle answers
// queries and silent changes straight from the fields, while keys and clicks go through Move, the
// one place that notifies the parent. SetRange and Move both clamp, so low_ <= position_ <= high_
// holds between messages, and std::clamp needs its limits in that order.
class Trackbar : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case TBM_GETPOS: return position_;
      case TBM_GETRANGEMIN: return low_;
      case TBM_GETRANGEMAX: return high_;
      case TBM_SETPOS: position_ = std::clamp(static_cast<int>(lparam), low_, high_); return 0;
      case TBM_SETRANGE:
        // Each half is read as signed, so a packed 0xFFF6 is the limit -10, not 65526.
        SetRange(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lparam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lparam))));
        return 0;
      case TBM_SETRANGEMIN: SetRange(static_cast<int>(lparam), high_); return 0;
      case TBM_SETRANGEMAX: SetRange(low_, static_cast<int>(lparam)); return 0;
      case TBM_SETTICFREQ: return 0;
      case TBM_SETPAGESIZE: {
        const int old = page_;
        page_ = static_cast<int>(lparam);
        return old;
      }
      case TBM_GETPAGESIZE: return page_;
      case TBM_SETLINESIZE: {
        const int old = line_;
        line_ = static_cast<int>(lparam);
        return old;
      }
      case TBM_GETLINESIZE: return line_;
      case WM_KEYDOWN: Key(static_cast<UINT>(wparam)); return 0;
      case WM_LBUTTONDOWN: {
        if (!Enabled()) return 0;
        const bool vertical = (Style() & TBS_VERT) != 0;
        const LONG at = vertical ? GET_Y_LPARAM(lparam) : GET_X_LPARAM(lparam);
        // The offset of the last pixel, which thus maps to high_; at least 1, so the division
        // below never meets zero.
        const LONG length = std::max<LONG>(1, (vertical ? Height() : Width()) - 1);
        const long long span = static_cast<long long>(high_) - low_;
        // Multiplies in 64 bits before dividing: at 50 with length 200 and range 0 to 100 gives
        // 25.
        Move(static_cast<int>(low_ + std::clamp<long long>(at, 0, length) * span / length), TB_THUMBPOSITION);
        return 0;
      }
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  void SetRange(int low, int high) {
    low_ = low;
    // A maximum below the minimum is raised to it: raising the minimum of 0 to 100 to 150 leaves
    // 150 to 150.
    high_ = std::max(low, high);
    position_ = std::clamp(position_, low_, high_);
  }

  void Key(UINT key) {
    if (!Enabled()) return;
    switch (key) {
      case VK_LEFT:
      case VK_UP: Move(position_ - line_, TB_LINEUP); return;
      case VK_RIGHT:
      case VK_DOWN: Move(position_ + line_, TB_LINEDOWN); return;
      case VK_PRIOR: Move(position_ - page_, TB_PAGEUP); return;
      // May ask for a place past the limit: 95 plus a page of 20 is 115, which Move cuts to 100.
      case VK_NEXT: Move(position_ + page_, TB_PAGEDOWN); return;
      case VK_HOME: Move(low_, TB_TOP); return;
      case VK_END: Move(high_, TB_BOTTOM); return;
      default: return;
    }
  }

  void Move(int position, WORD code) {
    position_ = std::clamp(position, low_, high_);
    const UINT scroll = (Style() & TBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
    // Other codes carry 0, so the parent asks for the position with TBM_GETPOS.
    const WORD shown = code == TB_THUMBPOSITION ? static_cast<WORD>(position_) : 0;
    // Sent after position_ is stored, so a parent asking during the call reads the new value; sent
    // even when the position stayed at a limit.
    SendMessageW(Parent(), scroll, MAKEWPARAM(code, shown), reinterpret_cast<LPARAM>(hwnd()));
    SendMessageW(Parent(), scroll, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(hwnd()));
  }

  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
  int line_ = 1;
  int page_ = 20;
};

}  // namespace

std::unique_ptr<Control> MakeTrackbar(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<Trackbar>(hwnd);
}

}  // namespace platform::controls
