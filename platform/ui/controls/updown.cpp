// Up-down controls: a position inside a range (100 to 0 until one is set, so
// "up" counts down), shown in a buddy window as decimal text with
// UDS_SETBUDDYINT; UDS_AUTOBUDDY takes the control made just before as the
// buddy. A click steps the position, stopping at the limits or wrapping with
// UDS_WRAP, and the buddy's text follows.
#include "platform/ui/controls/updown.h"

#include <algorithm>
#include <string>

#include "platform/ui/controls/control_internal.h"
#include "platform/win32/hex.h"

namespace platform::controls {
namespace {

// The limits and position_ are kept here, but the buddy's text is a second copy of the number. A
// read or a step takes the text in first through ReadPosition, and a set or a step writes it back
// through ShowInBuddy, so what a person typed counts before the next step is worked out. lower_
// may be above upper_, so clamping goes through Low and High.
class UpDown : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_CREATE:
        if ((Style() & UDS_AUTOBUDDY) != 0) buddy_ = GetWindow(hwnd(), GW_HWNDPREV);
        ShowInBuddy();
        return 0;
      case UDM_SETRANGE:
        // The upper limit is in the low word and the lower one in the high word. The SHORT casts
        // keep the sign, so a word of 0xFFFF gives -1 and not 65535.
        SetRange(static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lparam))),
                 static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lparam))));
        return 0;
      case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(upper_), static_cast<WORD>(lower_));
      case UDM_SETRANGE32: SetRange(static_cast<int>(wparam), static_cast<int>(lparam)); return 0;
      case UDM_GETRANGE32:
        if (wparam != 0) *reinterpret_cast<int*>(wparam) = lower_;
        if (lparam != 0) *reinterpret_cast<int*>(lparam) = upper_;
        return 0;
      case UDM_SETPOS: return SetPosition(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lparam))));
      case UDM_SETPOS32: return SetPosition(static_cast<int>(lparam));
      case UDM_GETPOS: {
        bool error = false;
        const int position = ReadPosition(&error);
        return MAKELONG(static_cast<WORD>(position), error ? 1 : 0);
      }
      case UDM_GETPOS32: {
        bool error = false;
        const int position = ReadPosition(&error);
        if (lparam != 0) *reinterpret_cast<BOOL*>(lparam) = error ? TRUE : FALSE;
        return position;
      }
      case UDM_SETBUDDY: {
        HWND old = buddy_;
        buddy_ = reinterpret_cast<HWND>(wparam);
        ShowInBuddy();
        return reinterpret_cast<LRESULT>(old);
      }
      case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(buddy_);
      case UDM_SETBASE: {
        if (wparam != 10 && wparam != 16) return 0;
        const int old = base_;
        base_ = static_cast<int>(wparam);
        return old;
      }
      case UDM_GETBASE: return base_;
      case WM_LBUTTONDOWN: {
        const bool horizontal = (Style() & UDS_HORZ) != 0;
        // y grows downwards, so the upper half has the smaller y, while in a horizontal control
        // the upper limit lies to the right.
        const bool towards_upper =
            horizontal ? GET_X_LPARAM(lparam) >= Width() / 2 : GET_Y_LPARAM(lparam) < Height() / 2;
        Step(towards_upper);
        return 0;
      }
      case WM_KEYDOWN:
        if (wparam == VK_UP || wparam == VK_RIGHT) Step(true);
        if (wparam == VK_DOWN || wparam == VK_LEFT) Step(false);
        return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  int Low() const { return std::min(lower_, upper_); }
  int High() const { return std::max(lower_, upper_); }

  void SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // A narrower range pulls the position in at once, but the buddy's text stays as it was until
    // the next ShowInBuddy.
    position_ = std::clamp(position_, Low(), High());
  }

  LRESULT SetPosition(int position) {
    const int old = position_;
    position_ = std::clamp(position, Low(), High());
    ShowInBuddy();
    return old;
  }

  bool HasBuddyInt() const { return buddy_ != nullptr && IsWindow(buddy_) && (Style() & UDS_SETBUDDYINT) != 0; }

  void ShowInBuddy() const {
    if (!HasBuddyInt()) return;
    std::u16string text;
    if (base_ == 16) {
      auto value = static_cast<unsigned>(position_);
      // The loop body runs at least once, so 0 gives 0x0. The unsigned copy shows a negative
      // position as its two's complement, with eight digits for -1.
      do {
        text.insert(text.begin(), static_cast<char16_t>(platform::HexDigit(value % 16)));
        value /= 16;
      } while (value != 0);
      text.insert(0, u"0x");
    } else {
      for (const char ch : std::to_string(position_)) text.push_back(static_cast<char16_t>(ch));
    }
    SetWindowTextW(buddy_, text.c_str());
  }

  // The position, taken from the buddy's text first.
  int ReadPosition(bool* error) {
    *error = false;
    if (!HasBuddyInt()) return position_;
    const int length = GetWindowTextLengthW(buddy_);
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    GetWindowTextW(buddy_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    long long value = 0;
    bool negative = false;
    std::size_t at = 0;
    while (at < text.size() && text[at] == u' ') ++at;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    const std::size_t digits_start = at;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
      // The cap keeps a long run of digits from overflowing, and it still lies beyond any int, so
      // such a number counts as out of range.
      value = std::min<long long>(value * 10 + (text[at] - u'0'), 1LL << 40);
    }
    // An empty text, a lone sign or anything after the digits, even a space, is an error and
    // leaves position_ alone.
    if (at == digits_start || at != text.size()) {
      *error = true;
      return position_;
    }
    if (negative) value = -value;
    if (value < Low() || value > High()) *error = true;
    position_ = static_cast<int>(std::clamp<long long>(value, Low(), High()));
    return position_;
  }

  void Step(bool towards_upper) {
    if (!Enabled()) return;
    bool ignored = false;
    ReadPosition(&ignored);
    // The sign turns with the direction of the range: with lower 100 and upper 0 a step towards
    // the upper limit is -1, with 0 to 100 it is +1.
    const int delta = (upper_ >= lower_) == towards_upper ? 1 : -1;
    NMUPDOWN notice{};
    notice.iPos = position_;
    notice.iDelta = delta;
    if (SendNotify(&notice.hdr, UDN_DELTAPOS) != 0) return;
    // iDelta is read back after the notification, so the parent may change the size or the sign of
    // the step. The 64-bit sum can't overflow.
    long long next = static_cast<long long>(position_) + notice.iDelta;
    // Wrapping lands on the opposite limit and drops the excess: in 0 to 10, position 9 with a
    // step of 5 gives 0, not 4.
    if (next > High()) next = (Style() & UDS_WRAP) != 0 ? Low() : High();
    if (next < Low()) next = (Style() & UDS_WRAP) != 0 ? High() : Low();
    position_ = static_cast<int>(next);
    ShowInBuddy();
    const UINT scroll = (Style() & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
    // The high word carries only the low 16 bits of the position.
    SendMessageW(Parent(), scroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position_)),
                 reinterpret_cast<LPARAM>(hwnd()));
  }

  int lower_ = 100;
  int upper_ = 0;
  int position_ = 0;
  int base_ = 10;
  HWND buddy_ = nullptr;
};

}  // namespace

std::unique_ptr<Control> MakeUpDown(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<UpDown>(hwnd);
}

}  // namespace platform::controls
