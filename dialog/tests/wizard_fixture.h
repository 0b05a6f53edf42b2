// Shared set-up of the wizard tests: the host tests' set-up with the wizard
// templates and bitmaps as the current resource module, a private machine
// root for the user settings, and an application object for the wizard
// settings (the resource texts stay the fake application's).
#pragma once

#include <functional>

#include "dialog/tests/host_fixture.h"
#include "dialog/wizard/guide.h"
#include "platform/win32/paths.h"
#include "service/app.h"

HMODULE WizardTestResources();

namespace dialog_tests {

// A step of the first test page: it edits the block's text.
class CWizardTestStep : public CVOKWindowStep {
  DECLARE_DYNCREATE(CWizardTestStep)

 public:
  static constexpr DWORD kTitleTextID = 25009001;
  CWizardTestStep();
};

class WizardTest : public HostTest {
 protected:
  static constexpr UINT kWelcomeTemplate = 18136;
  static constexpr UINT kAdvertisementTemplate = 18491;
  static constexpr UINT kProgressTemplate = 18345;
  static constexpr DWORD kHeaderBitmap = 18600;

  WizardTest();
  ~WizardTest() override;

  // Shows the guide for the block while the script drives its frame; the
  // guide's result.
  BOOL RunGuide(CVOKWindowGuide& guide, CVOKInfoBlock* block, const std::function<void(HWND)>& script);

  platform::ScopedMachineRoot root_;
  platform::ScopedResourceModule wizardResources_{WizardTestResources()};
  CVOKApp application_;
};

// The control's window rectangle in the client coordinates of the window.
RECT RectIn(HWND window, HWND control);

}  // namespace dialog_tests
