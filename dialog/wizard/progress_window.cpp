// The progress window: runs one action ("ProgressAction", found from the
// window) on a work thread of its own while its dialog, on the creating thread,
// shows the action's progress. The dialog stays hidden unless the action runs
// longer than 50 polls of 100 ms; it closes when the action ends, and closing
// it early stops the action first.
#include "dialog/wizard/progress_window.h"

#include "dialog/host/dialog_hosts.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action.h"
#include "platform/afx/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/win32/clock.h"

IMPLEMENT_DYNCREATE(CZWVOKProgress, CVOKWindow)

namespace {

const char16_t kActionName[] = u"ProgressAction";

}  // namespace

CZWVOKProgress::CZWVOKProgress(const CVOKLookup& lookup, DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CVOKInfoBlock), kTemplate, kTitleTextID) {
  m_lookup.Assign(lookup);
}

CZWVOKProgress::~CZWVOKProgress() { JoinWorkThread(); }

HWND CZWVOKProgress::DialogWindow() const {
  CVOKObject* dialog = GetCurrentDialog();
  return dialog != nullptr ? VOKDialogHostWindow(dialog) : nullptr;
}

CVOKAction* CZWVOKProgress::FindProgressAction() {
  return DYNAMIC_DOWNCAST(CVOKAction, VOKFindByLookup(this, CVOKLookup(CString(kActionName)), FALSE));
}

BOOL CZWVOKProgress::IsWorking() const {
  const CVOKLockGuard guard(m_threadLock);
  return (m_thread != nullptr && !platform::WaitForThreadEnd(m_thread->m_hThread, 0)) ? TRUE : FALSE;
}

BOOL CZWVOKProgress::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  if (FindProgressAction() == nullptr) return ErrorFail();
  // Processes and plain actions alike report through the action found as
  // "ProgressAction".
  const CVOKLookup progress{CString(kActionName)};
  AddItem(kProgressBar, progress, kVOKNoSelectionIndex);
  AddItemOfType(kProgressText, 1000, progress, kVOKNoSelectionIndex);
  AddItemAnimation(kAnimationControl, kAnimation, progress);
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWVOKProgress::OnDialogReady(CVOKObject* dialog) { return StartWork(dialog); }

BOOL CZWVOKProgress::StartWork(CVOKObject* dialog) {
  if (dialog == nullptr) return ErrorFail();
  return BeginWork();
}

BOOL CZWVOKProgress::ApplyChanges(CVOKInfoBlock* input) {
  if (input == nullptr) return ErrorFail();
  return BeginWork();
}

BOOL CZWVOKProgress::BeginWork() {
  JoinWorkThread();
  m_showAllowed.store(false);
  const CVOKLockGuard guard(m_threadLock);
  CWinThread* thread =
      AfxBeginThread(&CZWVOKProgress::WorkThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (thread == nullptr) return ErrorFail();
  // Kept so the window can wait for its end before it goes.
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  m_thread = thread;
  return TRUE;
}

UINT CZWVOKProgress::WorkThreadProc(LPVOID window) {
  if (window != nullptr) static_cast<CZWVOKProgress*>(window)->RunAction();
  return 0;
}

void CZWVOKProgress::RunAction() {
  HWND dialog = DialogWindow();
  CVOKAction* action = FindProgressAction();
  CVOKInfoBlock* block = GetShownBlock();
  if (dialog != nullptr && action != nullptr && block != nullptr) {
    action->SetWindow(dialog);
    action->Run(block, action->GetUseNewThread());
    INT polls = 0;
    for (;;) {
      CZIBVOKThreadInfo* info = action->GetThreadInfo();
      if (info == nullptr || info->GetStatus() == 0) break;
      Sleep(kPollMs);
      if (++polls == kPollsBeforeShowing) {
        m_showAllowed.store(true);
        ShowWindow(dialog, SW_SHOW);
      }
    }
  } else {
    ErrorFail();
  }
  if (dialog != nullptr) SendMessageW(dialog, WM_CLOSE, 0, 0);
}

void CZWVOKProgress::OnDialogClose() {
  HWND dialog = DialogWindow();
  HWND cancel = dialog != nullptr ? GetDlgItem(dialog, IDCANCEL) : nullptr;
  if (cancel != nullptr) EnableWindow(cancel, FALSE);
  CVOKAction* action = FindProgressAction();
  CZIBVOKThreadInfo* info = action != nullptr ? action->GetThreadInfo() : nullptr;
  if (info != nullptr && info->GetStatus() == 1) {
    action->SetStopRequest();
    action->WaitUntilEnded(dialog);
  }
  // Cancel stays disabled only while the action is stopped: the dialog's
  // close goes through an enabled Cancel, and a disabled one would keep the
  // dialog open for ever.
  if (cancel != nullptr && IsWindow(cancel)) EnableWindow(cancel, TRUE);
}

void CZWVOKProgress::JoinWorkThread() {
  CWinThread* thread = nullptr;
  {
    const CVOKLockGuard guard(m_threadLock);
    thread = m_thread;
    m_thread = nullptr;
  }
  if (thread == nullptr) return;
  // The work thread may still be sending its last message to a window of
  // this thread: take it while waiting.
  while (!platform::WaitForThreadEnd(thread->m_hThread, kPollMs)) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  delete thread;
}
