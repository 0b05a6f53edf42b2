// The tabbed host: shows a tabbed window as a tab control whose pages are
// child plain dialogs, one at a time. Switching tabs writes the current page
// first and is refused when that fails.
#pragma once

#include "dialog/host/dlg.h"

class CVOKWindowTabbed;

class CVOKDlgTab : public CVOKDlg {
  DECLARE_DYNCREATE(CVOKDlgTab)

 public:
  static constexpr UINT kFrameTemplate = 18125;
  static constexpr UINT kTabControl = 18126;

  CVOKDlgTab() : CVOKDlgTab(0, nullptr) {}
  CVOKDlgTab(DWORD captionTextId, CVOKObject* parent);
  ~CVOKDlgTab() override;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  BOOL WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void LayoutControls() override;
  void OnSetControlValue(UINT controlId, LPARAM value) override;
  // Searches the frame's controls, then the current page's.
  CVOKDlgCtrl* FindCtrl(DWORD controlId) override;

  // One tab per page that is a step, titled by the page's title text.
  virtual BOOL FillTabs();
  CVOKWindowTabbed* GetTabbedWindow() const;
  // Shows the page at the index below the tabs.
  void ShowTab(INT index);
  // The page area of the tab, in the tab control's client coordinates.
  RECT GetPageRect(INT index) const;
  CVOKDlg* GetPage() const { return m_page; }
  INT GetTabIndex() const { return m_tabIndex; }

 private:
  void ClosePage();
  // TCN_SELCHANGE: the current page is written before the new one shows.
  void OnTabChange();

  CVOKDlg* m_page = nullptr;
  INT m_tabIndex = 0;
};
