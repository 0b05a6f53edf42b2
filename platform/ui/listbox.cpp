// The list box control of headless windows: lines of text each with a data
// value, in insertion order or sorted (LBS_SORT), with one selected line or,
// with LBS_MULTIPLESEL or LBS_EXTENDEDSEL, any number. A person's click selects
// as the window system does; with LBS_NOTIFY each change by a person sends
// LBN_SELCHANGE.
#include "platform/ui/listbox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/string_list_internal.h"
#include "platform/ui/gdi.h"

namespace platform {
namespace controls {
namespace {

// Turns list box messages into reads and changes of one StringList plus a few kept indices. Handle
// is the entry point: program messages act on the lines directly and notify nobody, while mouse
// and keyboard messages go through Click, which alone sends LBN_SELCHANGE. The selection lives in
// current_ for a single-selection list and in each line's selected flag for a multiple one, so
// code that reads it must ask Multiple first. Insert and Erase carry the kept indices along with
// the lines. Measure and Paint matter only to owner-drawn lists, whose parent supplies the line
// height and the drawing.
class ListBox : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_CREATE: Measure(); return 0;
      case LB_ADDSTRING: return Insert(-1, lparam, (Style() & LBS_SORT) != 0);
      case LB_INSERTSTRING: return Insert(static_cast<LONG_PTR>(wparam), lparam, false);
      case LB_DELETESTRING: {
        if (!lines_.Valid(static_cast<LONG_PTR>(wparam))) return LB_ERR;
        Erase(wparam);
        return static_cast<LRESULT>(lines_.size());
      }
      case LB_RESETCONTENT:
        lines_.Clear();
        current_ = caret_ = anchor_ = -1;
        top_ = 0;
        return 0;
      case LB_GETCOUNT: return static_cast<LRESULT>(lines_.size());
      case LB_GETTEXTLEN:
        if (!lines_.Valid(static_cast<LONG_PTR>(wparam))) return LB_ERR;
        // A line without strings reports the size of its raw value, which is what GetText copies
        // for it.
        return HasStrings() ? static_cast<LRESULT>(lines_.at(wparam).text.size()) : sizeof(LPARAM);
      case LB_GETTEXT: return GetText(wparam, lparam);
      case LB_GETITEMDATA: return lines_.Valid(static_cast<LONG_PTR>(wparam)) ? lines_.at(wparam).data : LB_ERR;
      case LB_SETITEMDATA:
        if (!lines_.Valid(static_cast<LONG_PTR>(wparam))) return LB_ERR;
        lines_.at(wparam).data = lparam;
        return TRUE;
      case LB_SETCURSEL: {
        if (Multiple()) return LB_ERR;
        const auto index = static_cast<LONG_PTR>(wparam);
        // An index outside the list clears the selection and still answers LB_ERR.
        Select(lines_.Valid(index) ? index : -1);
        return lines_.Valid(index) ? index : LB_ERR;
      }
      // A multiple-selection list has no single current line, so it answers the caret. With
      // nothing selected, a single list answers -1, which equals LB_ERR.
      case LB_GETCURSEL: return Multiple() ? caret_ : current_;
      case LB_SETSEL: {
        if (!Multiple()) return LB_ERR;
        // An lParam of -1 sets or clears every line at once and leaves the caret where it is.
        if (lparam == -1) {
          for (std::size_t i = 0; i < lines_.size(); ++i) lines_.at(i).selected = wparam != 0;
          return 0;
        }
        if (!lines_.Valid(lparam)) return LB_ERR;
        lines_.at(static_cast<std::size_t>(lparam)).selected = wparam != 0;
        caret_ = lparam;
        return 0;
      }
      case LB_GETSEL:
        if (!lines_.Valid(static_cast<LONG_PTR>(wparam))) return LB_ERR;
        return IsSelected(wparam) ? 1 : 0;
      case LB_GETSELCOUNT: {
        if (!Multiple()) return LB_ERR;
        LRESULT count = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) count += lines_.at(i).selected ? 1 : 0;
        return count;
      }
      case LB_GETSELITEMS: {
        if (!Multiple()) return LB_ERR;
        auto* out = reinterpret_cast<int*>(lparam);
        if (out == nullptr) return LB_ERR;
        LRESULT count = 0;
        // wParam is the number of ints the caller's array holds. The count is tested before each
        // write, so a capacity of 0 writes nothing.
        for (std::size_t i = 0; i < lines_.size() && static_cast<WPARAM>(count) < wparam; ++i) {
          if (lines_.at(i).selected) out[count++] = static_cast<int>(i);
        }
        return count;
      }
      case LB_FINDSTRING:
      case LB_FINDSTRINGEXACT: {
        // wParam is narrowed to int first so that a start index of -1 passed as 0xFFFFFFFF becomes
        // -1 again instead of a large positive number.
        const LONG_PTR found =
            lines_.Find(static_cast<LONG_PTR>(static_cast<int>(wparam)), TextIn(lparam), message == LB_FINDSTRINGEXACT);
        return found < 0 ? LB_ERR : found;
      }
      case LB_SELECTSTRING: {
        if (Multiple()) return LB_ERR;
        const LONG_PTR found = lines_.Find(static_cast<LONG_PTR>(static_cast<int>(wparam)), TextIn(lparam), false);
        if (found < 0) return LB_ERR;
        Select(found);
        return found;
      }
      case LB_GETTOPINDEX: return top_;
      case LB_SETTOPINDEX:
        // Index 0 is accepted even for an empty list, where it is the resting value of top_.
        if (!lines_.Valid(static_cast<LONG_PTR>(wparam)) && wparam != 0) return LB_ERR;
        top_ = static_cast<LONG_PTR>(wparam);
        return 0;
      case LB_GETHORIZONTALEXTENT: return extent_;
      case LB_SETHORIZONTALEXTENT: extent_ = static_cast<LRESULT>(wparam); return 0;
      case LB_GETITEMHEIGHT: return item_height_;
      case LB_SETITEMHEIGHT:
        // Only the low word counts as the height. Zero is refused because LineAt, Key and Paint
        // divide by item_height_.
        if (LOWORD(static_cast<DWORD_PTR>(lparam)) == 0) return LB_ERR;
        item_height_ = LOWORD(static_cast<DWORD_PTR>(lparam));
        return 0;
      case LB_GETCARETINDEX: return caret_;
      case LB_SETCARETINDEX:
        if (!lines_.Valid(static_cast<LONG_PTR>(wparam))) return LB_ERR;
        caret_ = static_cast<LONG_PTR>(wparam);
        return 0;
      case LB_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        if (rect == nullptr || !lines_.Valid(static_cast<LONG_PTR>(wparam))) return LB_ERR;
        *rect = LineRect(static_cast<LONG_PTR>(wparam));
        return 1;
      }
      case LB_ITEMFROMPOINT: {
        const LONG y = GET_Y_LPARAM(lparam);
        const LONG_PTR index = LineAt(y);
        const bool outside = index < 0;
        // A point below a list of 5 lines answers index 4 with 1 in the high word; an empty list
        // answers index 0 with the same mark.
        const LONG_PTR nearest = outside ? std::max<LONG_PTR>(0, static_cast<LONG_PTR>(lines_.size()) - 1) : index;
        return MAKELONG(static_cast<WORD>(nearest), outside ? 1 : 0);
      }
      case WM_LBUTTONDOWN: Click(LineAt(GET_Y_LPARAM(lparam)), wparam); return 0;
      case WM_LBUTTONDBLCLK: {
        // The line is found before Click runs, because the parent may change or scroll the list
        // while it handles LBN_SELCHANGE.
        const LONG_PTR index = LineAt(GET_Y_LPARAM(lparam));
        Click(index, wparam);
        if (index >= 0 && Enabled() && (Style() & LBS_NOTIFY) != 0) SendCommand(LBN_DBLCLK);
        return 0;
      }
      case WM_KEYDOWN: Key(static_cast<UINT>(wparam)); return 0;
      case WM_PAINT: Paint(); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  bool Multiple() const { return (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool OwnerDrawn() const { return (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  bool HasStrings() const { return !OwnerDrawn() || (Style() & LBS_HASSTRINGS) != 0; }
  bool IsSelected(std::size_t index) const {
    return Multiple() ? lines_.at(index).selected : current_ == static_cast<LONG_PTR>(index);
  }

  void Measure() {
    if (!OwnerDrawn()) return;
    // The current height is passed in as the default, so a parent that does not answer leaves it
    // unchanged. One answer serves the whole list.
    MEASUREITEMSTRUCT measure{ODT_LISTBOX, static_cast<UINT>(Id()), 0, static_cast<UINT>(Width()), item_height_, 0};
    SendMessageW(Parent(), WM_MEASUREITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&measure));
    if (measure.itemHeight > 0) item_height_ = measure.itemHeight;
  }

  LRESULT Insert(LONG_PTR index, LPARAM lparam, bool sorted) {
    ListEntry entry;
    if (HasStrings()) {
      if (lparam == 0) return LB_ERR;
      entry.text = TextIn(lparam);
    } else {
      entry.data = lparam;
    }
    // The index returned is where the line really went, which in a sorted list need not be the one
    // asked for. A refused insertion returns before any kept index moves.
    const LONG_PTR at = lines_.Insert(index, std::move(entry), sorted);
    if (at < 0) return LB_ERR;
    current_ = AfterInsert(current_, at);
    caret_ = AfterInsert(caret_, at);
    anchor_ = AfterInsert(anchor_, at);
    return at;
  }

  void Erase(std::size_t index) {
    lines_.Erase(index);
    current_ = AfterErase(current_, index);
    caret_ = AfterErase(caret_, index);
    anchor_ = AfterErase(anchor_, index);
    // Deleting the last of 5 lines while it is the top line moves top_ from 4 to 3. An emptied
    // list keeps 0.
    if (top_ > 0 && static_cast<std::size_t>(top_) >= lines_.size()) top_ = static_cast<LONG_PTR>(lines_.size()) - 1;
    if (top_ < 0) top_ = 0;
  }

  // The buffer's size is not known here: the caller must provide room for the text and its
  // terminator, though the answer leaves the terminator out.
  LRESULT GetText(WPARAM index, LPARAM buffer) const {
    if (!lines_.Valid(static_cast<LONG_PTR>(index)) || buffer == 0) return LB_ERR;
    const ListEntry& line = lines_.at(index);
    if (!HasStrings()) {
      std::memcpy(reinterpret_cast<void*>(buffer), &line.data, sizeof line.data);
      return sizeof line.data;
    }
    auto* out = reinterpret_cast<char16_t*>(buffer);
    std::copy(line.text.begin(), line.text.end(), out);
    out[line.text.size()] = u'\0';
    return static_cast<LRESULT>(line.text.size());
  }

  void Select(LONG_PTR index) {
    current_ = index;
    // Clearing the selection keeps the caret and anchor, so the arrow keys continue from the last
    // position.
    if (index >= 0) caret_ = anchor_ = index;
  }

  RECT LineRect(LONG_PTR index) const {
    const auto top = static_cast<LONG>((index - top_) * static_cast<LONG_PTR>(item_height_));
    return RECT{0, top, Width(), top + static_cast<LONG>(item_height_)};
  }

  LONG_PTR LineAt(LONG y) const {
    if (y < 0) return -1;
    const LONG_PTR index = top_ + y / static_cast<LONG>(item_height_);
    return lines_.Valid(index) ? index : -1;
  }

  // The selection a person makes; LBN_SELCHANGE when it changed.
  void Click(LONG_PTR index, WPARAM keys) {
    // LineAt gives -1 for a point on no line, so a click in the empty area keeps the selection.
    if (!Enabled() || index < 0 || (Style() & LBS_NOSEL) != 0) return;
    bool changed = false;
    if (!Multiple()) {
      changed = current_ != index;
      Select(index);
    } else if ((Style() & LBS_EXTENDEDSEL) != 0 && (keys & MK_SHIFT) != 0 && anchor_ >= 0) {
      // The anchor stays put, so repeated Shift clicks pivot on it: with anchor 2, a click on 5
      // selects 2 to 5, and a following one on 1 selects 1 to 2. Lines outside the range are
      // deselected.
      const LONG_PTR low = std::min(anchor_, index);
      const LONG_PTR high = std::max(anchor_, index);
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        const bool on = static_cast<LONG_PTR>(i) >= low && static_cast<LONG_PTR>(i) <= high;
        changed |= lines_.at(i).selected != on;
        lines_.at(i).selected = on;
      }
      caret_ = index;
    } else if ((Style() & LBS_EXTENDEDSEL) != 0 && (keys & MK_CONTROL) == 0) {
      // Clicking the line that is already the only one selected changes no flag and so sends no
      // notification.
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        const bool on = static_cast<LONG_PTR>(i) == index;
        changed |= lines_.at(i).selected != on;
        lines_.at(i).selected = on;
      }
      caret_ = anchor_ = index;
    } else {
      // Plain clicks in an LBS_MULTIPLESEL list and Ctrl clicks in an extended one toggle a single
      // line and leave the others alone.
      ListEntry& line = lines_.at(static_cast<std::size_t>(index));
      line.selected = !line.selected;
      changed = true;
      caret_ = anchor_ = index;
    }
    // Sent last, so a parent that queries the list from its handler sees the finished selection
    // and caret.
    if (changed && (Style() & LBS_NOTIFY) != 0) SendCommand(LBN_SELCHANGE);
  }

  void Key(UINT key) {
    if (!Enabled() || lines_.size() == 0) return;
    const auto last = static_cast<LONG_PTR>(lines_.size()) - 1;
    // Whole lines that fit, 6 for a height of 100 and lines of 16, but at least 1 so that the page
    // keys still move in a very short window.
    const LONG_PTR page = std::max<LONG_PTR>(1, Height() / static_cast<LONG>(item_height_));
    LONG_PTR target = caret_;
    switch (key) {
      case VK_UP: target = caret_ <= 0 ? 0 : caret_ - 1; break;
      case VK_DOWN: target = caret_ < 0 ? 0 : std::min(last, caret_ + 1); break;
      case VK_HOME: target = 0; break;
      case VK_END: target = last; break;
      case VK_PRIOR: target = std::max<LONG_PTR>(0, caret_ - page); break;
      case VK_NEXT: target = std::min(last, std::max<LONG_PTR>(0, caret_) + page); break;
      case VK_SPACE:
        // MK_CONTROL leads Click to its toggling branch.
        if ((Style() & LBS_MULTIPLESEL) != 0 && caret_ >= 0) Click(caret_, MK_CONTROL);
        return;
      default: return;
    }
    // Here the keys move only the caret; the selection waits for the space bar.
    if ((Style() & LBS_MULTIPLESEL) != 0) {
      caret_ = target;
      return;
    }
    // A single list skips a key that would reselect the current line. An extended list goes
    // through Click as a plain click, which leaves only the target selected and moves the anchor
    // there.
    if (target != current_ || Multiple()) Click(target, 0);
  }

  void Paint() {
    if (!OwnerDrawn()) return;
    HDC dc = GetDC(hwnd());
    // One more than the whole lines that fit, to cover a line cut off at the bottom edge.
    const LONG_PTR visible = Height() / static_cast<LONG>(item_height_) + 1;
    // Valid is asked again on each pass, since the WM_DRAWITEM handler can delete lines.
    for (LONG_PTR i = top_; i < top_ + visible && lines_.Valid(i); ++i) {
      const auto index = static_cast<std::size_t>(i);
      DRAWITEMSTRUCT draw{};
      draw.CtlType = ODT_LISTBOX;
      draw.CtlID = static_cast<UINT>(Id());
      draw.itemID = static_cast<UINT>(i);
      draw.itemAction = ODA_DRAWENTIRE;
      draw.itemState = (IsSelected(index) ? ODS_SELECTED : 0) | (caret_ == i && GetFocus() == hwnd() ? ODS_FOCUS : 0) |
                       (Enabled() ? 0 : ODS_DISABLED);
      draw.hwndItem = hwnd();
      draw.hDC = dc;
      draw.rcItem = LineRect(i);
      draw.itemData = static_cast<ULONG_PTR>(lines_.at(index).data);
      SendMessageW(Parent(), WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&draw));
      // The parent may have changed the list while it drew.
    }
    ReleaseDC(hwnd(), dc);
  }

  StringList lines_;
  // Selected line of a single-selection list, -1 for none.
  LONG_PTR current_ = -1;
  LONG_PTR caret_ = -1;
  // Fixed end of a Shift range; -1 until a line is selected or clicked.
  LONG_PTR anchor_ = -1;
  LONG_PTR top_ = 0;
  LRESULT extent_ = 0;
  // Must stay above zero, as it is used as a divisor.
  UINT item_height_ = kListBoxItemHeight;
};

}  // namespace

std::unique_ptr<Control> MakeListBox(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<ListBox>(hwnd);
}

}  // namespace controls

HWND CreateListBox(HWND parent, int control_id) {
  // LBS_SORT is left out, so LB_ADDSTRING appends.
  return CreateControl(kListBoxClassName, parent, control_id, WS_CHILD | WS_VISIBLE | LBS_NOTIFY);
}

}  // namespace platform
