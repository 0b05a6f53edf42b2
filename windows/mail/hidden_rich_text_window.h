// The hidden window whose dialog holds one rich edit control, in which rich
// text is rendered; it has no items of its own.
#pragma once

#include "dialog/window/window_block.h"

class CZWVOKHiddenRichText : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKHiddenRichText)

 public:
  static constexpr DWORD kClassID = 17000137;
  static constexpr DWORD kTemplate = 18294;
  static constexpr DWORD kRichEdit = 23332;
  // The bounded wait for the rich edit control: this many checks, this far
  // apart (about ten seconds in all).
  static constexpr int kWaitChecks = 100;
  static constexpr DWORD kWaitPauseMs = 100;

  CZWVOKHiddenRichText();

  // Opens the window's dialog for the block without a modal loop, then
  // waits for its rich edit control (WaitForRichEdit). On failure the
  // dialog is closed again.
  BOOL OpenAndWait(CVOKInfoBlock* block, CVOKObject* parent);
  // Waits until the open dialog's rich edit control has a window, checking
  // up to kWaitChecks times kWaitPauseMs apart: 16000128 when it does not
  // come; 16000115 without an open dialog or when the dialog holds no rich
  // edit control of that ID.
  BOOL WaitForRichEdit();
  // The rich edit control's window; null while there is none.
  HWND GetRichEditWindow();
  // Closes the dialog and lets go of the block.
  void Close();
};
