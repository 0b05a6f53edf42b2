// The progress window: runs one action ("ProgressAction", found from the
// window) on a work thread of its own while its dialog, on the creating
// thread, shows the action's progress. The dialog stays hidden unless the
// action runs longer than 50 polls of 100 ms; it is closed when the action
// ends, and closing it early stops the action first.
#pragma once

#include <atomic>
#include <mutex>

#include "core/lock.h"
#include "dialog/window/window_block.h"

class CVOKAction;
class CWinThread;

class CZWVOKProgress : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKProgress)

 public:
  static constexpr DWORD kClassID = 17000162;
  static constexpr DWORD kTemplate = 18345;
  static constexpr DWORD kTitleTextID = 15000653;
  // The progress bar, its text and the animation.
  static constexpr DWORD kProgressBar = 18346;
  static constexpr DWORD kProgressText = 23413;
  static constexpr DWORD kAnimationControl = 18347;
  static constexpr DWORD kAnimation = 18288;
  // Polls of the running action before the dialog is shown, and their
  // length.
  static constexpr INT kPollsBeforeShowing = 50;
  static constexpr DWORD kPollMs = 100;

  explicit CZWVOKProgress(const CVOKLookup& lookup = CVOKLookup(), DWORD classId = kClassID);
  // Waits for the work thread to end (pumping the calling thread's
  // messages meanwhile).
  ~CZWVOKProgress() override;

  const CVOKLookup& GetProgressWindowLookup() const { return m_lookup; }
  // The action "ProgressAction" resolves to from this window; null when it
  // is missing or no action.
  CVOKAction* FindProgressAction();
  // TRUE once the work thread has let the dialog be shown.
  BOOL IsDialogShowAllowed() const { return m_showAllowed.load() ? TRUE : FALSE; }
  // TRUE while a work thread runs.
  BOOL IsWorking() const;

  // Binds the progress bar, its text and the animation to the action; fails
  // without a block or without an action.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Starts the work (the dialog is initialised).
  BOOL OnDialogReady(CVOKObject* dialog) override;
  // Disables Cancel; a running action is asked to stop and waited for, the
  // dialog's messages pumped meanwhile.
  void OnDialogClose() override;

  // Starts the work thread; fails (16000115) without a dialog or when no
  // thread can be started.
  BOOL StartWork(CVOKObject* dialog);
  // Starts the work thread for the input without waiting for it; fails
  // (16000115) without an input or when no thread can be started.
  BOOL ApplyChanges(CVOKInfoBlock* input);
  // The work thread's body: runs the action on the shown block, polls it
  // until it ends (showing the dialog at the 50th poll) and closes the
  // dialog. A missing action or block fails on this window.
  void RunAction();
  // The work thread's procedure: RunAction on the window; 0.
  static UINT WorkThreadProc(LPVOID window);

 private:
  // The dialog window of the current dialog; null when none.
  HWND DialogWindow() const;
  // Starts a work thread running RunAction (after the previous one ended).
  BOOL BeginWork();
  // Waits for an ended work thread and forgets it.
  void JoinWorkThread();

  CVOKLookup m_lookup;
  std::atomic<bool> m_showAllowed{false};
  // The work thread (m_thread).
  mutable CVOKLock m_threadLock{kVOKLockTable, "CZWVOKProgress::m_threadLock"};
  CWinThread* m_thread VOK_GUARDED_BY(m_threadLock) = nullptr;
};
