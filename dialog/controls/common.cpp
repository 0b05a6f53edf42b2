// The remaining common controls: a spin control keeps a number inside its range
// and follows its buddy edit, a progress bar follows a running task's progress
// reports, an animation plays while the thread it watches runs, and a date-time
// picker shows and writes back the date or the time of day of a time value.
// Slider and tab controls are only bound, laid out and enabled.
#include "dialog/controls/common.h"

#include "core/time/time.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "dialog/wizard/process_run.h"
#include "infoblock/rules/action_thread.h"
#include "platform/ui/controls/animation.h"
#include "platform/ui/controls/datetime.h"
#include "platform/ui/controls/progress.h"
#include "platform/ui/controls/updown.h"
#include "platform/ui/window.h"

// Values pass between a bound source value and a Windows control in two steps: DoDataExchange
// fills the control through window messages, and SaveValue reads it back into the source. The spin
// and progress classes also keep the window handle from that exchange, because their later
// callbacks receive no handle. The progress and animation classes store their typed item in
// AttachItem, and an item of another kind leaves a null pointer that later calls test. Missing
// handles or values mostly end a call quietly with TRUE.
IMPLEMENT_DYNCREATE(CVOKDlgCtrlSpin, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlSlider, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlTab, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlProgress, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlAnimation, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlDateTime, CVOKDlgCtrl)

// --- Spin ---------------------------------------------------------------------------------

BOOL CVOKDlgCtrlSpin::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if (control != nullptr) SetHwnd(control);
  mDWORD number;
  // A source that can't be read as a number leaves the control's range and position untouched.
  if (GetSourceValue() == nullptr || !number.SetFrom(GetSourceValue())) return TRUE;
  if (control == nullptr) return TRUE;
  // Numbers above INT_MAX are past any maximum a spin can hold.
  long long position = number.GetValue();
  // The comparison runs in 64 bits, so a stored 4294967295 with a maximum of 100 becomes 100
  // instead of turning into -1.
  if (position > GetMaximum()) position = GetMaximum();
  if (position < GetMinimum()) position = GetMinimum();
  // The range has to be set before the position, since the control limits a new position to its
  // current range.
  SendMessageW(control, UDM_SETRANGE32, static_cast<WPARAM>(GetMinimum()), static_cast<LPARAM>(GetMaximum()));
  SendMessageW(control, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
  return TRUE;
}

BOOL CVOKDlgCtrlSpin::SaveValue(VOKDataExchange* /*exchange*/, HWND control) {
  if (control == nullptr || GetSourceValue() == nullptr) return TRUE;
  const mDWORD position(static_cast<DWORD>(SendMessageW(control, UDM_GETPOS32, 0, 0)));
  GetSourceValue()->SetFrom(&position);
  return TRUE;
}

void CVOKDlgCtrlSpin::OnEditChanged(CVOKDlgCtrlHost* /*dialog*/) {
  HWND control = GetHwnd() != nullptr ? GetHwnd() : GetCtrlWnd();
  if (control == nullptr) return;
  // With a buddy edit that the control keeps in step, this reads the typed text, and setting the
  // position below writes the limited number back. With a range of 1 to 10, a typed 25 becomes 10.
  auto position = static_cast<INT>(SendMessageW(control, UDM_GETPOS32, 0, 0));
  if (position < GetMinimum()) position = GetMinimum();
  if (position > GetMaximum()) position = GetMaximum();
  SendMessageW(control, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
}

// --- Progress -------------------------------------------------------------------------------

BOOL CVOKDlgCtrlProgress::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if (control == nullptr) return TRUE;
  // Until this handle is stored, NotifyParent drops each report.
  m_progressWindow = control;
  SendMessageW(control, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  return TRUE;
}

BOOL CVOKDlgCtrlProgress::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  m_progressItem = DYNAMIC_DOWNCAST(CZZVOKWindowProgress, item);
  return TRUE;
}

void CVOKDlgCtrlProgress::NotifyParent(CVOKObject* notification) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKProgress, notification);
  if (m_progressWindow == nullptr || m_progressItem == nullptr || record == nullptr) return;
  // An item ID of 0 matches no report, not even one whose own ID is 0.
  if (m_progressItem->GetProgressID() == 0 || record->GetProgressID() != m_progressItem->GetProgressID()) return;
  m_position.SetValue(0);
  if (record->GetTotal() > 0) {
    // The position is measured against the total plus one, so 99 of 99 is taken against 100 and
    // the bar isn't yet full.
    m_total.SetValue(record->GetTotal() + 1);
    const mINT position(record->GetPosition());
    mINT percent;
    if (!position.PercentOf(&m_total, &percent)) return;
    m_position.SetValue(percent.GetValue());
  } else if (record->GetPosition() < 0) {
    // Without a positive total, a negative position fills the bar, while zero or more leaves it at
    // 0.
    m_position.SetValue(100);
  }
  SendMessageW(m_progressWindow, PBM_SETPOS, static_cast<WPARAM>(m_position.GetValue()), 0);
}

