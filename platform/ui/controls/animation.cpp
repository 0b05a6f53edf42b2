// Animation controls: nothing is played; the control records what it was asked
// to show (the "AVI" clip opened from a resource module, the frames and repeats
// of ACM_PLAY), and a clip that is not there leaves the control closed.
#include "platform/ui/controls/animation.h"

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/resources.h"

namespace platform {
namespace controls {
namespace {

// Turns animation messages into changes of one AnimationState, which GetAnimationState copies out
// for callers. A clip has to be opened before ACM_PLAY is accepted, and both that message and
// ACS_AUTOPLAY go through Play. Play and Stop notify the parent only when the playing flag really
// changes. Frame numbers arrive as 16-bit words, so 0xFFFF is turned into -1 and 0 to 65534 stay
// as they are.
int Frame(WORD word) { return word == 0xFFFF ? -1 : static_cast<int>(word); }

}  // namespace

class Animation : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case ACM_OPENW: {
        // Has to come before the reset: Stop reads the playing flag, and clearing it first would
        // lose the ACN_STOP of a running clip.
        Stop();
        state_ = AnimationState{};
        if (lparam == 0) return TRUE;
        const auto name = reinterpret_cast<LPCWSTR>(lparam);
        if (FindResourceW(reinterpret_cast<HMODULE>(wparam), name, u"AVI") == nullptr) return FALSE;
        state_.open = true;
        state_.clip = IS_INTRESOURCE(name) ? reinterpret_cast<UINT_PTR>(name) : 0;
        if ((Style() & ACS_AUTOPLAY) != 0) Play(-1, 0, -1);
        return TRUE;
      }
      case ACM_PLAY:
        if (!state_.open) return FALSE;
        // The cast through LONG keeps a 32-bit 0xFFFFFFFF as -1, repeat without end.
        Play(static_cast<int>(static_cast<LONG>(wparam)), Frame(LOWORD(static_cast<DWORD_PTR>(lparam))),
             Frame(HIWORD(static_cast<DWORD_PTR>(lparam))));
        return TRUE;
      case ACM_STOP: Stop(); return TRUE;
      case ACM_ISPLAYING: return state_.playing ? TRUE : FALSE;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

  const AnimationState& state() const { return state_; }

 private:
  void Play(int repeat, int from, int to) {
    state_.from = from;
    state_.to = to;
    state_.repeat = repeat;
    if (repeat == 0) {
      Stop();
      state_.still_frame = from;
      return;
    }
    const bool was_playing = state_.playing;
    state_.playing = true;
    ++state_.plays;
    // Playing again while already playing raises plays but sends no second ACN_START.
    if (!was_playing) SendCommand(ACN_START);
  }

  void Stop() {
    if (!state_.playing) return;
    state_.playing = false;
    SendCommand(ACN_STOP);
  }

  AnimationState state_;
};

std::unique_ptr<Control> MakeAnimation(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<Animation>(hwnd);
}

}  // namespace controls

AnimationState GetAnimationState(HWND animation) {
  // The shared pointer keeps the control alive until its state has been copied.
  const std::shared_ptr<controls::Control> control = controls::FindControl(animation);
  const auto* found = dynamic_cast<const controls::Animation*>(control.get());
  return found == nullptr ? AnimationState{} : found->state();
}

}  // namespace platform
