// List views in report mode: rows of an item and its sub-items under columns,
// each row with an image, a value (lParam) and a state (selected, focused, and
// with LVS_EX_CHECKBOXES a check box as state image 1 or 2). Every change of a
// row's state, by message or by a person, asks the parent first
// (LVN_ITEMCHANGING, refused when it answers TRUE) and tells it after
// (LVN_ITEMCHANGED).
#include "platform/ui/controls/listview.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/gdi.h"

namespace platform::controls {
namespace {

using RowId = std::uint64_t;

// One list entry. The id stays with the row while its position changes, so code that has to find
// the row again after a notice or a sort keeps the id and not the index. texts grows on demand and
// may be shorter than the number of columns; TextOf reads a missing entry as empty.
struct Row {
  RowId id = 0;
  std::vector<std::u16string> texts;  // by sub-item
  int image = -1;
  LPARAM param = 0;
  UINT state = 0;
  int indent = 0;
};

// A column shows the row text numbered subitem, which need not equal the column's own position. An
// image or check box belongs to the row and is drawn at its left edge, whatever sub-item the first
// column shows.
struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  std::u16string text;
  int subitem = 0;
};

// The state image number sits in bits 12 to 15 of the state. A state of 0x2002 (image 2, selected)
// gives 0x2000 >> 12 = 2, the checked box; 0 means the row has no state image.
UINT StateImage(UINT state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }

// Handle turns window messages into calls on the private methods. rows_ holds the rows in display
// order, while focus_ and mark_ name rows by RowId. SendNotify lets the parent run before it
// returns, and the parent may insert, delete or sort rows in that time. An index or Row reference
// taken before a notice must therefore not be used after it; look the id up again with IndexOf.
// Clicks, keys and LVM_SETITEMSTATE change state through ChangeState, which keeps focus_ in step
// with the LVIS_FOCUSED bit.
class ListView : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case LVM_GETITEMCOUNT: return static_cast<LRESULT>(rows_.size());
      case LVM_INSERTITEMW: return InsertRow(reinterpret_cast<const LVITEMW*>(lparam));
      case LVM_SETITEMW: return SetRow(reinterpret_cast<const LVITEMW*>(lparam)) ? TRUE : FALSE;
      case LVM_GETITEMW: return GetRow(reinterpret_cast<LVITEMW*>(lparam)) ? TRUE : FALSE;
      case LVM_SETITEMTEXTW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lparam);
        // The whole wparam is checked before it indexes rows_, so a negative or too large row ends
        // here with FALSE.
        if (item == nullptr || !Valid(static_cast<LONG_PTR>(wparam))) return FALSE;
        SetText(rows_[wparam], item->iSubItem, item->pszText);
        return TRUE;
      }
      case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lparam);
        if (item == nullptr || !Valid(static_cast<LONG_PTR>(wparam)) || item->cchTextMax <= 0) return 0;
        return CopyTextOut(TextOf(rows_[wparam], item->iSubItem), static_cast<WPARAM>(item->cchTextMax),
                           reinterpret_cast<LPARAM>(item->pszText));
      }
      case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lparam);
        if (item == nullptr) return FALSE;
        // Narrowing to int first lets a wparam of 0xFFFFFFFF count as -1, the index that stands
        // for all rows, also where WPARAM is 64 bits wide.
        const auto index = static_cast<LONG_PTR>(static_cast<int>(wparam));
        if (index == -1) {
          // Walks a copy of the ids, since the notices sent by ChangeState may alter rows_ and
          // would invalidate an iterator over it. A row deleted meanwhile is passed over, and the
          // answer is TRUE even if the parent refused some rows.
          for (RowId id : AllIds()) ChangeState(id, item->state, item->stateMask);
          return TRUE;
        }
        if (!Valid(index)) return FALSE;
        return ChangeState(rows_[static_cast<std::size_t>(index)].id, item->state, item->stateMask) ? TRUE : FALSE;
      }
      case LVM_GETITEMSTATE:
        // lparam is the mask of state bits the caller wants; the other bits come back as 0.
        return Valid(static_cast<LONG_PTR>(wparam)) ? static_cast<LRESULT>(rows_[wparam].state & lparam) : 0;
      case LVM_DELETEITEM: return DeleteRow(static_cast<LONG_PTR>(static_cast<int>(wparam))) ? TRUE : FALSE;
      case LVM_DELETEALLITEMS: DeleteAll(); return TRUE;
      case LVM_GETNEXTITEM: return NextItem(static_cast<int>(wparam), static_cast<UINT>(lparam));
      case LVM_GETSELECTEDCOUNT: {
        LRESULT count = 0;
        for (const Row& row : rows_) count += (row.state & LVIS_SELECTED) != 0 ? 1 : 0;
        return count;
      }
      case LVM_GETSELECTIONMARK: return IndexOf(mark_);
      case LVM_SETSELECTIONMARK: {
        const LRESULT old = IndexOf(mark_);
        // The mark is stored as an id, so it follows its row through inserts and sorts. An index
        // outside the list clears it.
        mark_ = Valid(lparam) ? rows_[static_cast<std::size_t>(lparam)].id : 0;
        return old;
      }
      case LVM_FINDITEMW: return Find(static_cast<int>(wparam), reinterpret_cast<const LVFINDINFOW*>(lparam));
      case LVM_SORTITEMS:
        return Sort(reinterpret_cast<PFNLVCOMPARE>(lparam), static_cast<LPARAM>(wparam)) ? TRUE : FALSE;
      case LVM_INSERTCOLUMNW: return InsertColumn(static_cast<int>(wparam), reinterpret_cast<const LVCOLUMNW*>(lparam));
      case LVM_SETCOLUMNW: return SetColumn(static_cast<int>(wparam), reinterpret_cast<const LVCOLUMNW*>(lparam));
      case LVM_GETCOLUMNW: return GetColumn(static_cast<int>(wparam), reinterpret_cast<LVCOLUMNW*>(lparam));
      case LVM_DELETECOLUMN:
        if (wparam >= columns_.size()) return FALSE;
        // Removes the column alone. The rows keep their texts for its sub-item, and the other
        // columns keep their subitem numbers.
        columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(wparam));
        return TRUE;
      case LVM_GETCOLUMNWIDTH: return wparam < columns_.size() ? columns_[wparam].cx : 0;
      case LVM_SETCOLUMNWIDTH:
        // The width arrives in the low word and is read as signed, because the automatic widths
        // are negative: a low word of 0xFFFF becomes -1 (LVSCW_AUTOSIZE) and 0xFFFE becomes -2
        // (LVSCW_AUTOSIZE_USEHEADER).
        return SetColumnWidth(wparam, static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lparam))));
      case LVM_GETSTRINGWIDTHW: return TextWidth(TextIn(lparam));
      case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return SetExtendedStyle(static_cast<DWORD>(wparam), static_cast<DWORD>(lparam));
      case LVM_GETEXTENDEDLISTVIEWSTYLE: return ex_style_;
      case LVM_SETIMAGELIST: {
        // wparam indexes image_lists_, which has three slots, so 2 is the last one accepted. The
        // handle is just stored: the old one goes back to the caller and is not destroyed here.
        if (wparam > 2) return 0;
        const LPARAM old = image_lists_[wparam];
        image_lists_[wparam] = lparam;
        return old;
      }
      case LVM_GETIMAGELIST: return wparam <= 2 ? image_lists_[wparam] : 0;
      case LVM_HITTEST:
      case LVM_SUBITEMHITTEST: {
        auto* hit = reinterpret_cast<LVHITTESTINFO*>(lparam);
        // The point is read from the caller's structure, and the whole structure is then
        // overwritten with the result, including the row, sub-item and flags.
        if (hit == nullptr) return -1;
        *hit = HitTest(hit->pt.x, hit->pt.y);
        return hit->iItem;
      }
      case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        // On input rect->left carries the LVIR_ code that says which part of the row is wanted;
        // RowRect reads it before the rectangle is overwritten.
        if (rect == nullptr || !Valid(static_cast<LONG_PTR>(wparam))) return FALSE;
        *rect = RowRect(static_cast<LONG_PTR>(wparam), rect->left);
        return TRUE;
      }
      case LVM_ENSUREVISIBLE: EnsureVisible(static_cast<LONG_PTR>(static_cast<int>(wparam))); return TRUE;
      case LVM_GETTOPINDEX: return top_;
      case LVM_GETCOUNTPERPAGE: return PerPage();
      case WM_LBUTTONDOWN: Click(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), wparam, false, false); return 0;
      case WM_LBUTTONDBLCLK: Click(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), wparam, true, false); return 0;
      case WM_RBUTTONDOWN: Click(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), wparam, false, true); return 0;
      case WM_KEYDOWN: Key(static_cast<UINT>(wparam)); return 0;
      // Asks the dialog manager to leave arrow keys and characters to the list; otherwise the
      // arrows would move between the controls of a dialog.
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_PAINT: Paint(); return 0;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  bool Valid(LONG_PTR index) const { return index >= 0 && static_cast<std::size_t>(index) < rows_.size(); }
  bool Checkboxes() const { return (ex_style_ & LVS_EX_CHECKBOXES) != 0; }
  bool SingleSelection() const { return (Style() & LVS_SINGLESEL) != 0; }
  LONG HeaderHeight() const { return (Style() & LVS_NOCOLUMNHEADER) != 0 ? 0 : kListViewHeaderHeight; }
  // Counts whole rows only: 105 pixels under the header with rows 20 high would give 5. The
  // minimum of 1 keeps the scrolling in EnsureVisible and the loop in Paint meaningful in a window
  // too low for one row.
  LONG_PTR PerPage() const { return std::max<LONG_PTR>(1, (Height() - HeaderHeight()) / kListViewRowHeight); }

  // The position of a row; -1 when it is gone. hint is where it likely is.
  LONG_PTR IndexOf(RowId id, LONG_PTR hint = -1) const {
    // Id 0 means no row, so an unset focus_ or mark_ gives -1 without a search, whatever the hint.
    if (id == 0) return -1;
    // The hint saves the linear search when the row has not moved. It is checked against the id,
    // so a stale hint costs time but cannot give a wrong row.
    if (Valid(hint) && rows_[static_cast<std::size_t>(hint)].id == id) return hint;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].id == id) return static_cast<LONG_PTR>(i);
    }
    return -1;
  }

  std::vector<RowId> AllIds() const {
    std::vector<RowId> ids;
    ids.reserve(rows_.size());
    for (const Row& row : rows_) ids.push_back(row.id);
    return ids;
  }

  // Returns a reference into the row, or to a shared empty string when the sub-item was never set.
  // Do not hold it across anything that can change the row or rows_.
  static const std::u16string& TextOf(const Row& row, int subitem) {
    static const std::u16string kEmpty;
    return subitem >= 0 && static_cast<std::size_t>(subitem) < row.texts.size() ? row.texts[subitem] : kEmpty;
  }

  static void SetText(Row& row, int subitem, LPCWSTR text) {
    if (subitem < 0) return;
    // Setting sub-item 3 on a row with one text grows the vector to 4, leaving sub-items 1 and 2
    // empty.
    if (row.texts.size() <= static_cast<std::size_t>(subitem)) row.texts.resize(static_cast<std::size_t>(subitem) + 1);
    row.texts[subitem] = text == nullptr ? std::u16string() : std::u16string(text);
  }

  // Builds the row apart from the list, places it, then sends LVN_INSERTITEM. Returns the row's
  // final index, or -1 for a null item or one that names a sub-item.
  LRESULT InsertRow(const LVITEMW* item) {
    if (item == nullptr || item->iSubItem != 0) return -1;
    Row row;
    row.id = next_id_++;
    if ((item->mask & LVIF_TEXT) != 0) SetText(row, 0, item->pszText);
    if ((item->mask & LVIF_IMAGE) != 0) row.image = item->iImage;
    if ((item->mask & LVIF_PARAM) != 0) row.param = item->lParam;
    if ((item->mask & LVIF_INDENT) != 0) row.indent = item->iIndent;
    if ((item->mask & LVIF_STATE) != 0) row.state = item->state & item->stateMask;
    // With check boxes on, a row that brings no state image starts with image 1, the unchecked
    // box.
    if (Checkboxes() && StateImage(row.state) == 0) row.state |= INDEXTOSTATEIMAGEMASK(1);
    // An index past the end appends: 99 in a list of 3 rows becomes 3. A negative one inserts at
    // the front.
    auto at = static_cast<std::size_t>(std::clamp<LONG_PTR>(item->iItem, 0, static_cast<LONG_PTR>(rows_.size())));
    const DWORD sort = Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING);
    // A sorting style overrides the index asked for. The scan stops at the first row that must
    // come after the new one, so equal texts keep their order of insertion: adding "pear" to
    // "apple", "pear" in ascending order passes both and lands at 2. This relies on the rows
    // already being in order.
    if (sort != 0) {
      const std::u16string& text = TextOf(row, 0);
      at = 0;
      while (at < rows_.size()) {
        const int order = CompareNoCase(TextOf(rows_[at], 0), text);
        if (sort == LVS_SORTASCENDING ? order > 0 : order < 0) break;
        ++at;
      }
    }
    const RowId id = row.id;
    if ((row.state & LVIS_FOCUSED) != 0) {
      // The old focus row loses its bit directly, without the LVN_ITEMCHANGING and LVN_ITEMCHANGED
      // that ChangeState would send. It must happen before the insert, while the new row is not
      // yet in rows_.
      const LONG_PTR old = IndexOf(focus_);
      if (old >= 0) rows_[static_cast<std::size_t>(old)].state &= ~LVIS_FOCUSED;
      focus_ = id;
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    NMLISTVIEW notice{};
    notice.iItem = static_cast<int>(at);
    // Read from the list, because the local row has been moved from.
    notice.lParam = rows_[at].param;
    SendNotify(&notice.hdr, LVN_INSERTITEM);
    // The parent may have moved or deleted the new row while it handled the notice, so the
    // position is looked up again; -1 is returned if the row is gone.
    return IndexOf(id, static_cast<LONG_PTR>(at));
  }

  bool SetRow(const LVITEMW* item) {
    if (item == nullptr || !Valid(item->iItem)) return false;
    Row& row = rows_[static_cast<std::size_t>(item->iItem)];
    // Sub-items have nothing but a text, so a request for one without LVIF_TEXT fails and any
    // other mask bits are ignored.
    if (item->iSubItem != 0) {
      if ((item->mask & LVIF_TEXT) == 0) return false;
      SetText(row, item->iSubItem, item->pszText);
      return true;
    }
    if ((item->mask & LVIF_TEXT) != 0) SetText(row, 0, item->pszText);
    if ((item->mask & LVIF_IMAGE) != 0) row.image = item->iImage;
    if ((item->mask & LVIF_PARAM) != 0) row.param = item->lParam;
    if ((item->mask & LVIF_INDENT) != 0) row.indent = item->iIndent;
    // The state goes last: its notifications may change the list.
    if ((item->mask & LVIF_STATE) != 0) return ChangeState(row.id, item->state, item->stateMask);
    return true;
  }

  bool GetRow(LVITEMW* item) const {
    if (item == nullptr || !Valid(item->iItem)) return false;
    const Row& row = rows_[static_cast<std::size_t>(item->iItem)];
    // Text is copied out only when the caller supplies a buffer with room; without one the other
    // requested fields are still filled.
    if ((item->mask & LVIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
      CopyTextOut(TextOf(row, item->iSubItem), static_cast<WPARAM>(item->cchTextMax),
                  reinterpret_cast<LPARAM>(item->pszText));
    }
    if ((item->mask & LVIF_IMAGE) != 0) item->iImage = row.image;
    if ((item->mask & LVIF_PARAM) != 0) item->lParam = row.param;
    if ((item->mask & LVIF_INDENT) != 0) item->iIndent = row.indent;
    if ((item->mask & LVIF_STATE) != 0) item->state = row.state & item->stateMask;
    return true;
  }

  // Changes a row's state, asking the parent first and telling it after. A
  // single-selection list clears the other selected row, and the focus
  // leaves the row that had it. False when the parent refused or the row
  // went meanwhile.
  bool ChangeState(RowId id, UINT state, UINT mask) {
    LONG_PTR index = IndexOf(id);
    if (index < 0) return false;
    // Bits outside the mask keep their value. A row in state 0x2001 (checked, focused) given state
    // 2 with mask 3 becomes (0x2001 & ~3) | 2 = 0x2002: checked, selected, no longer focused.
    const UINT wanted = state & mask;
    if ((wanted & LVIS_SELECTED) != 0 && SingleSelection()) {
      // The nested calls ask for no LVIS_SELECTED, so they do not come back into this loop. If the
      // parent refuses to let another row go, the new selection is given up too.
      for (RowId other : SelectedIds()) {
        if (other != id && !ChangeState(other, 0, LVIS_SELECTED)) return false;
      }
    }
    // The previous focus row goes through ChangeState as well, so the parent hears of the loss
    // before the gain. That call sends notices, which is why the index is looked up again
    // afterwards.
    if ((wanted & LVIS_FOCUSED) != 0 && focus_ != 0 && focus_ != id) ChangeState(focus_, 0, LVIS_FOCUSED);
    index = IndexOf(id, index);
    if (index < 0) return false;
    UINT old = rows_[static_cast<std::size_t>(index)].state;
    // A request that changes nothing succeeds without any notice, so setting the same state twice
    // does not tell the parent twice.
    if (((old & ~mask) | wanted) == old) return true;
    NMLISTVIEW notice{};
    notice.iItem = static_cast<int>(index);
    notice.uNewState = (old & ~mask) | wanted;
    notice.uOldState = old;
    notice.uChanged = LVIF_STATE;
    notice.lParam = rows_[static_cast<std::size_t>(index)].param;
    if (SendNotify(&notice.hdr, LVN_ITEMCHANGING) != 0) return false;
    // The parent may have changed or deleted rows while it answered.
    index = IndexOf(id, index);
    if (index < 0) return false;
    Row& row = rows_[static_cast<std::size_t>(index)];
    // The state is read afresh because the parent may have changed this very row while it was
    // asked. The new value builds on that state, not on the one announced in LVN_ITEMCHANGING.
    old = row.state;
    row.state = (old & ~mask) | wanted;
    if ((row.state & LVIS_FOCUSED) != 0) {
      focus_ = id;
    } else if (focus_ == id) {
      focus_ = 0;
    }
    // If the parent already brought the row to this state during the question, nothing changed
    // here and LVN_ITEMCHANGED is left out.
    if (row.state == old) return true;
    notice = NMLISTVIEW{};
    notice.iItem = static_cast<int>(index);
    notice.uNewState = row.state;
    notice.uOldState = old;
    notice.uChanged = LVIF_STATE;
    notice.lParam = row.param;
    SendNotify(&notice.hdr, LVN_ITEMCHANGED);
    return true;
  }

  std::vector<RowId> SelectedIds() const {
    std::vector<RowId> ids;
    for (const Row& row : rows_) {
      if ((row.state & LVIS_SELECTED) != 0) ids.push_back(row.id);
    }
    return ids;
  }

  // Sends LVN_DELETEITEM while the row is still in the list, so the parent can read it or release
  // what its lParam refers to. Returns true for a valid index even when the parent deleted the row
  // itself during the notice.
  bool DeleteRow(LONG_PTR index) {
    if (!Valid(index)) return false;
    const RowId id = rows_[static_cast<std::size_t>(index)].id;
    NMLISTVIEW notice{};
    notice.iItem = static_cast<int>(index);
    notice.lParam = rows_[static_cast<std::size_t>(index)].param;
    SendNotify(&notice.hdr, LVN_DELETEITEM);
    // The row is found again: the parent may have deleted rows meanwhile.
    index = IndexOf(id, index);
    if (index >= 0) Erase(static_cast<std::size_t>(index));
    return true;
  }

  // Removes the row without a notice and drops the focus or mark that pointed to it, so neither
  // names a row that no longer exists.
  void Erase(std::size_t index) {
    const RowId id = rows_[index].id;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    if (focus_ == id) focus_ = 0;
    if (mark_ == id) mark_ = 0;
    // Keeps the first visible row inside the list: with 10 rows and top_ at 9, erasing one leaves
    // 9 rows and moves top_ to 8. An empty list gives 0.
    top_ = std::clamp<LONG_PTR>(top_, 0, std::max<LONG_PTR>(0, static_cast<LONG_PTR>(rows_.size()) - 1));
  }

  void DeleteAll() {
    NMLISTVIEW notice{};
    notice.iItem = -1;
    // TRUE from the parent means it wants no LVN_DELETEITEM for the single rows, and they are
    // dropped at once. Otherwise rows go one by one through DeleteRow, each with its notice.
    const bool quiet = SendNotify(&notice.hdr, LVN_DELETEALLITEMS) != 0;
    while (!rows_.empty()) {
      if (quiet) {
        rows_.clear();
        break;
      }
      DeleteRow(0);
    }
    focus_ = mark_ = 0;
    top_ = 0;
  }

  LRESULT NextItem(int start, UINT flags) const {
    const auto count = static_cast<LONG_PTR>(rows_.size());
    if ((flags & LVNI_ABOVE) != 0 || (flags & LVNI_BELOW) != 0) {
      const LONG_PTR step = (flags & LVNI_ABOVE) != 0 ? -1 : 1;
      for (LONG_PTR i = start + step; i >= 0 && i < count; i += step) {
        if (Matches(rows_[static_cast<std::size_t>(i)], flags)) return i;
      }
      return -1;
    }
    // The search begins after start, so -1 looks from the first row, and a caller can pass the
    // last result back in to step through the matches.
    for (LONG_PTR i = std::max<LONG_PTR>(start + 1, 0); i < count; ++i) {
      if (Matches(rows_[static_cast<std::size_t>(i)], flags)) return i;
    }
    return -1;
  }

  // The flags combine: with both LVNI_SELECTED and LVNI_FOCUSED a row must have both bits. With
  // neither flag each row matches.
  static bool Matches(const Row& row, UINT flags) {
    if ((flags & LVNI_SELECTED) != 0 && (row.state & LVIS_SELECTED) == 0) return false;
    if ((flags & LVNI_FOCUSED) != 0 && (row.state & LVIS_FOCUSED) == 0) return false;
    return true;
  }

  LRESULT Find(int start, const LVFINDINFOW* find) const {
    if (find == nullptr || rows_.empty()) return -1;
    const auto count = static_cast<LONG_PTR>(rows_.size());
    const LONG_PTR first = start + 1 >= 0 && start + 1 < count ? start + 1 : 0;
    const LONG_PTR steps = (find->flags & LVFI_WRAP) != 0 || start < 0 ? count : count - first;
    const std::u16string_view text = find->psz == nullptr ? std::u16string_view() : std::u16string_view(find->psz);
    for (LONG_PTR step = 0; step < steps; ++step) {
      // The modulo carries a wrapped search past the end: with 5 rows, start 2 and LVFI_WRAP, the
      // order is 3, 4, 0, 1, 2, so the starting row is tried last.
      const Row& row = rows_[static_cast<std::size_t>((first + step) % count)];
      bool hit = false;
      // One criterion applies, taken in this order: value, then beginning of the text, then whole
      // text. Without any of these flags no row is found. The text tests look at sub-item 0 only.
      if ((find->flags & LVFI_PARAM) != 0) {
        hit = row.param == find->lParam;
      } else if ((find->flags & LVFI_PARTIAL) != 0) {
        hit = StartsWithNoCaseAscii(TextOf(row, 0), text);
      } else if ((find->flags & LVFI_STRING) != 0) {
        hit = CompareNoCase(TextOf(row, 0), text) == 0;
      }
      if (hit) return (first + step) % count;
    }
    return -1;
  }

  // Sorts the rows by their values with the caller's comparison. The rows
  // are kept aside while it runs, so a comparison that changes the list
  // cannot break the order being built.
  bool Sort(PFNLVCOMPARE compare, LPARAM context) {
    if (compare == nullptr) return false;
    std::vector<std::pair<LPARAM, RowId>> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_) keys.emplace_back(row.param, row.id);
    // Rows that compare equal keep their present order. The comparison gets the lParam values, not
    // indexes, and has to be consistent, as std::stable_sort requires a strict weak ordering.
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const auto& a, const auto& b) { return compare(a.first, b.first, context) < 0; });
    // Positions are taken only now, after the last call to the comparison, so they match rows_ as
    // it is. Ids of rows deleted during the sort are not found and are skipped.
    std::unordered_map<RowId, std::size_t> where;
    for (std::size_t i = 0; i < rows_.size(); ++i) where[rows_[i].id] = i;
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    std::vector<bool> taken(rows_.size(), false);
    for (const auto& key : keys) {
      auto found = where.find(key.second);
      if (found == where.end()) continue;
      sorted.push_back(std::move(rows_[found->second]));
      taken[found->second] = true;
    }
    // Rows the comparison inserted have no key; they follow the sorted ones in their list order
    // instead of being lost. focus_ and mark_ need no update, being ids.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (!taken[i]) sorted.push_back(std::move(rows_[i]));
    }
    rows_ = std::move(sorted);
    return true;
  }

  LRESULT InsertColumn(int index, const LVCOLUMNW* column) {
    if (column == nullptr || index < 0) return -1;
    Column added;
    if ((column->mask & LVCF_FMT) != 0) added.fmt = column->fmt;
    if ((column->mask & LVCF_WIDTH) != 0) added.cx = column->cx;
    if ((column->mask & LVCF_TEXT) != 0 && column->pszText != nullptr) added.text = column->pszText;
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(index), columns_.size());
    // Without LVCF_SUBITEM the column shows the sub-item equal to the position it is given.
    // Inserting at index 9 with 2 columns present puts it at 2, showing sub-item 2.
    added.subitem = (column->mask & LVCF_SUBITEM) != 0 ? column->iSubItem : static_cast<int>(at);
    columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
    return static_cast<LRESULT>(at);
  }

  LRESULT SetColumn(int index, const LVCOLUMNW* column) {
    if (column == nullptr || index < 0 || static_cast<std::size_t>(index) >= columns_.size()) return FALSE;
    Column& target = columns_[static_cast<std::size_t>(index)];
    if ((column->mask & LVCF_FMT) != 0) target.fmt = column->fmt;
    if ((column->mask & LVCF_WIDTH) != 0) target.cx = column->cx;
    // With LVCF_TEXT set, a null pointer clears the heading.
    if ((column->mask & LVCF_TEXT) != 0) target.text = column->pszText == nullptr ? u"" : column->pszText;
    if ((column->mask & LVCF_SUBITEM) != 0) target.subitem = column->iSubItem;
    return TRUE;
  }

  LRESULT GetColumn(int index, LVCOLUMNW* column) const {
    if (column == nullptr || index < 0 || static_cast<std::size_t>(index) >= columns_.size()) return FALSE;
    const Column& source = columns_[static_cast<std::size_t>(index)];
    if ((column->mask & LVCF_FMT) != 0) column->fmt = source.fmt;
    if ((column->mask & LVCF_WIDTH) != 0) column->cx = source.cx;
    if ((column->mask & LVCF_SUBITEM) != 0) column->iSubItem = source.subitem;
    if ((column->mask & LVCF_TEXT) != 0 && column->pszText != nullptr && column->cchTextMax > 0) {
      CopyTextOut(source.text, static_cast<WPARAM>(column->cchTextMax), reinterpret_cast<LPARAM>(column->pszText));
    }
    return TRUE;
  }

  LRESULT SetColumnWidth(WPARAM index, int width) {
    if (index >= columns_.size()) return FALSE;
    Column& column = columns_[index];
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
      LONG widest = width == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(column.text) : 0;
      // Measures all rows, not just the visible ones, so the cost grows with the list. The header
      // text counts only for LVSCW_AUTOSIZE_USEHEADER, where it is the starting value.
      for (const Row& row : rows_) widest = std::max(widest, TextWidth(TextOf(row, column.subitem)));
      widest += 12;
      if (index == 0 && Checkboxes()) widest += kListViewStateIconWidth;
      if (width == LVSCW_AUTOSIZE_USEHEADER && index + 1 == columns_.size()) {
        // The last column fills the rest of the width.
        LONG used = 0;
        for (std::size_t i = 0; i + 1 < columns_.size(); ++i) used += columns_[i].cx;
        // In a window 400 wide whose earlier columns use 250, a last column that needs 102 gets
        // 150. If the others already fill the window, it keeps the width its content needs.
        widest = std::max(widest, Width() - used);
      }
      column.cx = widest;
    } else {
      column.cx = std::max(0, width);
    }
    return TRUE;
  }

  LONG TextWidth(const std::u16string& text) const {
    if (text.empty()) return 0;
    // The DC obtained here must be released after measuring, which is why the empty text returns
    // before it is taken.
    HDC dc = GetDC(hwnd());
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(hwnd(), dc);
    return size.cx;
  }

  LRESULT SetExtendedStyle(DWORD mask, DWORD style) {
    const DWORD old = ex_style_;
    // A mask of 0 stands for all bits, so style then replaces the whole extended style. With a
    // mask, only its bits change: 0x20 with mask 4 and style 4 becomes 0x24.
    if (mask == 0) mask = 0xFFFFFFFFu;
    ex_style_ = (ex_style_ & ~mask) | (style & mask);
    const bool had = (old & LVS_EX_CHECKBOXES) != 0;
    // Only a real switch of LVS_EX_CHECKBOXES touches the rows; setting it again keeps the checks.
    // Switching it on gives each row the unchecked image, switching it off removes the state
    // image. The states are written directly, without notices.
    if (had != Checkboxes()) {
      for (Row& row : rows_) {
        row.state = (row.state & ~LVIS_STATEIMAGEMASK) | (Checkboxes() ? INDEXTOSTATEIMAGEMASK(1) : 0);
      }
    }
    return old;
  }

  LVHITTESTINFO HitTest(LONG x, LONG y) const {
    LVHITTESTINFO hit{};
    hit.pt = POINT{x, y};
    hit.iItem = -1;
    if (x < 0) hit.flags |= LVHT_TOLEFT;
    if (x >= Width()) hit.flags |= LVHT_TORIGHT;
    if (y < HeaderHeight()) hit.flags |= LVHT_ABOVE;
    if (y >= Height()) hit.flags |= LVHT_BELOW;
    // A point outside the row area reports the sides it lies on, possibly two at once, and no
    // item. From here on y is at or below the header's lower edge, so the division cannot give a
    // row above top_.
    if (hit.flags != 0) return hit;
    const LONG_PTR index = top_ + (y - HeaderHeight()) / kListViewRowHeight;
    if (!Valid(index)) {
      hit.flags = LVHT_NOWHERE;
      return hit;
    }
    hit.iItem = static_cast<int>(index);
    LONG left = 0;
    hit.iSubItem = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      // Stores the position of the column under x: with widths 100 and 50, x = 120 falls in 100 to
      // 149 and gives 1. Right of the last column it stays 0.
      if (x >= left && x < left + columns_[i].cx) hit.iSubItem = static_cast<int>(i);
      left += columns_[i].cx;
    }
    LONG icon_left = 0;
    if (Checkboxes()) {
      if (x < kListViewStateIconWidth) {
        hit.flags = LVHT_ONITEMSTATEICON;
        return hit;
      }
      icon_left = kListViewStateIconWidth;
    }
    // The icon zone exists only with a small image list and starts after the check box if there is
    // one. These offsets must match those in RowRect, or clicks would miss what is drawn.
    hit.flags = image_lists_[LVSIL_SMALL] != 0 && x < icon_left + 16 ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    return hit;
  }

  RECT RowRect(LONG_PTR index, LONG code) const {
    // Relative to the first visible row: a row before top_ gets a top above the list area, one
    // further down may lie below the window.
    const auto top = static_cast<LONG>(HeaderHeight() + (index - top_) * kListViewRowHeight);
    LONG right = 0;
    for (const Column& column : columns_) right += column.cx;
    // Without columns, or with all widths 0, the row spans the window, so it still has an area to
    // draw in.
    if (right == 0) right = Width();
    const LONG icon_left = Checkboxes() ? kListViewStateIconWidth : 0;
    const LONG label_left = icon_left + (image_lists_[LVSIL_SMALL] != 0 ? 16 : 0);
    switch (code) {
      case LVIR_ICON: return RECT{icon_left, top, label_left, top + kListViewRowHeight};
      case LVIR_LABEL: {
        const LONG first = columns_.empty() ? right : columns_[0].cx;
        // The label ends with the first column but never left of its own start, so a first column
        // narrower than the icons gives an empty rectangle, not an inverted one.
        return RECT{label_left, top, std::max(label_left, first), top + kListViewRowHeight};
      }
      default: return RECT{0, top, right, top + kListViewRowHeight};
    }
  }

  // Draws the visible rows: the check box from the state image list, the
  // row's image from the small image list, then each column's text (the
  // label of a selected row on the highlight colour).
  void Paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd(), &paint);
    if (dc == nullptr) return;
    const auto state_images = reinterpret_cast<HIMAGELIST>(image_lists_[LVSIL_STATE]);
    const auto small_images = reinterpret_cast<HIMAGELIST>(image_lists_[LVSIL_SMALL]);
    for (LONG_PTR index = top_; index < top_ + PerPage() && Valid(index); ++index) {
      const Row& row = rows_[static_cast<std::size_t>(index)];
      const RECT whole = RowRect(index, LVIR_BOUNDS);
      if (Checkboxes() && state_images != nullptr && StateImage(row.state) > 0) {
        // State images count from 1 and image list entries from 0, so image 2 draws entry 1.
        ImageList_Draw(state_images, static_cast<int>(StateImage(row.state)) - 1, dc, 0, whole.top, ILD_NORMAL);
      }
      if (small_images != nullptr && row.image >= 0) {
        const RECT icon = RowRect(index, LVIR_ICON);
        const bool selected = (row.state & LVIS_SELECTED) != 0;
        ImageList_Draw(small_images, row.image, dc, icon.left, icon.top, selected ? ILD_SELECTED : ILD_NORMAL);
      }
      RECT label = RowRect(index, LVIR_LABEL);
      const bool selected = (row.state & LVIS_SELECTED) != 0;
      if (selected) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetBkMode(dc, TRANSPARENT);
      LONG left = 0;
      // Runs at least once, so a list without columns still shows sub-item 0 across the window.
      for (std::size_t column = 0; column < std::max<std::size_t>(1, columns_.size()); ++column) {
        const LONG width = columns_.empty() ? Width() : columns_[column].cx;
        // The first column's text starts after the check box and icon, the others at their
        // column's left edge.
        RECT cell{column == 0 ? label.left : left, whole.top, left + width, whole.bottom};
        left += width;
        // A negative sub-item turns into a very large number here and is skipped by the size test
        // on the next line.
        const std::size_t subitem = columns_.empty() ? 0 : static_cast<std::size_t>(columns_[column].subitem);
        if (subitem >= row.texts.size() || row.texts[subitem].empty() || cell.right <= cell.left) continue;
        SetTextColor(dc, GetSysColor(selected && column == 0 ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawTextW(dc, row.texts[subitem].c_str(), static_cast<int>(row.texts[subitem].size()), &cell,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      }
    }
    EndPaint(hwnd(), &paint);
  }

  void EnsureVisible(LONG_PTR index) {
    if (!Valid(index)) return;
    if (index < top_) top_ = index;
    // Scrolls just far enough to make the row the last whole one: with 10 rows per page and top_
    // at 0, index 12 sets top_ to 3, showing 3 to 12.
    if (index >= top_ + PerPage()) top_ = index - PerPage() + 1;
  }

  bool ToggleCheck(RowId id) {
    const LONG_PTR index = IndexOf(id);
    if (index < 0) return false;
    // Image 2 goes to 1 and any other value goes to 2, so a row without a state image becomes
    // checked. ChangeState still lets the parent refuse.
    const UINT image = StateImage(rows_[static_cast<std::size_t>(index)].state) == 2 ? 1 : 2;
    return ChangeState(id, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
  }

  // Selects one row alone and gives it the focus and the selection mark.
  void SelectOnly(RowId id) {
    for (RowId other : SelectedIds()) {
      if (other != id) ChangeState(other, 0, LVIS_SELECTED);
    }
    // The mark moves only if the parent accepted the change; after a refusal the next Shift click
    // still extends from the old mark.
    if (ChangeState(id, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)) mark_ = id;
  }

  void Click(LONG x, LONG y, WPARAM keys, bool twice, bool right) {
    if (!Enabled()) return;
    // A left click on the header ends in ColumnClick and sends no NM_CLICK. With
    // LVS_NOCOLUMNHEADER the header height is 0 and this never applies.
    if (!right && y >= 0 && y < HeaderHeight()) {
      ColumnClick(x);
      return;
    }
    const LVHITTESTINFO hit = HitTest(x, y);
    RowId id = 0;
    if (hit.iItem >= 0) {
      id = rows_[static_cast<std::size_t>(hit.iItem)].id;
      const bool selected = (rows_[static_cast<std::size_t>(hit.iItem)].state & LVIS_SELECTED) != 0;
      if (!right && (hit.flags & LVHT_ONITEMSTATEICON) != 0) {
        ToggleCheck(id);
      } else if (right) {
        // A right click on a selected row leaves a multiple selection as it is, so a command that
        // follows can act on all of it; on an unselected row it selects that row alone.
        if (!selected) SelectOnly(id);
      } else if ((keys & MK_CONTROL) != 0 && !SingleSelection()) {
        // A Ctrl click flips the selection of this row and leaves the others. The focus moves to
        // it either way, as LVIS_FOCUSED is set in both cases.
        if (ChangeState(id, selected ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)) {
          mark_ = id;
        }
      } else if ((keys & MK_SHIFT) != 0 && !SingleSelection() && IndexOf(mark_) >= 0) {
        // The mark stays where it is, so further Shift clicks measure from the same row: mark 2
        // and a click on 5 select 2 to 5, a later click on 1 selects 1 to 2.
        SelectRange(IndexOf(mark_), hit.iItem, id);
      } else {
        SelectOnly(id);
      }
    } else if (!right && hit.flags == LVHT_NOWHERE) {
      for (RowId other : SelectedIds()) ChangeState(other, 0, LVIS_SELECTED);
    }
    NMITEMACTIVATE notice{};
    // The row is looked up again because the selection notices may have moved or deleted it. A
    // click on no row, or on one deleted since, reports -1.
    notice.iItem = static_cast<int>(IndexOf(id, hit.iItem));
    notice.iSubItem = hit.iSubItem;
    notice.ptAction = POINT{x, y};
    notice.uKeyFlags = static_cast<UINT>(keys);
    SendNotify(&notice.hdr, right ? NM_RCLICK : (twice ? NM_DBLCLK : NM_CLICK));
    if (twice && !right) {
      // The NM_DBLCLK handler may have deleted the row, so LVN_ITEMACTIVATE is sent only if it
      // still exists, with its current position.
      const LONG_PTR index = IndexOf(id, hit.iItem);
      if (index >= 0) {
        notice = NMITEMACTIVATE{};
        notice.iItem = static_cast<int>(index);
        notice.ptAction = POINT{x, y};
        SendNotify(&notice.hdr, LVN_ITEMACTIVATE);
      }
    }
  }

  void SelectRange(LONG_PTR from, LONG_PTR to, RowId focus) {
    const LONG_PTR low = std::min(from, to);
    const LONG_PTR high = std::max(from, to);
    // The range is fixed by id before the first change. Working by index would hit the wrong rows
    // if a notice made the parent insert or delete some.
    std::vector<std::pair<RowId, bool>> wanted;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const auto at = static_cast<LONG_PTR>(i);
      wanted.emplace_back(rows_[i].id, at >= low && at <= high);
    }
    for (const auto& [id, on] : wanted) ChangeState(id, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    ChangeState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
  }

  void ColumnClick(LONG x) {
    if ((Style() & LVS_NOSORTHEADER) != 0) return;
    LONG left = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (x >= left && x < left + columns_[i].cx) {
        NMLISTVIEW notice{};
        notice.iItem = -1;
        notice.iSubItem = static_cast<int>(i);
        SendNotify(&notice.hdr, LVN_COLUMNCLICK);
        // Returns right after the notice; the parent may have changed the columns in its handler,
        // so the loop must not go on.
        return;
      }
      left += columns_[i].cx;
    }
  }

  void Key(UINT key) {
    if (!Enabled()) return;
    NMLVKEYDOWN notice{};
    notice.wVKey = static_cast<WORD>(key);
    // The parent hears of the key first and may change the list, so the row count and the focus
    // are read only afterwards.
    SendNotify(&notice.hdr, LVN_KEYDOWN);
    if (rows_.empty()) return;
    const LONG_PTR focus = IndexOf(focus_);
    const auto last = static_cast<LONG_PTR>(rows_.size()) - 1;
    LONG_PTR target = -1;
    switch (key) {
      // Without a focused row (-1), up and down both go to row 0. At either end the target stays
      // on the first or last row.
      case VK_UP: target = focus <= 0 ? 0 : focus - 1; break;
      case VK_DOWN: target = focus < 0 ? 0 : std::min(last, focus + 1); break;
      case VK_HOME: target = 0; break;
      case VK_END: target = last; break;
      case VK_SPACE:
        if (Checkboxes() && focus >= 0) ToggleCheck(focus_);
        return;
      default: return;
    }
    const RowId id = rows_[static_cast<std::size_t>(target)].id;
    SelectOnly(id);
    // If the row vanished during the notices, IndexOf gives -1 and EnsureVisible does nothing.
    EnsureVisible(IndexOf(id));
  }

  std::vector<Row> rows_;
  std::vector<Column> columns_;
  // Ids start at 1 because 0 stands for no row in focus_ and mark_. They are only counted up, so
  // the id of a deleted row does not come back for a new one.
  RowId next_id_ = 1;
  RowId focus_ = 0;
  // Id of the row from which a Shift click extends the selection; 0 if there is none.
  RowId mark_ = 0;
  // Index of the first visible row. Unlike focus_ and mark_ it is a position, so after a sort the
  // view stays at the same place while its rows change.
  LONG_PTR top_ = 0;
  DWORD ex_style_ = 0;
  // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE (0 to 2); 0 means no list is set, and
  // then the small icon takes no room in the row.
  LPARAM image_lists_[3] = {0, 0, 0};
};

}  // namespace

// Gives the caller ownership of the new control. The creation data is not used; the list reads its
// style through Style() when it needs it.
std::unique_ptr<Control> MakeListView(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<ListView>(hwnd);
}

}  // namespace platform::controls
