// Progress bars: a position inside a range (0 to 100 until one is set) that
// moves by message only; a position outside the range goes to the nearest
// limit, PBM_STEPIT past the upper limit starts again from the lower one, and
// messages that move it answer the old position.
#include "platform/ui/controls/progress.h"

#include <algorithm>

#include "platform/ui/controls/control_internal.h"

namespace platform::controls {
namespace {

// Keeps a progress bar's range, position, step, colour and state in plain fields, and Handle
// answers each PBM_ message from them. Range changes go through SetRange and absolute or relative
// moves through Move, while stepping has its own wrapping arithmetic. Each of these paths ends by
// clamping, so low_ <= position_ <= high_ holds between messages.
class Progress : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case PBM_SETRANGE: {
        // Packed before SetRange overwrites the limits. Only the low 16 bits of each limit fit, so
        // wider ranges come back whole only through PBM_GETRANGE.
        const LRESULT old = MAKELONG(static_cast<WORD>(low_), static_cast<WORD>(high_));
        SetRange(LOWORD(static_cast<DWORD_PTR>(lparam)), HIWORD(static_cast<DWORD_PTR>(lparam)));
        return old;
      }
      case PBM_SETRANGE32: {
        const LRESULT old = MAKELONG(static_cast<WORD>(low_), static_cast<WORD>(high_));
        SetRange(static_cast<int>(wparam), static_cast<int>(lparam));
        return old;
      }
      case PBM_GETRANGE: {
        // A null pointer only skips the copy; the limit picked by wparam is still answered.
        if (auto* range = reinterpret_cast<PBRANGE*>(lparam)) *range = PBRANGE{low_, high_};
        return wparam != 0 ? low_ : high_;
      }
      case PBM_SETPOS: return Move(static_cast<int>(wparam));
      case PBM_DELTAPOS: return Move(position_ + static_cast<int>(wparam));
      case PBM_GETPOS: return position_;
      case PBM_SETSTEP: {
        const int old = step_;
        step_ = static_cast<int>(wparam);
        return old;
      }
      case PBM_GETSTEP: return step_;
      case PBM_STEPIT: {
        const int old = position_;
        long long next = static_cast<long long>(position_) + step_;
        // Wraps by the overshoot, counting both limits as positions: with 0 to 100, position 95
        // and step 10, next is 105 and becomes 0 + (105 - 100 - 1) % 101 = 4. The long long
        // arithmetic keeps the sum from overflowing int.
        if (next > high_) next = low_ + (next - high_ - 1) % (static_cast<long long>(high_) - low_ + 1);
        // A negative step does not wrap; it stops at low_ here.
        position_ = static_cast<int>(std::clamp<long long>(next, low_, high_));
        return old;
      }
      case PBM_SETBARCOLOR: {
        const LPARAM old = colour_;
        colour_ = lparam;
        return old;
      }
      case PBM_SETMARQUEE: marquee_ = wparam != 0; return TRUE;
      case PBM_SETSTATE: {
        const WPARAM old = state_;
        // A value outside the known states changes nothing, and the current state is still
        // answered.
        if (wparam >= PBST_NORMAL && wparam <= PBST_PAUSED) state_ = wparam;
        return static_cast<LRESULT>(old);
      }
      case PBM_GETSTATE: return static_cast<LRESULT>(state_);
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  void SetRange(int low, int high) {
    low_ = low;
    // A reversed range collapses onto its lower limit (50 and 20 give 50 to 50), because
    // std::clamp requires low_ <= high_.
    high_ = std::max(low, high);
    position_ = std::clamp(position_, low_, high_);
  }

  LRESULT Move(int position) {
    const int old = position_;
    position_ = std::clamp(position, low_, high_);
    return old;
  }

  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
  int step_ = 10;
  LPARAM colour_ = 0;
  WPARAM state_ = PBST_NORMAL;
  bool marquee_ = false;
};

}  // namespace

std::unique_ptr<Control> MakeProgress(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<Progress>(hwnd);
}

}  // namespace platform::controls
