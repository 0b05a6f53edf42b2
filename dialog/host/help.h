// Small services the dialog layer shares: documents opened with their own
// program and placed beside a dialog, the search for a program's window,
// and the white brush of edits that paint themselves on white. A window's
// help file is found by CVOKWindow::GetHelpFilePath (window_block.h).
#pragma once

#include "core/strings/string.h"
#include "platform/ui/gdi.h"
#include "platform/ui/window.h"

class CVOKDlgWnd;

// Opens the file with its program and places that program's window beside
// the top-level window (when given); TRUE when the program's window was
// found. FALSE for a file that does not exist.
BOOL OpenFileBesideWindow(HWND window, const CString& path);

// Places the dialog at the left half of the desktop (a sizable one wider
// than the half is narrowed to it) and the other window, when given, at the
// right half, 40 pixels short of the desktop's bottom.
void DockWindowsSideBySide(HWND dialog, HWND other);

// The first visible top-level window of the process; searched again every
// 100 ms, `retries` more times at most. FALSE when none was found.
BOOL WaitForProcessWindow(DWORD processId, HWND* window, INT retries);
