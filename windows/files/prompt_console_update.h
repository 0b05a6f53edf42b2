// The question whether the console takes the newer program file of the
// server: restart now, restart once the console is closed, or never. The
// answer is kept in the application's settings, so "never" is not asked
// again.
#pragma once

#include "dialog/window/window_block.h"

class CZWVOKPromptConsoleUpdate : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKPromptConsoleUpdate)

 public:
  static constexpr DWORD kClassID = 17000340;
  static constexpr DWORD kTemplate = 18648;
  static constexpr DWORD kTitleTextID = 15001797;
  static constexpr DWORD kRestartNowRadio = 23809;
  static constexpr DWORD kRestartNowCheck = 23810;
  static constexpr DWORD kRestartClosedRadio = 23811;
  static constexpr DWORD kRestartClosedCheck = 23812;
  static constexpr DWORD kNeverRadio = 23813;
  static constexpr DWORD kNeverCheck = 23814;
  // The "Choice" values.
  static constexpr DWORD kChoiceRestartNow = 0;
  static constexpr DWORD kChoiceRestartClosed = 1;
  static constexpr DWORD kChoiceNever = 2;

  explicit CZWVOKPromptConsoleUpdate(DWORD classId = kClassID);

  DWORD GetChoice() const { return m_choice.GetValue(); }
  BOOL GetRestartNow() const { return m_restartNow.GetValue(); }
  BOOL GetRestartClosed() const { return m_restartClosed.GetValue(); }
  BOOL GetNever() const { return m_never.GetValue(); }

  // Fills the choices from the settings; a console that is never to be
  // updated is not asked (16000214, as if cancelled).
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Keeps the answer in the settings and writes them.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  mDWORD m_choice{kChoiceRestartNow};
  mBOOL m_restartNow{TRUE};
  mBOOL m_restartClosed{TRUE};
  mBOOL m_never{FALSE};
};
