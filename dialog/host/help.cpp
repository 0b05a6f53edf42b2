// Small services the dialog layer shares: documents opened with their own
// program and placed beside a dialog, the search for a program's window (a
// bounded number of tries), and the white brush of edits that paint themselves
// on white.
#include "dialog/host/help.h"

#include "dialog/host/dlg.h"
#include "dialog/window/window_block.h"
#include "platform/win32/clock.h"
#include "service/app.h"
#include "config/filesystem/file_existence.h"
#include "config/files/file_blocks.h"

namespace {

// Counts the sleeps between searches, not the searches: 50 retries give up to 51 searches and 50
// pauses of 100 ms, so a caller can be held for about five seconds.
constexpr INT kProcessWindowRetries = 50;

// The process ID of the file opened with its registered program; 0 when it
// could not be opened.
DWORD OpenWithProgram(const CString& path) {
  CVOKApp* app = GetApp();
  if (app == nullptr) return 0;
  CZIBVOKFile file;
  file.SetFullPath(path);
  // Stays 0 if the open succeeds without reporting a process, and the callers treat that 0 like a
  // failed open.
  DWORD processId = 0;
  if (!app->GetFileSystem().FileOpenShell(&file, &processId)) return 0;
  return processId;
}

BOOL FileExists(const CString& path) {
  CZIBVOKFile file;
  file.SetFullPath(path);
  CZCVOKFileExists exists;
  BOOL result = FALSE;
  // A check that fails to run counts as a missing file, because result is only used when Evaluate
  // succeeds.
  return (exists.Evaluate(&file, result) && result) ? TRUE : FALSE;
}

// The path made absolute against the application's folder.
CString AbsolutePath(const CString& path) {
  const std::u16string_view text(path.GetString());
  // A drive letter or a leading double backslash counts as absolute. Anything else, including a
  // path with a single leading backslash, is appended to the application's folder with no
  // separator added.
  const bool absolute =
      (text.size() >= 2 && text[1] == u':') || (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\');
  if (absolute) return path;
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetAppPath().GetCString() + path : path;
}

struct ProcessWindowSearch {
  DWORD processId = 0;
  HWND found = nullptr;
};

// EnumWindows callback: TRUE continues the enumeration and FALSE ends it at the first match.
// Invisible windows of the process are passed over, since they can't be usefully placed beside a
// dialog.
BOOL FindProcessWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<ProcessWindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// --- Help files ---------------------------------------------------------------------------

BOOL CVOKWindow::GetHelpFilePath(CString& path) {
  path = CString();
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, GetCurrentDialog());
  CVOKDlgWnd* topLevel = dialog != nullptr ? dialog->GetTopLevelDialog() : nullptr;
  CVOKWindow* topWindow = topLevel != nullptr ? topLevel->GetShownWindow() : nullptr;
  if (topWindow == nullptr) return ErrorFail();
  // The folder comes from the top-level dialog's window, while the file name below comes from this
  // window, so a window shown in a child page uses the help folder of the dialog around it.
  const CString folder = topWindow->GetHelpFolder().GetCString();
  IVOKApplication* resources = GetAppResources();
  const CRuntimeClass* windowBase = RUNTIME_CLASS(CVOKWindow);
  // Walks from the window's own class towards CVOKWindow, which is excluded, so a class without a
  // help file of its own inherits the nearest base's.
  for (const CRuntimeClass* candidate = GetRuntimeClass(); candidate != nullptr && candidate != windowBase;
       candidate = candidate->m_pBaseClass) {
    DWORD textId = GetResourceTextID();
    std::unique_ptr<CObject> temporary;
    if (candidate != GetRuntimeClass()) {
      // A base class's text ID can only be asked of an object, so one is made for this pass and
      // deleted at its end. Classes that cannot be created are skipped.
      temporary.reset(candidate->CreateObject());
      auto* base = DYNAMIC_DOWNCAST(CVOKWindow, temporary.get());
      if (base == nullptr) continue;
      textId = base->GetResourceTextID();
    }
    if (textId == 0) continue;
    // Only tests that the text exists; its value is dropped, and the text used is loaded below
    // with this window passed along, even for a base class's ID.
    CVOKString probe;
    if (resources == nullptr || !resources->GetText(textId, probe)) continue;
    CVOKString text;
    if (!text.LoadResourceText(textId, this, FALSE) || text.IsEmpty()) continue;
    const CString candidatePath = AbsolutePath(folder + text.GetCString());
    if (FileExists(candidatePath)) {
      path = candidatePath;
      return TRUE;
    }
  }
  return FALSE;
}

// Repeats the whole search, file checks included, on every call; nothing is cached.
BOOL CVOKWindow::HasHelpFile() {
  CString path;
  return (GetHelpFilePath(path) && !path.IsEmpty()) ? TRUE : FALSE;
}

void CVOKDlg::ShowHelp() {
  CVOKWindow* window = GetShownWindow();
  if (window == nullptr) return;
  CString path;
  if (!window->GetHelpFilePath(path)) return;
  const DWORD processId = OpenWithProgram(path);
  if (processId == 0) return;
  HWND program = nullptr;
  // If no window turns up in time the document stays open and only the placing is skipped.
  if (WaitForProcessWindow(processId, &program, kProcessWindowRetries)) DockBeside(program);
}

// --- Documents beside dialogs -------------------------------------------------------------

BOOL CVOKDlgWnd::OpenFileBeside(const CString& path) {
  const DWORD processId = OpenWithProgram(path);
  if (processId == 0) return FALSE;
  HWND program = nullptr;
  // FALSE here means no window was found in time; the document itself may still have opened.
  if (!WaitForProcessWindow(processId, &program, kProcessWindowRetries)) return FALSE;
  DockBeside(program);
  return TRUE;
}

void CVOKDlgWnd::DockBeside(HWND other) {
  for (CVOKDlgWnd* host = this; host != nullptr; host = host->GetParentHost()) {
    // Child pages are passed over because their position is relative to their parent; the
    // enclosing dialog has to move instead.
    if (!host->IsChildDialog()) {
      DockWindowsSideBySide(host->GetSafeHwnd(), other);
      return;
    }
  }
}

BOOL OpenFileBesideWindow(HWND window, const CString& path) {
  if (!FileExists(path)) return FALSE;
  const DWORD processId = OpenWithProgram(path);
  if (processId == 0) return FALSE;
  HWND program = nullptr;
  if (!WaitForProcessWindow(processId, &program, kProcessWindowRetries)) return FALSE;
  if (window != nullptr) DockWindowsSideBySide(window, program);
  return TRUE;
}

void DockWindowsSideBySide(HWND dialog, HWND other) {
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  const LONG half = (desktop.right - desktop.left) / 2;
  RECT bounds{};
  if (dialog != nullptr && GetWindowRect(dialog, &bounds)) {
    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    // Only a dialog with a sizing frame is narrowed to half the desktop; a fixed one keeps its
    // width.
    if (bounds.right - bounds.left > half && (static_cast<DWORD>(style) & WS_THICKFRAME) != 0) {
      bounds.left = 0;
      bounds.right = half;
    }
    const LONG width = bounds.right - bounds.left;
    // Puts the dialog's right edge on the middle line. On a 1920 pixel desktop half is 960, so a
    // dialog from 100 to 700 moves to 100 + 960 - 700 = 360 and ends at 960. One wider than half
    // would start off screen, hence the limit of 0.
    LONG left = bounds.left + half - bounds.right;
    if (left < 0) left = 0;
    MoveWindow(dialog, left, bounds.top, width, bounds.bottom - bounds.top, TRUE);
  }
  if (other != nullptr) {
    // The other window fills the right half: with 1920 by 1080 it starts at 961, is 959 wide and
    // 1040 high.
    MoveWindow(other, half + 1, 0, desktop.right - (half + 1), desktop.bottom - 40, TRUE);
  }
}

// Blocks the calling thread without dispatching messages. With retries 0 it searches once and
// never sleeps. A program that hands the document to an already running process shows no window
// under this ID, so the wait runs out and *window stays null.
BOOL WaitForProcessWindow(DWORD processId, HWND* window, INT retries) {
  if (window != nullptr) *window = nullptr;
  for (;;) {
    ProcessWindowSearch search;
    search.processId = processId;
    EnumWindows(&FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
      if (window != nullptr) *window = search.found;
      return TRUE;
    }
    if (retries <= 0) return FALSE;
    Sleep(100);
    --retries;
  }
}
