// The shared set-up of the wizard tests: the host tests' set-up with the wizard
// templates and bitmaps as the current resource module, a private machine root
// for the user settings, and an application object for the wizard settings (the
// resource texts stay the fake application's).
#include "dialog/tests/wizard_fixture.h"

namespace dialog_tests {

IMPLEMENT_DYNCREATE(CWizardTestStep, CVOKWindowStep)

CWizardTestStep::CWizardTestStep() : CVOKWindowStep(27999031, RUNTIME_CLASS(CHostBlock), IDD_STEP_ONE, kTitleTextID) {
  AddItemEdit(IDC_HOST_EDIT, HostShownItem(u"Text"), 0);
}

WizardTest::WizardTest() {
  application_.SetProductTexts();
  application_.Install();
  // Texts and pages come from the fake application.
  SetApplication(&app_);
}

WizardTest::~WizardTest() { application_.EndApplication(); }

BOOL WizardTest::RunGuide(CVOKWindowGuide& guide, CVOKInfoBlock* block, const std::function<void(HWND)>& script) {
  platform::automation::ReadyScript ready;
  ready.OnDialog(IDD_GUIDE_FRAME, script);
  const BOOL result = guide.ShowWindowDialog(block, nullptr);
  EXPECT_EQ(ready.Runs(), 1);
  return result;
}

RECT RectIn(HWND window, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ScreenToClient(window, &corners[0]);
  ScreenToClient(window, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

}  // namespace dialog_tests
