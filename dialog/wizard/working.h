// The working windows: a "working" dialog over a long operation, and its
// automatic kind, whose dialog runs on a thread of its own and shows only
// when the operation lasts longer than its delay.
#pragma once

#include <atomic>

#include "dialog/window/window_block.h"

class CZWVOKWorking : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKWorking)

 public:
  static constexpr DWORD kClassID = 17000243;
  static constexpr DWORD kTemplate = 18465;
  static constexpr DWORD kProgressTemplate = 18466;
  static constexpr DWORD kTitleTextID = 15001286;
  // The animation, the message, the progress pair and the stop button.
  static constexpr DWORD kAnimationControl = 18467;
  static constexpr DWORD kAnimation = 18288;
  static constexpr DWORD kMessageControl = 18469;
  static constexpr DWORD kProgressText = 23413;
  static constexpr DWORD kProgressBar = 18346;
  static constexpr DWORD kStopControl = 23566;
  // The message without a text of its own, and after Stop.
  static constexpr DWORD kDefaultMessageTextID = 15000652;
  static constexpr DWORD kStoppingTextID = 15001287;

  explicit CZWVOKWorking(CVOKObject* worked = nullptr, DWORD messageTextId = 0, DWORD classId = kClassID,
                         const CRuntimeClass* infoBlockClass = nullptr, DWORD templateId = kTemplate,
                         DWORD titleTextId = kTitleTextID);

  CVOKObject* GetWorkedObject() const { return m_worked.GetTyped(); }
  BOOL IsShowingProgress() const { return m_showsProgress.GetValue(); }
  // The message: its own text ID, else the worked object's working text
  // (kind 15), else the general one.
  DWORD GetMessageTextIDShown() const;

  // Declares the animation and the message, and the progress pair with its
  // stop button when the worked object offers progress.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL OnDialogReady(CVOKObject* dialog) override;
  // Stop: the message says so and the worked object is asked to stop
  // without waiting for it.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

 protected:
  CVOKPtrObject m_worked;
  mDWORD m_messageTextId;
  mBOOL m_showsProgress;
};

class CZWVOKWorkingAuto : public CZWVOKWorking {
  DECLARE_DYNCREATE(CZWVOKWorkingAuto)

 public:
  static constexpr DWORD kClassID = 17000244;
  static constexpr DWORD kTemplate = 18345;
  static constexpr DWORD kDefaultDelaySeconds = 2;

  // Starts the worker at once.
  explicit CZWVOKWorkingAuto(CVOKObject* owner = nullptr, CVOKObject* worked = nullptr, DWORD messageTextId = 0,
                             DWORD classId = CZWVOKWorking::kClassID, const CRuntimeClass* infoBlockClass = nullptr,
                             DWORD templateId = kTemplate, DWORD titleTextId = CZWVOKWorking::kTitleTextID);
  // Closes first.
  ~CZWVOKWorkingAuto() override;

  BOOL IsStopRequested() const { return m_stopRequested.load() ? TRUE : FALSE; }
  BOOL IsWorkerRunning() const { return m_workerRunning.load() ? TRUE : FALSE; }
  // The dialog was shown by the worker.
  BOOL WasDialogShown() const { return m_dialogShown.load() ? TRUE : FALSE; }
  CVOKObject* GetOwnerWindow() const { return m_owner.GetTyped(); }

  // Stops the worker and closes its dialog; returns once the worker has
  // ended. Safe to call more than once.
  void Close();
  // Closes the dialog once a stop was asked for (or the owner window is no
  // longer visible).
  BOOL OnDialogIdle(CVOKObject* dialog) override;
  BOOL IsFinished() override;

 private:
  static UINT WorkerProc(LPVOID parameter);
  // Waits the delay in 100 ms sleeps, then shows the dialog unless a stop
  // was asked for; ends with WorkerRunning cleared.
  void RunWorker();

  mDWORD m_delaySeconds{kDefaultDelaySeconds};
  std::atomic<bool> m_stopRequested{false};
  CVOKPtrObject m_owner;
  std::atomic<bool> m_workerRunning{true};
  std::atomic<bool> m_dialogShown{false};
};
