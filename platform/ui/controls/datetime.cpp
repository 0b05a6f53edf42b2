// Date-time pickers: a date and time of day, or no value with DTS_SHOWNONE.
// Messages set it silently, and DTM_SETSYSTEMTIME refuses a date that does not
// exist or lies outside the range; a person edits one field at a time and each
// change sends DTN_DATETIMECHANGE.
#include "platform/ui/controls/datetime.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "platform/ui/controls/control_internal.h"
#include "platform/win32/timezone.h"

namespace platform::controls {
namespace {

// Keeps a date and time, an optional range and a "none" state, and turns messages and keys into
// checked changes. Messages store a value without notifying; keys and digits alter a copy, which
// Change stores and reports only if it exists and lies in the range. Order serves the range test:
// it packs year to second into one number that sorts by time, with 13 and 32 as factors because
// months reach 12 and days 31; weekday and milliseconds do not count. The current field and the
// digits typed so far last from key to key.
long long Order(const SYSTEMTIME& t) {
  return ((((static_cast<long long>(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 +
         t.wSecond;
}

// The month is checked before DaysInMonth uses it. 29 February passes for 2024 and fails for 2023;
// the weekday is not looked at, since SetDayOfWeek works it out afterwards.
bool Exists(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 9999 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
         t.wMilliseconds < 1000;
}

void SetDayOfWeek(SYSTEMTIME* t) {
  t->wDayOfWeek = static_cast<WORD>(DayOfWeek(DaysFromCivil(t->wYear, t->wMonth, t->wDay)));
}

class DateTime : public Control {
 public:
  explicit DateTime(HWND hwnd) : Control(hwnd) {
    GetLocalTime(&value_);
    value_.wMilliseconds = 0;
  }

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case DTM_GETSYSTEMTIME: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lparam);
        if (out == nullptr) return GDT_ERROR;
        if (none_) return static_cast<LRESULT>(GDT_NONE);
        *out = value_;
        return static_cast<LRESULT>(GDT_VALID);
      }
      case DTM_SETSYSTEMTIME: {
        if (wparam == GDT_NONE) {
          if ((Style() & DTS_SHOWNONE) == 0) return FALSE;
          // Only the flag changes; value_ keeps its date, so switching the value back on with
          // space brings it back.
          none_ = true;
          return TRUE;
        }
        const auto* in = reinterpret_cast<const SYSTEMTIME*>(lparam);
        // The order matters: the null test has to come before the two checks that read the
        // structure.
        if (wparam != GDT_VALID || in == nullptr || !Exists(*in) || !InRange(*in)) return FALSE;
        value_ = *in;
        SetDayOfWeek(&value_);
        none_ = false;
        return TRUE;
      }
      case DTM_SETRANGE: {
        const auto* range = reinterpret_cast<const SYSTEMTIME*>(lparam);
        // Null without flags clears both limits; null with a flag is refused before the old limits
        // are touched.
        if (range == nullptr && wparam != 0) return FALSE;
        min_.reset();
        max_.reset();
        // Both limits are replaced on every call, so passing GDTR_MAX alone also drops an earlier
        // minimum. The array holds the minimum first and the maximum second.
        if ((wparam & GDTR_MIN) != 0) min_ = range[0];
        if ((wparam & GDTR_MAX) != 0) max_ = range[1];
        return TRUE;
      }
      case DTM_GETRANGE: {
        auto* range = reinterpret_cast<SYSTEMTIME*>(lparam);
        if (range == nullptr) return 0;
        range[0] = min_.value_or(SYSTEMTIME{});
        range[1] = max_.value_or(SYSTEMTIME{});
        // A limit that is not set was written as zeros, so the caller has to go by these flags.
        return (min_ ? GDTR_MIN : 0) | (max_ ? GDTR_MAX : 0);
      }
      case DTM_SETFORMATW: format_ = TextIn(lparam); return TRUE;
      case WM_KEYDOWN: Key(static_cast<UINT>(wparam)); return 0;
      case WM_CHAR: Digit(static_cast<char16_t>(wparam)); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  // DTS_TIMEFORMAT is 0x0009 and shares bit 0x1 with DTS_UPDOWN. Testing 0x8 alone keeps a date
  // picker with DTS_UPDOWN from passing for a time control.
  bool TimeFields() const { return (Style() & 0x8) != 0; }

  // Both ends belong to the range, and a missing limit lets everything through on its side.
  bool InRange(const SYSTEMTIME& t) const {
    return (!min_ || Order(t) >= Order(*min_)) && (!max_ || Order(t) <= Order(*max_));
  }

  // Points into the caller's structure, so writing through it changes that copy. The index must be
  // 0 to 2, which Key keeps by clamping.
  WORD* Field(SYSTEMTIME* t, int index) const {
    if (TimeFields()) {
      std::array<WORD*, 3> fields{&t->wHour, &t->wMinute, &t->wSecond};
      return fields[static_cast<std::size_t>(index)];
    }
    std::array<WORD*, 3> fields{&t->wYear, &t->wMonth, &t->wDay};
    return fields[static_cast<std::size_t>(index)];
  }

  std::pair<int, int> Limits(const SYSTEMTIME& t, int index) const {
    if (TimeFields()) return {0, index == 0 ? 23 : 59};
    switch (index) {
      case 0: return {1601, 9999};
      case 1: return {1, 12};
      default: return {1, static_cast<int>(DaysInMonth(t.wYear, t.wMonth))};
    }
  }

  // Makes the change a person asked for; the value stays when the result
  // does not exist or leaves the range.
  void Change(SYSTEMTIME next) {
    // Stepping the month from 31 March down to February gives the 28th or 29th instead of a date
    // that Exists would refuse.
    if (!TimeFields())
      next.wDay = static_cast<WORD>(std::min<unsigned>(next.wDay, DaysInMonth(next.wYear, next.wMonth)));
    if (!Exists(next) || !InRange(next)) return;
    SetDayOfWeek(&next);
    // Stored before Notify, so a parent that asks for the value while handling the notification
    // gets the new one.
    value_ = next;
    Notify();
  }

  void Notify() {
    NMDATETIMECHANGE notice{};
    notice.dwFlags = none_ ? static_cast<DWORD>(GDT_NONE) : static_cast<DWORD>(GDT_VALID);
    notice.st = value_;
    SendNotify(&notice.hdr, DTN_DATETIMECHANGE);
  }

  void Key(UINT key) {
    if (!Enabled()) return;
    if (key == VK_SPACE && (Style() & DTS_SHOWNONE) != 0) {
      none_ = !none_;
      Notify();
      return;
    }
    if (none_) return;
    switch (key) {
      case VK_LEFT:
        field_ = std::max(0, field_ - 1);
        typed_ = 0;
        return;
      case VK_RIGHT:
        field_ = std::min(2, field_ + 1);
        typed_ = 0;
        return;
      case VK_UP:
      case VK_DOWN: {
        SYSTEMTIME next = value_;
        WORD* field = Field(&next, field_);
        const auto [low, high] = Limits(next, field_);
        // Computed as int, because 0 - 1 in a WORD would become 65535 and miss the low check.
        // Wrapping does not carry: minute 59 steps to 0 and the hour stays.
        int stepped = *field + (key == VK_UP ? 1 : -1);
        if (stepped > high) stepped = low;
        if (stepped < low) stepped = high;
        *field = static_cast<WORD>(stepped);
        typed_ = 0;
        Change(next);
        return;
      }
      default: return;
    }
  }

  void Digit(char16_t ch) {
    if (!Enabled() || none_ || ch < u'0' || ch > u'9') return;
    SYSTEMTIME next = value_;
    const auto [low, high] = Limits(next, field_);
    typed_ = typed_ * 10 + (ch - u'0');
    // A number over the limit starts again from the last digit: in the month field 1 then 2 gives
    // 12, and a further 5 makes 125, which becomes 5.
    if (typed_ > high) typed_ = ch - u'0';
    if (typed_ < low && !TimeFields() && field_ == 0) {
      // A year is taken once it has four digits.
      return;
    }
    *Field(&next, field_) = static_cast<WORD>(typed_);
    // typed_ stays even when the change is refused, so "05" works in the day field: day 0 is
    // turned down, then 5 is taken.
    Change(next);
  }

  SYSTEMTIME value_{};
  bool none_ = false;
  std::optional<SYSTEMTIME> min_;
  std::optional<SYSTEMTIME> max_;
  std::u16string format_;
  int field_ = 0;
  // The number typed so far in the current field; moving to another field or stepping resets it to
  // 0.
  int typed_ = 0;
};

}  // namespace

std::unique_ptr<Control> MakeDateTime(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<DateTime>(hwnd);
}

}  // namespace platform::controls
