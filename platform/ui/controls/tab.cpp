// Tab controls: a row of tabs, one selected. A person clicks a tab or moves
// with the arrow keys: TCN_SELCHANGING (refused when the parent answers TRUE),
// then TCN_SELCHANGE; TCM_SETCURSEL changes the selection silently, and the
// selection follows insertions and deletions.
#include "platform/ui/controls/tab.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/string_list_internal.h"
#include "platform/ui/gdi.h"

namespace platform::controls {
namespace {

// Keeps a row of tabs in a vector together with the index of the selected one, and answers the
// TCM_ messages from them. Clicks, arrow keys and TCM_SETCURFOCUS all pass through Choose, which
// consults the parent, while TCM_SETCURSEL writes the index directly. Positions are not stored:
// rectangles and hit tests both add up TabWidth from the left, so they agree with each other and
// follow any text change.
struct Tab {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
};

class TabControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case TCM_GETITEMCOUNT: return static_cast<LRESULT>(tabs_.size());
      case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lparam);
        if (item == nullptr) return -1;
        // An index past the end, including -1 converted to unsigned, appends the tab.
        const auto at = std::min<std::size_t>(wparam, tabs_.size());
        Tab tab;
        Apply(*item, &tab);
        tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(tab));
        // Keeps the same tab selected: with current_ 2, inserting at 1 makes it 3, and inserting
        // at 3 leaves it.
        current_ = AfterInsert(current_, static_cast<LONG_PTR>(at));
        // AfterInsert leaves -1 unchanged, so the first tab of an empty control is selected here,
        // without a notification.
        if (tabs_.size() == 1) current_ = 0;
        return static_cast<LRESULT>(at);
      }
      case TCM_SETITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lparam);
        if (item == nullptr || wparam >= tabs_.size()) return FALSE;
        Apply(*item, &tabs_[wparam]);
        return TRUE;
      }
      case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lparam);
        if (item == nullptr || wparam >= tabs_.size()) return FALSE;
        const Tab& tab = tabs_[wparam];
        // Without a usable buffer the text is skipped, but the other requested fields are still
        // filled and the answer is TRUE.
        if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
          CopyTextOut(tab.text, static_cast<WPARAM>(item->cchTextMax), reinterpret_cast<LPARAM>(item->pszText));
        }
        if ((item->mask & TCIF_IMAGE) != 0) item->iImage = tab.image;
        if ((item->mask & TCIF_PARAM) != 0) item->lParam = tab.param;
        return TRUE;
      }
      case TCM_DELETEITEM:
        if (wparam >= tabs_.size()) return FALSE;
        tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(wparam));
        // Deleting the selected tab leaves no selection (-1) rather than choosing a neighbour;
        // deleting an earlier one shifts the index down by one.
        current_ = AfterErase(current_, wparam);
        return TRUE;
      case TCM_DELETEALLITEMS:
        tabs_.clear();
        current_ = -1;
        return TRUE;
      case TCM_GETCURSEL:
      case TCM_GETCURFOCUS: return current_;
      case TCM_SETCURSEL: {
        const LONG_PTR old = current_;
        // The cast through int turns a 32-bit 0xFFFFFFFF into -1, so the check below rejects it
        // and the selection stays.
        const auto index = static_cast<LONG_PTR>(static_cast<int>(wparam));
        if (index < 0 || static_cast<std::size_t>(index) >= tabs_.size()) return -1;
        current_ = index;
        return old;
      }
      case TCM_SETCURFOCUS: Choose(static_cast<LONG_PTR>(static_cast<int>(wparam))); return 0;
      case TCM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        if (rect == nullptr || wparam >= tabs_.size()) return FALSE;
        *rect = TabRect(wparam);
        return TRUE;
      }
      case TCM_HITTEST: {
        auto* hit = reinterpret_cast<TCHITTESTINFO*>(lparam);
        if (hit == nullptr) return -1;
        const LONG_PTR index = TabAt(hit->pt.x, hit->pt.y);
        hit->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
        return index;
      }
      case TCM_ADJUSTRECT: {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        if (rect == nullptr) return 0;
        // Zero shrinks a window rectangle to the area under the tabs: 0, 0, 200, 100 becomes 2,
        // 22, 198, 98. Nonzero applies the exact reverse.
        const LONG sign = wparam != 0 ? -1 : 1;
        rect->left += 2 * sign;
        rect->top += (kTabHeight + 2) * sign;
        rect->right -= 2 * sign;
        rect->bottom -= 2 * sign;
        return 0;
      }
      case TCM_SETIMAGELIST: {
        const LPARAM old = images_;
        images_ = lparam;
        return old;
      }
      case TCM_GETIMAGELIST: return images_;
      case WM_LBUTTONDOWN:
        // A click that hits no tab yields -1, which Choose ignores.
        if (Enabled()) Choose(TabAt(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)));
        return 0;
      case WM_KEYDOWN:
        if (!Enabled() || tabs_.empty()) return 0;
        if (wparam == VK_LEFT && current_ > 0) Choose(current_ - 1);
        // The ends do not wrap. With no selection, current_ is -1, so the right key picks tab 0
        // and the left key does nothing.
        if (wparam == VK_RIGHT && current_ + 1 < static_cast<LONG_PTR>(tabs_.size())) Choose(current_ + 1);
        return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  // Copies only the fields named in the mask, so a set leaves the others as they were. A null text
  // with TCIF_TEXT empties the label.
  static void Apply(const TCITEMW& item, Tab* tab) {
    if ((item.mask & TCIF_TEXT) != 0) tab->text = item.pszText == nullptr ? u"" : item.pszText;
    if ((item.mask & TCIF_IMAGE) != 0) tab->image = item.iImage;
    if ((item.mask & TCIF_PARAM) != 0) tab->param = item.lParam;
  }

  LONG TabWidth(const Tab& tab) const {
    SIZE size{0, 0};
    if (!tab.text.empty()) {
      HDC dc = GetDC(hwnd());
      GetTextExtentPoint32W(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
      ReleaseDC(hwnd(), dc);
    }
    // Text 50 wide gives 62; text 20 wide would give 32 and is raised to 40, as is an empty label.
    return std::max<LONG>(kTabMinWidth, size.cx + kTabPadding);
  }

  // The index must be below the tab count; callers check it first.
  RECT TabRect(std::size_t index) const {
    LONG left = 0;
    for (std::size_t i = 0; i < index; ++i) left += TabWidth(tabs_[i]);
    return RECT{left, 0, left + TabWidth(tabs_[index]), kTabHeight};
  }

  LONG_PTR TabAt(LONG x, LONG y) const {
    if (y < 0 || y >= kTabHeight || x < 0) return -1;
    LONG left = 0;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
      const LONG width = TabWidth(tabs_[i]);
      // The right edge is exclusive: with widths 40 and 62, x = 39 is tab 0, x = 40 is tab 1 and x
      // = 102 is none.
      if (x < left + width) return static_cast<LONG_PTR>(i);
      left += width;
    }
    return -1;
  }

  // A person's choice of a tab, which the parent may refuse.
  void Choose(LONG_PTR index) {
    // Choosing the tab already selected sends no notification.
    if (index < 0 || static_cast<std::size_t>(index) >= tabs_.size() || index == current_) return;
    NMHDR notice{};
    if (SendNotify(&notice, TCN_SELCHANGING) != 0) return;
    // The parent may have deleted tabs while answering, so the index is checked again before it is
    // stored.
    if (static_cast<std::size_t>(index) >= tabs_.size()) return;
    // Stored between the two notifications, so a parent that asks for the selection sees the old
    // tab during TCN_SELCHANGING and the new one during TCN_SELCHANGE.
    current_ = index;
    SendNotify(&notice, TCN_SELCHANGE);
  }

  std::vector<Tab> tabs_;
  // Either -1 for no selection or a valid index into tabs_; code that changes tabs_ must adjust it
  // too.
  LONG_PTR current_ = -1;
  LPARAM images_ = 0;
};

}  // namespace

std::unique_ptr<Control> MakeTab(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<TabControl>(hwnd);
}

}  // namespace platform::controls
