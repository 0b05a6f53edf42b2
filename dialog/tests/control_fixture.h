// A small dialog for the control tests: a window with child controls and a
// host that owns one control object per child, binds them to a window info
// block and exchanges their data as a dialog host does.
#pragma once

#include <memory>
#include <vector>

#include "core/time/time.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog_fixture.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "testsupport/fake_application.h"

namespace dialog_tests {

// The block a test window shows, with one value of each kind the controls
// take.
class CControlBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CControlBlock)

 public:
  CControlBlock();

  mBOOL flag;
  mDWORD number;
  mLONG signedNumber;
  CVOKString text;
  CVOKTime when;
};

// A window that records what its change rules and buttons tell it.
class CRecordingWindow : public CVOKWindow {
 public:
  void AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) override {
    changes.push_back({controlId, value});
    (void)dialog;
  }
  void OnButtonPressed(CVOKObject* /*dialog*/, CVOKObject* /*button*/) override { ++presses; }
  BOOL ValidateValues(CVOKObject* /*dialog*/, CZZVOKWindowItem* /*item*/) override { return validates ? TRUE : FALSE; }

  std::vector<std::pair<DWORD, INT>> changes;
  int presses = 0;
  bool validates = true;
};

class CTestHost : public CVOKDlgCtrlHost {
 public:
  explicit CTestHost(CVOKWindow* window, RECT templateRect = {0, 0, 200, 100});
  ~CTestHost() override;

  // A control object of the class with a child window of the window class
  // at the template rectangle (pixels are twice the units).
  CVOKDlgCtrl* Add(const CRuntimeClass* runtimeClass, DWORD controlId, RECT rect, const char16_t* windowClass,
                   DWORD style = 0, const char16_t* text = u"");
  // The same with a control object made by the test (owned by the host).
  CVOKDlgCtrl* Adopt(CVOKDlgCtrl* control, DWORD controlId, RECT rect, const char16_t* windowClass, DWORD style = 0,
                     const char16_t* text = u"");
  // Binds every control to the window, its dialog and its data, then loads
  // the values and texts, as a dialog host does when it opens.
  void Open();
  BOOL Save();
  HWND Child(DWORD controlId) const { return GetDlgItem(m_hwnd, static_cast<int>(controlId)); }

  CVOKObject* GetHostObject() override { return &m_object; }
  HWND GetDialogHwnd() const override { return m_hwnd; }
  CVOKWindow* GetShownWindow() const override { return m_window; }
  INT GetCtrlCount() const override { return static_cast<INT>(m_controls.size()); }
  CVOKDlgCtrl* GetCtrlAt(INT index) const override {
    return index >= 0 && index < GetCtrlCount() ? m_controls[static_cast<size_t>(index)].get() : nullptr;
  }
  RECT GetTemplateRect() const override { return m_templateRect; }
  INT GetColumnCount() const override { return columns; }
  BOOL UpdateData(BOOL save) override;
  void RefreshControls() override { ++refreshes; }
  // Placeholder dialogs: a host of their own, owning the window.
  CVOKDlgCtrlHost* CreatePlaceholderDialog(CVOKWindow* window) override;
  void DestroyPlaceholderDialog(CVOKDlgCtrlHost* dialog) override;
  BOOL OpenFileBeside(const CString& path) override {
    openedBeside.push_back(path);
    return TRUE;
  }

  std::vector<CString> openedBeside;
  int placeholdersMade = 0;
  int placeholdersDestroyed = 0;
  int columns = 1;
  int refreshes = 0;
  // WM_NEXTDLGCTL messages the dialog window received.
  int focusMoves = 0;

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  CVOKObject m_object;
  CVOKWindow* m_window;
  RECT m_templateRect;
  HWND m_hwnd = nullptr;
  std::vector<std::unique_ptr<CVOKDlgCtrl>> m_controls;
  std::unique_ptr<CVOKWindow> m_ownedWindow;
};

// Control tests show a window's block through a host, with resource texts.
class ControlTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    m_window.SetShownBlock(&m_block);
  }

  CFakeApplication m_app;
  CVOKScopedApplication m_appScope{&m_app};
  CControlBlock m_block;
  CRecordingWindow m_window;
};

// A lookup from the window to a data item of the block it shows.
CVOKLookup ShownItem(const char16_t* name);

}  // namespace dialog_tests
