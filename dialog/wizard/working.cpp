// The working windows: a "working" dialog over a long operation, and its
// automatic kind, whose dialog runs on a thread of its own and shows only when
// the operation lasts longer than its delay (polled every 100 ms).
#include "dialog/wizard/working.h"

#include "dialog/host/dialog_hosts.h"
#include "infoblock/rules/action.h"
#include "platform/afx/thread.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/win32/clock.h"

IMPLEMENT_DYNCREATE(CZWVOKWorking, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWVOKWorkingAuto, CZWVOKWorking)

namespace {

constexpr DWORD kPollMs = 100;

}  // namespace

// --- The working window -------------------------------------------------------------------

CZWVOKWorking::CZWVOKWorking(CVOKObject* worked, DWORD messageTextId, DWORD classId,
                             const CRuntimeClass* infoBlockClass, DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, infoBlockClass, templateId, titleTextId), m_messageTextId(messageTextId) {
  m_worked.Attach(worked);
}

DWORD CZWVOKWorking::GetMessageTextIDShown() const {
  if (m_messageTextId.GetValue() != 0) return m_messageTextId.GetValue();
  const auto* worked = DYNAMIC_DOWNCAST(CVOKInfoBlock, m_worked.GetTyped());
  const DWORD own = worked != nullptr ? worked->GetTextResourceID(15) : 0;
  return own != 0 ? own : kDefaultMessageTextID;
}

BOOL CZWVOKWorking::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  AddItemAnimation(kAnimationControl, kAnimation, CVOKLookup(CString(u"NULL")));
  SetItemTextResource(kMessageControl, GetMessageTextIDShown());
  const auto* action = DYNAMIC_DOWNCAST(CVOKAction, m_worked.GetTyped());
  if (action != nullptr && action->IsProgressAvailable()) {
    m_showsProgress.SetValue(TRUE);
    SetTemplateID(kProgressTemplate);
    AddItemProgress(kProgressText, kProgressBar, action->GetClassID());
    AddItemButton(kStopControl, CVOKLookup(), 1023, 0, 0, FALSE);
  } else {
    SetTemplateID(kTemplate);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWVOKWorking::OnDialogReady(CVOKObject* /*dialog*/) { return TRUE; }

BOOL CZWVOKWorking::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* /*chosen*/) {
  if (button == nullptr || dialog == nullptr) return ErrorFail();
  if (button->GetID() != kStopControl) return TRUE;
  HWND window = VOKDialogHostWindow(dialog);
  if (window != nullptr) {
    if (HWND stop = GetDlgItem(window, static_cast<int>(kStopControl))) EnableWindow(stop, FALSE);
  }
  SetItemTextResource(kMessageControl, kStoppingTextID);
  if (auto* thread = DYNAMIC_DOWNCAST(CVOKThread, m_worked.GetTyped())) thread->StopAndWait(FALSE, nullptr);
  return TRUE;
}

// --- The automatic working window ----------------------------------------------------------

CZWVOKWorkingAuto::CZWVOKWorkingAuto(CVOKObject* owner, CVOKObject* worked, DWORD messageTextId, DWORD classId,
                                     const CRuntimeClass* infoBlockClass, DWORD templateId, DWORD titleTextId)
    : CZWVOKWorking(worked, messageTextId, classId, infoBlockClass, templateId, titleTextId) {
  m_owner.Attach(owner);
  if (AfxBeginThread(&CZWVOKWorkingAuto::WorkerProc, this) == nullptr) m_workerRunning.store(false);
}

CZWVOKWorkingAuto::~CZWVOKWorkingAuto() { Close(); }

UINT CZWVOKWorkingAuto::WorkerProc(LPVOID parameter) {
  static_cast<CZWVOKWorkingAuto*>(parameter)->RunWorker();
  return 0;
}

void CZWVOKWorkingAuto::RunWorker() {
  const ULONGLONG delayMs = static_cast<ULONGLONG>(m_delaySeconds.GetValue()) * 1000;
  ULONGLONG elapsed = 0;
  while (!m_stopRequested.load()) {
    if (elapsed >= delayMs) {
      m_dialogShown.store(true);
      ShowWindowDialog(nullptr, m_owner.GetTyped());
      break;
    }
    Sleep(kPollMs);
    elapsed += kPollMs;
  }
  // The last act: the window may be gone once the flag is clear.
  m_workerRunning.store(false);
}

void CZWVOKWorkingAuto::Close() {
  // The stop is asked for first and without the window's busy lock: the
  // dialog's modal run holds that lock until the dialog has closed.
  m_stopRequested.store(true);
  while (CVOKObject* dialog = GetCurrentDialog()) {
    HWND window = VOKDialogHostWindow(dialog);
    // Posted, not sent: the dialog's thread may itself be waiting on this
    // one.
    if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
    Sleep(kPollMs);
  }
  SetModalRunMarked(FALSE);
  while (m_workerRunning.load()) Sleep(kPollMs);
}

BOOL CZWVOKWorkingAuto::OnDialogIdle(CVOKObject* dialog) {
  CVOKObject* owner = m_owner.GetTyped();
  HWND ownerWindow = owner != nullptr ? VOKDialogHostWindow(owner) : nullptr;
  if (ownerWindow != nullptr && !IsWindowVisible(ownerWindow)) m_stopRequested.store(true);
  if (m_stopRequested.load()) {
    HWND window = dialog != nullptr ? VOKDialogHostWindow(dialog) : nullptr;
    if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

BOOL CZWVOKWorkingAuto::IsFinished() { return (IsShowingProgress() || IsStopRequested()) ? TRUE : FALSE; }
