// The remaining common controls of a dialog: a spin control keeps a number
// inside its range and follows its buddy edit, a progress bar follows the
// progress reports of a running task, an animation plays its clip while
// the thread it watches runs, a date-time picker shows and writes back the
// date or the time of day of a time value; slider and tab controls are only
// bound, laid out and enabled.
#pragma once

#include "dialog/controls/dlg_ctrl.h"

class CZZVOKWindowAnimation;
class CZZVOKWindowProgress;

class CVOKDlgCtrlSpin : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlSpin)

 public:
  CVOKDlgCtrlSpin() = default;

  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  // Puts the position back inside the range.
  void OnEditChanged(CVOKDlgCtrlHost* dialog) override;

  INT GetMaximum() const { return m_maximum.GetValue(); }
  INT GetMinimum() const { return m_minimum.GetValue(); }

 private:
  mINT m_maximum{10000};
  mINT m_minimum;
};

class CVOKDlgCtrlSlider : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlSlider)

 public:
  CVOKDlgCtrlSlider() = default;
};

class CVOKDlgCtrlTab : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlTab)

 public:
  CVOKDlgCtrlTab() = default;
};

class CVOKDlgCtrlProgress : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlProgress)

 public:
  CVOKDlgCtrlProgress() = default;

  // A progress record whose "ProgressID" is the item's moves the bar.
  void NotifyParent(CVOKObject* notification) override;
  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;

  INT GetPosition() const { return m_position.GetValue(); }
  INT GetTotal() const { return m_total.GetValue(); }

 private:
  CZZVOKWindowProgress* m_progressItem = nullptr;
  HWND m_progressWindow = nullptr;
  mINT m_position;
  mINT m_total;
};

class CVOKDlgCtrlAnimation : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlAnimation)

 public:
  CVOKDlgCtrlAnimation() = default;

  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
  // Plays, stills or closes the clip as the watched thread runs, pauses or
  // ends; TRUE only while it runs.
  BOOL IsEnabledByConditions(CVOKDlgCtrlHost* dialog) override;

  INT GetLastState() const { return m_lastState.GetValue(); }

 private:
  CZZVOKWindowAnimation* m_animationItem = nullptr;
  mINT m_lastState{-1};
};

class CVOKDlgCtrlDateTime : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlDateTime)

 public:
  CVOKDlgCtrlDateTime() = default;

  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  // A time picker (DTS_UPDOWN) writes the time of day, a date picker the
  // date, each keeping the other part.
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  // Needs a time value; one that is not valid becomes the current time.
  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
};
