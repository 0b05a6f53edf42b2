// Shared set-up of the selection control tests: a small dialog host with a
// headless window that routes the list and tree notifications as the dialog
// host does, and blocks with keys, names and "Enabled".
#pragma once

#include <memory>
#include <vector>

#include "core/strings/array_string.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/lists/list.h"
#include "dialog/controls/lists/list_box.h"
#include "dialog/controls/lists/tree.h"
#include "dialog_fixture.h"
#include "infoblock/associated/associated.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/controls.h"

#include <ostream>
#include <string>

#include "platform/win32/ascii.h"

// Texts show as text in failure messages.
inline void PrintTo(const CString& text, std::ostream* out) {
  std::string narrow;
  for (char16_t c : text.str()) narrow += c < 128 ? static_cast<char>(c) : '?';
  *out << '"' << narrow << '"';
}

namespace dialog_tests {

// A block with a text key, a display name and "Enabled".
class CListTestBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CListTestBlock)

 public:
  CListTestBlock() : CVOKInfoBlock(13000962) {
    SetUniqueKeyDataItem(&m_key, kItemSaved);
    SetEnabledDataItem(&m_enabled, kItemSaved);
    AddDataItem(&m_name, u"DisplayName", kItemSaved);
    AddDataItem(&m_number, u"Number", kItemSaved);
    AddDataItem(&m_text, u"Text", kItemSaved);
    AddDataItem(&m_label, u"Label", kItemSaved);
    AddDataItem(&m_lines, u"Lines", kItemSaved);
  }
  CVOKString m_key;
  CVOKString m_name;
  mDWORD m_number;
  CVOKString m_text;
  CVOKString m_label;
  CVOKArrayString m_lines;
  mBOOL m_enabled{TRUE};
};

// A block whose sub-blocks are CListTestBlocks.
class CListTestFolder : public CListTestBlock {
  DECLARE_DYNCREATE(CListTestFolder)

 public:
  CListTestFolder() { SetSubBlockClass(RUNTIME_CLASS(CListTestBlock), 0); }
  // A new last sub-block with the key and name (the key as name when none).
  CListTestBlock* Add(const char16_t* key, const char16_t* name = nullptr, BOOL enabled = TRUE);
  CListTestFolder* AddFolder(const char16_t* key, const char16_t* name = nullptr);
  // The keys of the direct sub-blocks, in order, joined by ",".
  CString Keys() const;
};

// The dialog host of the tests: its controls are made on a headless window
// and bound to the window info block.
class CListTestHost : public CVOKObject, public CVOKDlgCtrlHost {
 public:
  explicit CListTestHost(CVOKWindow* window);
  ~CListTestHost() override;

  CVOKObject* GetHostObject() override { return this; }
  HWND GetDialogHwnd() const override { return m_hwnd; }
  CVOKWindow* GetShownWindow() const override { return m_window; }
  INT GetCtrlCount() const override { return static_cast<INT>(m_controls.size()); }
  CVOKDlgCtrl* GetCtrlAt(INT index) const override { return m_controls[static_cast<size_t>(index)].get(); }
  RECT GetTemplateRect() const override { return RECT{0, 0, 300, 200}; }
  BOOL UpdateData(BOOL save) override;
  void RefreshControls() override { ++refreshes; }
  BOOL OpenFileBeside(const CString& /*path*/) override { return FALSE; }
  BOOL IsInitialising() const override { return initialising ? TRUE : FALSE; }
  void OnSelectionChange(UINT /*controlId*/) override { ++selectionChanges; }
  void OnListBoxClicked(UINT /*controlId*/) override { ++listBoxClicks; }
  BOOL DisplaySubBlock(UINT /*controlId*/, CVOKInfoBlock* block) override {
    ++subBlocksShown;
    lastSubBlock = block;
    return TRUE;
  }

  // Makes the control window of the class with the style and its control
  // object of T, bound to the window's item of the ID.
  template <class T>
  T* Add(const char16_t* windowClass, int id, DWORD style, int width = 300, int height = 200) {
    auto control = std::make_unique<T>();
    T* made = control.get();
    AddControl(std::move(control), windowClass, id, style, width, height);
    return made;
  }
  // Loads every control (data exchange and preselection), then creates
  // them in the dialog, lists last.
  BOOL Open();
  BOOL Save() { return UpdateData(TRUE); }

  int refreshes = 0;
  int selectionChanges = 0;
  int listBoxClicks = 0;
  int subBlocksShown = 0;
  int listSelectionsGained = 0;
  int listSelectionsLost = 0;
  CVOKInfoBlock* lastSubBlock = nullptr;
  bool initialising = false;

 private:
  void AddControl(std::unique_ptr<CVOKDlgCtrl> control, const char16_t* windowClass, int id, DWORD style, int width,
                  int height);
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNotify(const NMHDR* header);

  CVOKWindow* m_window;
  HWND m_hwnd = nullptr;
  std::vector<std::unique_ptr<CVOKDlgCtrl>> m_controls;
};

// A window showing a folder of test blocks, with the host made for it.
class ListControlTest : public DialogTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The list item of the ID with the type and check boxes.
  CZZVOKWindowList* AddListItem(DWORD id, DWORD type, BOOL checkboxes);

  CListTestFolder m_folder;
  CListTestFolder m_chosen;
  CVOKWindow m_window;
  std::unique_ptr<CListTestHost> m_host;
};

}  // namespace dialog_tests
