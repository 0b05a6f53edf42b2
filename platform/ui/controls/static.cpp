// Static controls: labels, frames, icons and bitmaps. A static keeps its text
// and the image it is given (answering the previous one); with SS_NOTIFY a
// click sends STN_CLICKED and a double click STN_DBLCLK, otherwise it takes no
// input.
#include "platform/ui/controls/static.h"

#include "platform/ui/controls/control_internal.h"

namespace platform::controls {
namespace {

class Static : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case STM_SETIMAGE: {
        if (wparam != IMAGE_BITMAP && wparam != IMAGE_ICON) return 0;
        LPARAM& slot = wparam == IMAGE_BITMAP ? bitmap_ : icon_;
        const LPARAM old = slot;
        slot = lparam;
        return old;
      }
      case STM_GETIMAGE: return wparam == IMAGE_BITMAP ? bitmap_ : (wparam == IMAGE_ICON ? icon_ : 0);
      case STM_SETICON: {
        const LPARAM old = icon_;
        icon_ = static_cast<LPARAM>(wparam);
        return old;
      }
      case STM_GETICON: return icon_;
      case WM_LBUTTONDOWN:
        if (Notifies()) SendCommand(STN_CLICKED);
        return 0;
      case WM_LBUTTONDBLCLK:
        if (Notifies()) SendCommand(STN_DBLCLK);
        return 0;
      case WM_GETDLGCODE: return DLGC_STATIC;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  bool Notifies() const { return Enabled() && (Style() & SS_NOTIFY) != 0; }

  LPARAM bitmap_ = 0;
  LPARAM icon_ = 0;
};

}  // namespace

std::unique_ptr<Control> MakeStatic(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<Static>(hwnd);
}

}  // namespace platform::controls