// --- Animation ------------------------------------------------------------------------------

BOOL CVOKDlgCtrlAnimation::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  m_animationItem = DYNAMIC_DOWNCAST(CZZVOKWindowAnimation, item);
  return TRUE;
}

BOOL CVOKDlgCtrlAnimation::IsEnabledByConditions(CVOKDlgCtrlHost* /*dialog*/) {
  if (m_animationItem == nullptr) return FALSE;
  // With no source block, the state stays 1 and the clip simply plays.
  INT state = 1;
  if (CVOKInfoBlock* source = GetSourceBlock()) {
    if (!source->IsKindOf(RUNTIME_CLASS(CVOKThread))) return FALSE;
    state = static_cast<CVOKThread*>(source)->GetRunState();
  }
  // Messages go out only when the state changes, so repeated enabling checks don't restart a
  // running clip. A missing window returns before the state is recorded, so the change is tried
  // again on the next call.
  if (state != m_lastState.GetValue()) {
    HWND window = GetCtrlWnd();
    if (window == nullptr) return FALSE;
    switch (state) {
      case 0:
        SendMessageW(window, ACM_STOP, 0, 0);
        // Opening with a null name closes the clip, which is why state 1 opens it again before
        // playing.
        SendMessageW(window, ACM_OPENW, 0, 0);
        ShowWindow(window, SW_HIDE);
        break;
      case 1:
        SendMessageW(window, ACM_OPENW, 0, static_cast<LPARAM>(m_animationItem->GetAnimationID()));
        // A repeat count of -1 loops without end, and 0xFFFF as the end frame means the last one.
        SendMessageW(window, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
        ShowWindow(window, SW_SHOW);
        break;
      // The clip stays open and the window's visibility is unchanged, but the method now returns
      // FALSE.
      case 2: SendMessageW(window, ACM_PLAY, 0, MAKELPARAM(0xFFFF, 0xFFFF)); break;
      default: break;
    }
    m_lastState.SetValue(state);
  }
  return state == 1 ? TRUE : FALSE;
}

// --- Date and time --------------------------------------------------------------------------

BOOL CVOKDlgCtrlDateTime::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if (exchange == nullptr || GetSourceValue() == nullptr) return TRUE;
  if (auto* time = DYNAMIC_DOWNCAST(CVOKTime, GetSourceValue()); time != nullptr && control != nullptr) {
    SYSTEMTIME st{};
    if (time->GetSystemTime(&st)) SendMessageW(control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  }
  if (control != nullptr && (GetStyle() & DTS_UPDOWN) != 0) {
    SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) | static_cast<LONG>(DTS_TIMEFORMAT));
  }
  return TRUE;
}

BOOL CVOKDlgCtrlDateTime::SaveValue(VOKDataExchange* /*exchange*/, HWND control) {
  auto* time = DYNAMIC_DOWNCAST(CVOKTime, GetSourceValue());
  if (time == nullptr || control == nullptr) return TRUE;
  SYSTEMTIME st{};
  // A picker without a valid time, such as one whose check box is cleared, leaves the source as it
  // was.
  if (SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != static_cast<LRESULT>(GDT_VALID)) {
    return TRUE;
  }
  // The up-down style decides which half is written: hour, minute and second, or year, month and
  // day.
  if ((GetStyle() & DTS_UPDOWN) != 0) {
    time->SetTimeOfDay(st.wHour, st.wMinute, st.wSecond);
  } else {
    time->SetDate(st.wYear, st.wMonth, st.wDay);
  }
  return TRUE;
}

BOOL CVOKDlgCtrlDateTime::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* /*item*/) {
  auto* time = DYNAMIC_DOWNCAST(CVOKTime, GetSourceValue());
  if (time == nullptr) return ErrorFail();
  // An invalid source is itself set to the current time, so it changes even if the user never
  // touches the picker.
  if (!time->IsValid()) time->SetCurrentTime();
  return TRUE;
}
