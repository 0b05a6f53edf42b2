// The combo box of a dialog: its list is filled once, from the item's
// selection map (stored numbers with text labels), its selection array, the
// lookup data items of its source, or the sub-blocks of its source block
// labelled by a data item; it shows the current value of its source or
// destination and writes the user's choice back to the same place.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/containers/ptr.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/lists/control_window.h"
#include "platform/ui/controls/combobox.h"

class CVOKArrayString;
class CVOKDlgCtrlCombo;
class CZZVOKWindowCombo;

// The combo box's window: its read-only edit field keeps the window colour.
class CVOKDlgCtrlComboWnd : public CVOKDlgCtrlWindow {
 public:
  explicit CVOKDlgCtrlComboWnd(CVOKDlgCtrlCombo* owner) : m_owner(owner) {}

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // A colour request of the kind for the device context: the window
  // colour's brush for the static part of a read-only, enabled combo; null
  // for the default colouring.
  virtual HBRUSH OnCtlColor(HDC dc, HWND window, UINT type);

 private:
  CVOKDlgCtrlCombo* m_owner;
};

class CVOKDlgCtrlCombo : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlCombo)

 public:
  CVOKDlgCtrlCombo();
  ~CVOKDlgCtrlCombo() override;

  // With a destination the item's "Type" becomes 1 first.
  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
  // Fills the list when it is empty (both maps are emptied first).
  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) override;
  BOOL GetSelectedObjects(CVOKArrayPtr& out) override;
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  // Selects the entry of the current value.
  void ShowPreselected(CVOKArrayPtr& objects) override;
  void PreselectObjects(CVOKArrayPtr& objects) override;
  BOOL IsValueSet(CZZVOKWindowDependsOn* record) override;
  // Empties the list, so the next data exchange fills it again.
  BOOL ResetContent() override;
  // Applies the item's change rules with the selection index.
  virtual void ApplyChangeRules(CVOKDlgCtrlHost* dialog);
  using CVOKDlgCtrl::ApplyChangeRules;

  CString GetSelectedText() const;
  // 0 without a selection; the selection index without a number map; else
  // the number of the selected text (0 when it is not in the map).
  DWORD GetSelectedNumber() const;
  INT GetCurSel() const;
  // Replaces the entries by the strings (the maps stay as they are).
  BOOL SetStrings(const CVOKArrayString& strings);
  void DeleteAllStrings();

  CZZVOKWindowCombo* GetComboItem() const { return m_comboItem; }
  CVOKDlgCtrlComboWnd& GetComboWnd() { return m_comboWnd; }
  INT GetNumberMapCount() const { return static_cast<INT>(m_numbers.size()); }
  INT GetKeyMapCount() const { return static_cast<INT>(m_keys.size()); }

 private:
  void Fill();
  // Adds the label; its index, -1 when not added.
  INT AddEntry(const CString& label);
  const CVOKObject* KeyOfLabel(const CString& label) const;
  CString LabelOfKey(const CVOKObject* key) const;

  CVOKDlgCtrlComboWnd m_comboWnd;
  CZZVOKWindowCombo* m_comboItem = nullptr;
  // List text to stored number, and list text to a copy of a unique key.
  std::map<std::u16string, DWORD> m_numbers;
  std::map<std::u16string, std::unique_ptr<CVOKPtrAutoDeleteObject>> m_keys;
};
