// A small dialog for the control tests: a headless window with child controls,
// and a host that owns one control object per child, binds them to a window
// info block and exchanges their data as a dialog host does.
#include "control_fixture.h"

#include "dialog/controls/edit_ctrl.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window.h"

namespace dialog_tests {

// Supplies the runtime class and the creation by it that the header declares; this relies on the
// constructor without arguments.
IMPLEMENT_DYNCREATE(CControlBlock, CVOKInfoBlock)

CControlBlock::CControlBlock() : CVOKInfoBlock(0) {
  // Ties a member to the name that lookups use, so InfoBlock.Flag leads to this very member.
  // Renaming an item breaks the tests' lookups only when they run.
  AddDataItem(&flag, u"Flag", kItemNotSaved);
  AddDataItem(&number, u"Number", kItemNotSaved);
  AddDataItem(&signedNumber, u"Signed", kItemNotSaved);
  AddDataItem(&text, u"Text", kItemNotSaved);
  AddDataItem(&when, u"When", kItemNotSaved);
}

// The name is not checked here. An unknown one gives a valid lookup that fails when it is
// resolved, which several tests rely on.
CVOKLookup ShownItem(const char16_t* name) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"InfoBlock.") + CString(name));
  return lookup;
}

CTestHost::CTestHost(CVOKWindow* window, RECT templateRect) : m_window(window), m_templateRect(templateRect) {
  // Registers the common control classes; without it a list view child could not be created.
  InitCommonControls();
  // Hands over this host as the window's user data, from which Proc finds it again.
  m_hwnd = platform::CreateHeadlessWindow(&CTestHost::Proc, reinterpret_cast<LONG_PTR>(this));
  // Two pixels to the unit, so the default 200 by 100 template makes a window of 400 by 200.
  SetWindowPos(m_hwnd, nullptr, 0, 0, (templateRect.right - templateRect.left) * 2,
               (templateRect.bottom - templateRect.top) * 2, SWP_NOZORDER | SWP_NOMOVE);
  ShowWindow(m_hwnd, SW_SHOW);
}

// The controls are closed while their windows still exist, then deleted, and the dialog window
// goes last, taking its children with it.
CTestHost::~CTestHost() {
  for (auto& control : m_controls) control->Close();
  m_controls.clear();
  if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
}

// The class must be creatable at run time and derive from CVOKDlgCtrl, since the cast is not
// checked.
CVOKDlgCtrl* CTestHost::Add(const CRuntimeClass* runtimeClass, DWORD controlId, RECT rect, const char16_t* windowClass,
                            DWORD style, const char16_t* text) {
  return Adopt(static_cast<CVOKDlgCtrl*>(runtimeClass->CreateObject()), controlId, rect, windowClass, style, text);
}

// The host owns the control from here on. The child window gets the same number, which is how the
// two are matched later: {0, 20, 50, 30} becomes a window at 0, 40 that is 100 by 20 pixels.
CVOKDlgCtrl* CTestHost::Adopt(CVOKDlgCtrl* control, DWORD controlId, RECT rect, const char16_t* windowClass,
                              DWORD style, const char16_t* text) {
  control->SetControlID(controlId);
  control->SetInitialRect(CVOKRect(rect.left, rect.top, rect.right, rect.bottom));
  control->SetStyle(style);
  control->SetDialog(this);
  m_controls.emplace_back(control);
  CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, rect.left * 2, rect.top * 2,
                  (rect.right - rect.left) * 2, (rect.bottom - rect.top) * 2, m_hwnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)), nullptr, nullptr);
  return control;
}

// Runs in separate passes, so every control is bound to its item before the first is created in
// the dialog, and values are loaded before texts.
void CTestHost::Open() {
  for (auto& control : m_controls) control->BindToWindow(m_window);
  for (auto& control : m_controls) control->CreateInDialog(Child(control->GetControlID()), this);
  UpdateData(FALSE);
  for (auto& control : m_controls) control->UpdateText(Child(control->GetControlID()), FALSE);
}

CVOKDlgCtrlHost* CTestHost::CreatePlaceholderDialog(CVOKWindow* window) {
  auto* page = new CTestHost(window, {0, 0, 100, 40});
  // The page takes over the window and frees it when it is destroyed, so the caller must not
  // delete it.
  page->m_ownedWindow.reset(window);
  SetParent(page->GetDialogHwnd(), m_hwnd);
  ++placeholdersMade;
  return page;
}

void CTestHost::DestroyPlaceholderDialog(CVOKDlgCtrlHost* dialog) {
  ++placeholdersDestroyed;
  // Valid only for pages made by CreatePlaceholderDialog, as the cast is not checked.
  delete static_cast<CTestHost*>(dialog);
}

BOOL CTestHost::Save() { return UpdateData(TRUE); }

// One failing control does not stop the others; the failure is reported at the end. A save leaves
// out controls not attached to a window and those whose item forbids the transfer, but includes
// controls without an item.
BOOL CTestHost::UpdateData(BOOL save) {
  VOKDataExchange exchange;
  exchange.saving = save;
  exchange.dialog = m_hwnd;
  for (auto& control : m_controls) {
    HWND child = Child(control->GetControlID());
    if (child == nullptr) continue;
    if (!save) {
      control->DoDataExchange(&exchange, child);
    } else if (control->GetHwnd() != nullptr &&
               (control->GetItem() == nullptr || !control->GetItem()->IsNoTransferDlgToControl())) {
      control->SaveValue(&exchange, child);
    }
  }
  return exchange.failed ? FALSE : TRUE;
}

LRESULT CTestHost::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* host = reinterpret_cast<CTestHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Counts the request without moving the focus.
  if (host != nullptr && message == WM_NEXTDLGCTL) {
    ++host->focusMoves;
    return 0;
  }
  if (host != nullptr && message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE) {
    // As the dialog host does: keep the text, then tell the edit.
    if (auto* edit = DYNAMIC_DOWNCAST(CVOKDlgCtrlEdit, host->FindCtrl(LOWORD(wparam)))) {
      const auto control = reinterpret_cast<HWND>(lparam);
      const int length = GetWindowTextLengthW(control);
      // One character more than the length, for the terminating null: "ab" needs 3.
      std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
      GetWindowTextW(control, buffer.data(), length + 1);
      // The text must be stored first, so that the edit's handler finds the new one.
      edit->SetCurrentText(CString(buffer.c_str()));
      edit->OnTextChanged(host);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace dialog_tests
