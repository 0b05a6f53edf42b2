// The tabbed host: shows a tabbed window as a tab control whose pages are child
// plain dialogs, one at a time. Switching tabs writes the current page first
// and is refused when that fails, so no page's input is lost.
#include "dialog/host/dlg_tab.h"

#include <algorithm>

#include "dialog/host/dlg_template.h"
#include "dialog/wizard/guide.h"
#include "platform/ui/controls/tab.h"
#include "infoblock/block/block_display.h"

// Builds the tab strip from the window's step pages, then keeps one page dialog alive for the
// selected tab. OnInitDialog starts it off with FillTabs and ShowTab(0); after that a
// TCN_SELCHANGE in WindowProc leads to OnTabChange, which saves the old page and calls ShowTab for
// the new one. The methods share m_page and m_tabIndex, which ShowTab replaces together and
// OnTabChange uses to put a refused selection back. LayoutControls measures the page templates and
// enlarges frame and tab control to hold the largest.
IMPLEMENT_DYNCREATE(CVOKDlgTab, CVOKDlg)

CVOKDlgTab::CVOKDlgTab(DWORD captionTextId, CVOKObject* parent) : CVOKDlg(kFrameTemplate, captionTextId, parent) {}

CVOKDlgTab::~CVOKDlgTab() { ClosePage(); }

void CVOKDlgTab::ClosePage() { ClosePageOf(m_page); }

CVOKWindowTabbed* CVOKDlgTab::GetTabbedWindow() const { return DYNAMIC_DOWNCAST(CVOKWindowTabbed, GetShownWindow()); }

CVOKDlgCtrl* CVOKDlgTab::FindCtrl(DWORD controlId) {
  // A control of the frame wins over a page control with the same ID.
  if (CVOKDlgCtrl* control = CVOKDlg::FindCtrl(controlId)) return control;
  return m_page != nullptr ? m_page->FindCtrl(controlId) : nullptr;
}

INT_PTR CVOKDlgTab::DoModal() {
  if (GetTabbedWindow() == nullptr) return -1;
  return CVOKDlg::DoModal();
}

BOOL CVOKDlgTab::OnInitDialog() {
  CVOKDlg::OnInitDialog();
  // The tabs must exist before ShowTab, because GetPageRect asks the control for the rectangle of
  // the tab item.
  FillTabs();
  ShowTab(0);
  return TRUE;
}

BOOL CVOKDlgTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_VOK_GET_PAGE) {
    CVOKWindow* window = m_page != nullptr ? m_page->GetShownWindow() : nullptr;
    *result = reinterpret_cast<LRESULT>(window);
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Notifications with another code or an ID above the limit fall through to the base class.
    if (header != nullptr && header->code == TCN_SELCHANGE && header->idFrom <= kLastNotifyingControlID) {
      *result = 0;
      OnTabChange();
      return TRUE;
    }
  }
  return CVOKDlg::WindowProc(message, wParam, lParam, result);
}

