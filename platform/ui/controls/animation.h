// Animation controls (kAnimateClassName): nothing is played; the control
// records what it was asked to show. ACM_OPENW opens a clip, an "AVI"
// resource of the module named by wParam (null: the current resource module)
// with the number or name lParam, and closes it when lParam is null; a clip
// that is not there leaves the control closed (FALSE). ACM_PLAY plays frames
// LOWORD(lParam) to HIWORD(lParam) (0xFFFF: the last frame) wParam times (-1:
// without end); a count of 0 shows the first frame given as a still picture.
// ACS_AUTOPLAY plays a clip as it opens. Starting and stopping send ACN_START
// and ACN_STOP.
#pragma once

#include "platform/ui/controls/controls.h"

inline constexpr char16_t kAnimateClassName[] = u"SysAnimate32";

constexpr DWORD ACS_CENTER = 0x0001;
constexpr DWORD ACS_TRANSPARENT = 0x0002;
constexpr DWORD ACS_AUTOPLAY = 0x0004;
constexpr DWORD ACS_TIMER = 0x0008;

constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_OPENW = WM_USER + 103;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;

constexpr WORD ACN_START = 1;
constexpr WORD ACN_STOP = 2;

namespace platform {

// What an animation control shows.
struct AnimationState {
  bool open = false;
  UINT_PTR clip = 0;  // the clip's resource number (0 for one opened by name)
  bool playing = false;
  int from = 0;  // the frames played, -1 for the last frame
  int to = -1;
  int repeat = 0;        // -1: without end
  int still_frame = -1;  // the frame shown while not playing; -1 the last
  int plays = 0;         // how many times ACM_PLAY started the clip
};

// The state of an animation control; a closed state for another window.
AnimationState GetAnimationState(HWND animation);

}  // namespace platform
