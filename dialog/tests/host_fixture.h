// Shared set-up of the dialog host tests: the test templates as the current
// resource module, the controls' window classes, a fake application for
// the resource texts, and a block with a flag and a text to edit.
#pragma once

#include <gtest/gtest.h>

#include "dialog/controls/button_ctrl.h"
#include "dialog/host/dlg.h"
#include "dialog/tests/host_test_resources.h"
#include "dialog_fixture.h"
#include "platform/ui/automation/automation.h"
#include "testsupport/fake_application.h"

HMODULE HostTestResources();

namespace dialog_tests {

// The block the test windows edit.
class CHostBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CHostBlock)

 public:
  CHostBlock();

  mBOOL flag;
  mBOOL other;
  CVOKString text;
};

// A lookup from the window to a data item of the block it shows.
CVOKLookup HostShownItem(const char16_t* name);

// A window of the plain test template: the edit shows "Text", the check
// boxes "Flag" and "Other". It counts its idle calls and closes.
class CPlainWindow : public CVOKWindow {
 public:
  CPlainWindow();
  BOOL OnDialogIdle(CVOKObject* dialog) override;
  void OnDialogClose() override { ++closes; }

  int idles = 0;
  bool wantsIdle = false;
  int closes = 0;
};

class HostTest : public DialogTest {
 protected:
  HostTest() {
    platform::automation::Start();
    // A control's text is the resource text numbered by its ID.
    app_.SetText(IDOK, u"OK");
    app_.SetText(IDCANCEL, u"Cancel");
  }

  CFakeApplication app_;
  CVOKScopedApplication appScope_{&app_};
  platform::ScopedResourceModule resources_{HostTestResources()};
};

}  // namespace dialog_tests