BOOL CVOKDlgTab::FillTabs() {
  CVOKWindowTabbed* tabbed = GetTabbedWindow();
  HWND tabs = GetDlgItem(GetSafeHwnd(), kTabControl);
  if (tabbed == nullptr || tabs == nullptr) return FALSE;
  CVOKWindowTabs& pages = tabbed->GetTabs();
  for (INT i = 0; i < pages.GetSubBlockCountDirect(); ++i) {
    auto* page = DYNAMIC_DOWNCAST(CVOKWindowStep, pages.GetSubBlockAt(i));
    if (page == nullptr) continue;
    CVOKString title;
    title.LoadResourceText(page->GetTitleTextID(), page, FALSE);
    // TCITEMW wants a writable pointer, hence the local copy; the control keeps its own text, so
    // the copy may end with this pass.
    std::u16string text(title.GetCString().GetString());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  return TRUE;
}

void CVOKDlgTab::ShowTab(INT index) {
  CVOKWindowTabbed* tabbed = GetTabbedWindow();
  HWND tabs = GetDlgItem(GetSafeHwnd(), kTabControl);
  if (tabbed == nullptr || tabs == nullptr) return;
  auto* pageWindow = DYNAMIC_DOWNCAST(CVOKWindowStep, tabbed->GetTabs().GetSubBlockAt(index));
  // Checked before ClosePage, so an index without a usable page leaves the current page and
  // m_tabIndex as they are.
  if (pageWindow == nullptr || pageWindow->GetTemplateID() == 0) return;
  m_tabIndex = index;
  ClosePage();
  m_page = new CVOKDlg(pageWindow->GetTemplateID(), 0, this);
  // With the tab control as parent, the page is placed in the same client coordinates that
  // GetPageRect returns.
  m_page->SetParentHandle(tabs);
  m_page->SetShownWindow(pageWindow);
  pageWindow->ReadListedConfigsWorking(pageWindow->GetShownBlock(), this);
  if (!m_page->CreateModeless()) return;
  const RECT area = GetPageRect(index);
  MoveWindow(m_page->GetSafeHwnd(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  ShowWindow(m_page->GetSafeHwnd(), SW_SHOW);
}

RECT CVOKDlgTab::GetPageRect(INT index) const {
  HWND tabs = GetDlgItem(GetSafeHwnd(), kTabControl);
  RECT client{};
  GetClientRect(tabs, &client);
  RECT item{};
  SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  // Leaves 5 pixels at each side and 10 above and below. With a 400 by 300 client area and a tab
  // item ending at 22, the page gets 5, 32, 395, 290.
  return RECT{client.left + 5, item.bottom + 10 + client.top, client.right - 5, client.bottom - 10};
}

void CVOKDlgTab::OnTabChange() {
  HWND tabs = GetDlgItem(GetSafeHwnd(), kTabControl);
  const INT selected = static_cast<INT>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
  if (selected == m_tabIndex) return;
  CVOKWindow* pageWindow = m_page != nullptr ? m_page->GetShownWindow() : nullptr;
  if (pageWindow != nullptr) {
    // Comes before the write, so that what is written includes the latest input in the page's
    // controls.
    m_page->UpdateData(TRUE);
    if (!pageWindow->WriteListedConfigsWorking(pageWindow->GetShownBlock(), this)) {
      if (!pageWindow->HasErrorCode(16000214)) VOKShowErrors(pageWindow, 0);
      // The control has already moved its selection when it notifies, so the old tab is selected
      // again. TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not call back into here.
      SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(m_tabIndex), 0);
      return;
    }
  }
  ShowTab(selected);
}

void CVOKDlgTab::OnSetControlValue(UINT controlId, LPARAM value) {
  // The page is asked first here, unlike in FindCtrl; a value for an ID it does not have goes to
  // the frame.
  if (m_page != nullptr && m_page->CVOKDlg::FindCtrl(controlId) != nullptr) {
    m_page->OnSetControlValue(controlId, value);
    return;
  }
  CVOKDlg::OnSetControlValue(controlId, value);
}

void CVOKDlgTab::LayoutControls() {
  CVOKWindowTabbed* tabbed = GetTabbedWindow();
  HWND tabs = GetDlgItem(GetSafeHwnd(), kTabControl);
  if (tabbed == nullptr || tabs == nullptr) return;
  RECT dialog{};
  RECT tab{};
  RECT first{};
  GetWindowRect(GetSafeHwnd(), &dialog);
  GetWindowRect(tabs, &tab);
  SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  LONG widest = 0;
  LONG tallest = 0;
  CVOKWindowTabs& pages = tabbed->GetTabs();
  for (INT i = 0; i < pages.GetSubBlockCountDirect(); ++i) {
    auto* page = DYNAMIC_DOWNCAST(CVOKWindowStep, pages.GetSubBlockAt(i));
    if (page == nullptr || page->GetTemplateID() == 0) continue;
    const CVOKRect units = LoadDialogTemplateRect(page->GetTemplateID());
    RECT pixels{units.GetLeft(), units.GetTop(), units.GetRight(), units.GetBottom()};
    MapDialogRect(GetSafeHwnd(), &pixels);
    // The 10 and 20 match the margins GetPageRect takes off: 5 on both sides, 10 above and below.
    widest = std::max(widest, pixels.right - pixels.left + 10);
    tallest = std::max(tallest, pixels.bottom - pixels.top + 20);
  }
  // A page 200 pixels high gives a tallest of 220; with tabs ending at 22 it needs 242, so a
  // control 200 high grows by 42.
  const LONG needed = tallest + first.bottom;
  const LONG extraWidth = widest - (tab.right - tab.left);
  const LONG extraHeight = needed - (tab.bottom - tab.top);
  // Sizes only grow. Frame and tab control gain the same amount, which keeps the space around the
  // control unchanged.
  if (extraWidth > 0) {
    dialog.right += extraWidth;
    tab.right += extraWidth;
  }
  if (extraHeight > 0) {
    dialog.bottom += extraHeight;
    tab.bottom += extraHeight;
  }
  RECT adjusted{0, 0, tab.right - tab.left, tab.bottom - tab.top};
  // With TRUE the message treats the rectangle as the display area and returns the window size
  // around it. If 400 wide becomes 408, the 8 are added to both control and frame below.
  SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&adjusted));
  const LONG moreWidth = (adjusted.right - adjusted.left) - (tab.right - tab.left);
  const LONG moreHeight = (adjusted.bottom - adjusted.top) - (tab.bottom - tab.top);
  if (moreWidth > 0) {
    dialog.right += moreWidth;
    tab.right += moreWidth;
  }
  if (moreHeight > 0) {
    dialog.bottom += moreHeight;
    tab.bottom += moreHeight;
  }
  MoveWindow(GetSafeHwnd(), dialog.left, dialog.top, dialog.right - dialog.left, dialog.bottom - dialog.top, TRUE);
  // The rectangle is in screen coordinates, so just its size is used and SWP_NOMOVE keeps the
  // control in place.
  SetWindowPos(tabs, nullptr, 0, 0, tab.right - tab.left, tab.bottom - tab.top, SWP_NOMOVE | SWP_NOZORDER);
}
