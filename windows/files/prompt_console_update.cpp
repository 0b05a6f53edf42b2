// The question whether the console takes the newer program file of the server:
// restart now, restart once the console is closed, or never. The answer is
// kept in the application's settings, so "never" is not asked again.
//
// This file defines what prompt_console_update.h declares. The dialog
// templates of its windows are in the resource scripts of
// windows/files/resources/.
#include "windows/files/prompt_console_update.h"

#include "core/containers/infoblock_lock.h"
#include "service/app.h"

IMPLEMENT_DYNCREATE(CZWVOKPromptConsoleUpdate, CVOKWindow)

namespace {

CVOKLookup Own(const char16_t* name) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(name));
  return lookup;
}

}  // namespace

CZWVOKPromptConsoleUpdate::CZWVOKPromptConsoleUpdate(DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CVOKInfoBlock), kTemplate, kTitleTextID) {
  AddDataItem(&m_choice, u"Choice", 0);
  AddDataItem(&m_restartNow, u"RestartNow", 0);
  AddDataItem(&m_restartClosed, u"RestartClosed", 0);
  AddDataItem(&m_never, u"Never", 0);
  AddItem(kRestartNowRadio, Own(u"Choice"), 0);
  AddItem(kRestartNowCheck, Own(u"RestartNow"), kVOKNoSelectionIndex);
  AddItem(kRestartClosedRadio, Own(u"Choice"), 1);
  AddItem(kRestartClosedCheck, Own(u"RestartClosed"), kVOKNoSelectionIndex);
  AddItem(kNeverRadio, Own(u"Choice"), 2);
  AddItem(kNeverCheck, Own(u"Never"), kVOKNoSelectionIndex);
  GetDependsOn().Add(kRestartNowCheck, kRestartNowRadio, 0);
  GetDependsOn().Add(kRestartClosedCheck, kRestartClosedRadio, 0);
  GetDependsOn().Add(kNeverCheck, kNeverRadio, 0);
}

BOOL CZWVOKPromptConsoleUpdate::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  CVOKApp* app = GetApp();
  if (app == nullptr) return ErrorFail();
  CZIBVOKAppSettings& settings = app->GetSettings();
  m_choice.SetValue(settings.GetConsoleUpdateType());
  if (m_choice.GetValue() == kChoiceNever) return ErrorFailCancelled();
  m_restartNow.SetValue(settings.GetConsoleUpdateRestart());
  m_restartClosed.SetValue(settings.GetConsoleUpdateRestart());
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWVOKPromptConsoleUpdate::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (CVOKApp* app = GetApp()) {
    CZIBVOKAppSettings& settings = app->GetSettings();
    CVOKInfoBlockLock lock(settings.GetBusyFlag());
    const DWORD choice = m_choice.GetValue();
    if (choice != kChoiceNever) settings.SetConsoleUpdateType(choice);
    switch (choice) {
      case kChoiceRestartNow: settings.SetConsoleUpdateRestart(m_restartNow.GetValue()); break;
      case kChoiceRestartClosed: settings.SetConsoleUpdateRestart(m_restartClosed.GetValue()); break;
      case kChoiceNever:
        if (m_never.GetValue()) settings.SetConsoleUpdateType(kChoiceNever);
        break;
      default: return ErrorFail();
    }
    if (!settings.SaveConfig(FALSE)) return ErrorFailFrom(&settings);
  }
  return CVOKWindow::WriteListedConfigs(block, parent);
}
