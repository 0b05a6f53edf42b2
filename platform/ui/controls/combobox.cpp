// Combo boxes: a list of entries with one selected, shown in a child edit field
// (CBS_SIMPLE, CBS_DROPDOWN) or as the selected entry's text
// (CBS_DROPDOWNLIST), with the list dropped down on demand. A person's clicks,
// keys and typing notify the parent as the window system does; changes by
// message send nothing.
#include "platform/ui/controls/combobox.h"

#include <algorithm>

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/string_list_internal.h"

namespace platform::controls {
namespace {

// Turns window messages into changes of an entry list, one selected index and a dropped flag, with
// a child edit field in the styles that have one. CB_SETCURSEL and CB_SELECTSTRING go through
// Select, which does not notify the parent, while clicks and keys go through Choose, which adds
// CBN_SELCHANGE. Drop and Close change the dropped flag and report it. The edit field reports back
// through WM_COMMAND, where quiet_ holds back the reports caused by the combo writing the text
// itself.
class ComboBox : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_CREATE:
        if (HasEdit()) {
          edit_ = CreateWindowExW(0, kEditClassName, u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, Width(),
                                  std::min<LONG>(Height(), 20), hwnd(),
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboEditId)), nullptr, nullptr);
          // Answering -1 to WM_CREATE makes the creation of the combo itself fail.
          if (edit_ == nullptr) return -1;
        }
        return 0;
      case WM_SETTEXT: {
        if (edit_ != nullptr) {
          const bool was = quiet_;
          quiet_ = true;
          SendMessageW(edit_, WM_SETTEXT, 0, lparam);
          quiet_ = was;
          return TRUE;
        }
        // Without an edit field the text can only be that of an entry: an exact match is selected,
        // and any other text leaves the selection alone.
        const LONG_PTR found = entries_.Find(-1, TextIn(lparam), true);
        if (found < 0) return CB_ERR;
        current_ = found;
        return TRUE;
      }
      case WM_GETTEXT:
        // The edit field's own text is answered, which may differ from the selected entry because
        // typing does not change current_.
        if (edit_ != nullptr) return SendMessageW(edit_, WM_GETTEXT, wparam, lparam);
        return CopyTextOut(CurrentText(), wparam, lparam);
      case WM_GETTEXTLENGTH:
        if (edit_ != nullptr) return SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0);
        return static_cast<LRESULT>(CurrentText().size());
      // Menu and accelerator commands carry a null lParam, which would equal edit_ in a combo
      // without an edit field, hence the separate null test.
      case WM_COMMAND:
        // The edit field's changes, typed by a person, are the combo's.
        if (reinterpret_cast<HWND>(lparam) == edit_ && edit_ != nullptr && !quiet_) {
          if (HIWORD(wparam) == EN_UPDATE) SendCommand(CBN_EDITUPDATE);
          if (HIWORD(wparam) == EN_CHANGE) SendCommand(CBN_EDITCHANGE);
        }
        return 0;
      case CB_ADDSTRING: return Insert(-1, lparam, (Style() & CBS_SORT) != 0);
      // The cast through int turns a 32-bit 0xFFFFFFFF into -1, the index CB_ADDSTRING also
      // passes. CBS_SORT is not applied here.
      case CB_INSERTSTRING: return Insert(static_cast<LONG_PTR>(static_cast<int>(wparam)), lparam, false);
      case CB_DELETESTRING: {
        if (!entries_.Valid(static_cast<LONG_PTR>(wparam))) return CB_ERR;
        entries_.Erase(wparam);
        current_ = AfterErase(current_, wparam);
        return static_cast<LRESULT>(entries_.size());
      }
      case CB_RESETCONTENT:
        entries_.Clear();
        current_ = -1;
        if (edit_ != nullptr) SetEditText(u"");
        return CB_OKAY;
      case CB_GETCOUNT: return static_cast<LRESULT>(entries_.size());
      case CB_GETCURSEL: return current_;
      case CB_SETCURSEL: {
        const auto index = static_cast<LONG_PTR>(static_cast<int>(wparam));
        // An index that is not valid, -1 included, clears the selection and the edit text, and
        // CB_ERR is answered.
        Select(entries_.Valid(index) ? index : -1);
        return entries_.Valid(index) ? index : CB_ERR;
      }
      case CB_GETLBTEXTLEN:
        return entries_.Valid(static_cast<LONG_PTR>(wparam)) ? static_cast<LRESULT>(entries_.at(wparam).text.size())
                                                             : CB_ERR;
      // No buffer size is passed, so the caller must provide room for the length from
      // CB_GETLBTEXTLEN plus one for the terminating zero.
      case CB_GETLBTEXT: {
        if (!entries_.Valid(static_cast<LONG_PTR>(wparam)) || lparam == 0) return CB_ERR;
        const std::u16string& text = entries_.at(wparam).text;
        auto* out = reinterpret_cast<char16_t*>(lparam);
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = u'\0';
        return static_cast<LRESULT>(text.size());
      }
      case CB_FINDSTRING:
      case CB_FINDSTRINGEXACT: {
        const LONG_PTR found = entries_.Find(static_cast<LONG_PTR>(static_cast<int>(wparam)), TextIn(lparam),
                                             message == CB_FINDSTRINGEXACT);
        return found < 0 ? CB_ERR : found;
      }
      case CB_SELECTSTRING: {
        const LONG_PTR found = entries_.Find(static_cast<LONG_PTR>(static_cast<int>(wparam)), TextIn(lparam), false);
        if (found < 0) return CB_ERR;
        Select(found);
        return found;
      }
      // Stored data of -1 reads the same as CB_ERR.
      case CB_GETITEMDATA: return entries_.Valid(static_cast<LONG_PTR>(wparam)) ? entries_.at(wparam).data : CB_ERR;
      case CB_SETITEMDATA:
        if (!entries_.Valid(static_cast<LONG_PTR>(wparam))) return CB_ERR;
        entries_.at(wparam).data = lparam;
        return CB_OKAY;
      case CB_GETITEMHEIGHT: return kComboItemHeight;
      case CB_SHOWDROPDOWN:
        // Goes through the same Drop and Close as a person's click, so the parent is notified here
        // too; hiding the list counts as a cancel.
        if (wparam != 0) {
          Drop();
        } else {
          Close(false);
        }
        return TRUE;
      case CB_GETDROPPEDSTATE: return dropped_ ? TRUE : FALSE;
      case CB_LIMITTEXT:
        if (edit_ == nullptr) return CB_ERR;
        SendMessageW(edit_, EM_LIMITTEXT, wparam, 0);
        return TRUE;
      case CB_GETEDITSEL:
        if (edit_ == nullptr) return CB_ERR;
        return SendMessageW(edit_, EM_GETSEL, wparam, lparam);
      case CB_SETEDITSEL:
        if (edit_ == nullptr) return CB_ERR;
        // Each half is sign-extended, so 0xFFFF arrives as -1: an lParam of 0xFFFF0000 gives start
        // 0 and end -1.
        SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lparam)))),
                     static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lparam))));
        return TRUE;
      case WM_LBUTTONDOWN: Click(GET_Y_LPARAM(lparam)); return 0;
      case WM_KEYDOWN: Key(static_cast<UINT>(wparam)); return 0;
      case WM_CHAR: Char(static_cast<char16_t>(wparam), lparam); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  bool HasEdit() const {
    // The two low bits hold the kind: 1 and 2 have an edit field, 3 has none.
    const DWORD kind = Style() & 0x3;
    return kind == CBS_SIMPLE || kind == CBS_DROPDOWN;
  }

  std::u16string CurrentText() const { return entries_.Valid(current_) ? entries_.at(current_).text : u""; }

  LRESULT Insert(LONG_PTR index, LPARAM lparam, bool sorted) {
    if (lparam == 0) return CB_ERR;
    const LONG_PTR at = entries_.Insert(index, ListEntry{TextIn(lparam), 0, false}, sorted);
    if (at < 0) return CB_ERR;
    // Uses the position the list answered rather than the one asked for, since sorting may place
    // the entry elsewhere.
    current_ = AfterInsert(current_, at);
    return at;
  }

  // Callers check that edit_ is not null. Restoring the former quiet_ instead of writing false
  // keeps an outer quiet section quiet when calls nest.
  void SetEditText(const std::u16string& text) {
    const bool was = quiet_;
    quiet_ = true;
    SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    quiet_ = was;
  }

  void Select(LONG_PTR index) {
    current_ = index;
    if (edit_ != nullptr) SetEditText(CurrentText());
  }

  // A person's choice of an entry: CBN_SELCHANGE when it changed.
  void Choose(LONG_PTR index) {
    // Lets Key pass an index without checking it: Home in an empty list passes 0, which is not
    // valid, and nothing is sent.
    if (!entries_.Valid(index) || index == current_) return;
    Select(index);
    SendCommand(CBN_SELCHANGE);
  }

  void Drop() {
    // A CBS_SIMPLE combo never enters the dropped state, so Close does nothing for it either.
    if (dropped_ || (Style() & 0x3) == CBS_SIMPLE) return;
    dropped_ = true;
    SendCommand(CBN_DROPDOWN);
  }

  void Close(bool accept) {
    if (!dropped_) return;
    // Cleared before the parent hears of it, so a Close made from the parent's handler returns at
    // once and CBN_CLOSEUP is not sent twice.
    dropped_ = false;
    SendCommand(accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    SendCommand(CBN_CLOSEUP);
  }

  void Click(LONG y) {
    if (!Enabled()) return;
    if (!dropped_) {
      if (y >= 0 && y < Height()) Drop();
      return;
    }
    // A click on or above the combo's own rectangle cancels. Past this test y is at least
    // Height(), so the index below cannot be negative.
    if (y < Height()) {
      Close(false);
      return;
    }
    // With a height of 20, a click at y 55 gives 35 / 16 = 2, the third entry.
    const LONG_PTR index = (y - Height()) / kComboItemHeight;
    if (!entries_.Valid(index)) {
      Close(false);
      return;
    }
    Choose(index);
    // The parent's answer to CBN_SELCHANGE may have closed the list.
    Close(true);
  }

  void Key(UINT key) {
    if (!Enabled()) return;
    // Is -1 for an empty list, which Choose ignores.
    const auto last = static_cast<LONG_PTR>(entries_.size()) - 1;
    switch (key) {
      // With nothing selected, Down and Up both choose the first entry. At the last entry min
      // answers the current index, so Choose sends nothing.
      case VK_DOWN: Choose(current_ < 0 ? 0 : std::min(last, current_ + 1)); return;
      case VK_UP: Choose(current_ <= 0 ? 0 : current_ - 1); return;
      case VK_HOME: Choose(0); return;
      case VK_END: Choose(last); return;
      case VK_RETURN: Close(true); return;
      case VK_ESCAPE: Close(false); return;
      default:
        // Home, End, Enter, Escape and the up and down keys are handled above and do not reach the
        // edit field.
        if (edit_ != nullptr) SendMessageW(edit_, WM_KEYDOWN, key, 0);
        return;
    }
  }

  void Char(char16_t ch, LPARAM lparam) {
    if (!Enabled()) return;
    if (edit_ != nullptr) {
      SendMessageW(edit_, WM_CHAR, ch, lparam);
      return;
    }
    // Searching from the current entry lets the same letter, typed again, move on to a further
    // match.
    const LONG_PTR found = entries_.Find(current_, std::u16string(1, ch), false);
    if (found >= 0) Choose(found);
  }

  StringList entries_;
  // Index into entries_, or -1 for no selection. Insertions and deletions must adjust it through
  // AfterInsert and AfterErase.
  LONG_PTR current_ = -1;
  // Stays null for CBS_DROPDOWNLIST, so each use tests it first.
  HWND edit_ = nullptr;
  bool dropped_ = false;
  // True while the combo writes the edit text itself.
  bool quiet_ = false;
};

}  // namespace

std::unique_ptr<Control> MakeComboBox(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<ComboBox>(hwnd);
}

}  // namespace platform::controls
