// Driving live headless windows as a person would: find dialogs by template or
// window class, then click, type, set texts, check, select rows, tree items,
// combo entries and tabs, press keys, resize and close, and run the thread's
// messages until none is left. A ready script runs on a dialog's own thread as
// soon as it is ready, inside its modal loop for a modal one.
#include "platform/ui/automation/automation.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/tab.h"
#include "platform/ui/listbox.h"
#include "platform/ui/resources.h"
#include "platform/win32/ascii.h"
#include "platform/win32/threads.h"

namespace platform::automation {
namespace {

// A failed call gives length 0 or less, which becomes an empty string. Names longer than 63
// characters are cut to fit the buffer.
std::u16string ClassOf(HWND window) {
  char16_t name[64] = {};
  const int length = GetClassNameW(window, name, 64);
  return std::u16string(name, static_cast<std::size_t>(std::max(length, 0)));
}

bool IsClass(HWND window, std::u16string_view name) { return EqualsNoCaseAscii(ClassOf(window), name); }

// SetFocus works only on windows of the calling thread, so the callers ask this before they move
// the focus, and PressKey chooses by it between posting and dispatching.
bool OnThisThread(HWND window) { return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(); }

// A person can act on a window that exists, shows and is enabled.
bool Reachable(HWND window) {
  return window != nullptr && IsWindow(window) && IsWindowVisible(window) && IsWindowEnabled(window);
}

RECT ClientOf(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

// Sends the press and release straight to the window, so each is handled before the next one goes
// out. The point is in client coordinates. Keys holds the MK_ modifiers only; the button's own
// flag is added for a press and left out for a release.
void ClickAt(HWND window, LONG x, LONG y, WPARAM keys, bool twice = false) {
  if (OnThisThread(window)) SetFocus(window);
  const LPARAM point = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON | keys, point);
  SendMessageW(window, WM_LBUTTONUP, keys, point);
  // The first click may have destroyed the window, as a Close button does, so the second half of a
  // double click goes only to a window that still exists.
  if (!twice || !IsWindow(window)) return;
  // In a double click the second press arrives as WM_LBUTTONDBLCLK in place of another
  // WM_LBUTTONDOWN, followed by its own release.
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON | keys, point);
  SendMessageW(window, WM_LBUTTONUP, keys, point);
}

void ClickRect(HWND window, const RECT& rect, WPARAM keys = 0) {
  // A rectangle from 10,20 to 30,40 is clicked at 20,30.
  ClickAt(window, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, keys);
}

BOOL CollectDialogs(HWND window, LPARAM found) {
  if (IsClass(window, kDialogClassName)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

BOOL CollectTopLevel(HWND window, LPARAM found) {
  reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

// Lists each top-level window followed by its descendants. EnumChildWindows goes down through all
// levels itself, so one pass over the top-level windows is enough.
std::vector<HWND> AllWindows() {
  std::vector<HWND> top;
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&top));
  std::vector<HWND> all;
  for (HWND window : top) {
    all.push_back(window);
    EnumChildWindows(window, CollectTopLevel, reinterpret_cast<LPARAM>(&all));
  }
  return all;
}

// The class name a template gives a control.
std::u16string TemplateClass(const TemplateName& name) {
  if (name.kind == TemplateName::Kind::kText) return name.text;
  switch (name.ordinal) {
    case kButtonClassAtom: return kButtonClassName;
    case kEditClassAtom: return kEditClassName;
    case kStaticClassAtom: return kStaticClassName;
    case kListBoxClassAtom: return kListBoxClassName;
    case kScrollBarClassAtom: return kScrollBarClassName;
    case kComboBoxClassAtom: return kComboBoxClassName;
    // An unknown ordinal gives an empty name, which no live window's class equals, so IsMadeFrom
    // then finds no match.
    default: return u"";
  }
}

// The tree item's parts: x of its button, check box and text, y of its row.
struct TreeParts {
  // A negative button or box means there is nothing to click there: the part is missing or lies
  // left of the client area.
  LONG button = -1;
  LONG box = -1;
  LONG label = 0;
  LONG y = 0;
};

// Works out the click points from the rectangle of the item's text. Going left from the text come
// the image, the check box and the button, and the first two take room only when the tree has
// them. False when the tree gives no rectangle, as for an item under a collapsed parent.
bool TreePartsOf(HWND tree, HTREEITEM item, TreeParts* parts) {
  RECT rect{};
  // TVM_GETITEMRECT reads the item handle from the start of the rectangle it will fill. The copy
  // covers the whole handle, which in a 64-bit build is wider than the left field alone.
  std::memcpy(&rect, &item, sizeof item);
  if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect))) return false;
  const bool boxes = (GetWindowLongPtrW(tree, GWL_STYLE) & TVS_CHECKBOXES) != 0;
  const bool images = SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0) != 0;
  parts->y = (rect.top + rect.bottom) / 2;
  parts->label = rect.left + 2;
  // With both images and check boxes the check box starts two icon widths left of the text, with
  // only one of them one width, and with neither this is the text's own left edge.
  const LONG state_left = rect.left - (images ? kTreeViewIconWidth : 0) - (boxes ? kTreeViewIconWidth : 0);
  parts->box = boxes ? state_left + 2 : -1;
  // The button is centred in the indent before the check box, image or text, so it lies half an
  // indent to the left of whichever comes first.
  parts->button = state_left - kTreeViewIndent / 2;
  return true;
}

UINT TreeHit(HWND tree, LONG x, LONG y, HTREEITEM* item) {
  TVHITTESTINFO hit{{x, y}, 0, nullptr};
  SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  *item = hit.hItem;
  return hit.flags;
}

bool IsExpanded(HWND tree, HTREEITEM item) {
  return SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) != 0;
}

// The code picks the relation (parent, child, next, root, caret). For the root and the caret the
// item plays no part and callers pass null.
HTREEITEM Next(HWND tree, WPARAM code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

std::u16string TreeText(HWND tree, HTREEITEM item) {
  // A text longer than 259 characters is cut here, so FindTreeItem cannot match such an item by
  // its full text. If the tree gives no text the buffer stays empty.
  char16_t buffer[260] = {};
  TVITEMW query{};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = buffer;
  query.cchTextMax = 260;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return buffer;
}

// Expands a visible item as a person does: its button, else a double click.
bool ExpandByHand(HWND tree, HTREEITEM item) {
  // This must come first: a click on the button of an expanded item would collapse it.
  if (IsExpanded(tree, item)) return true;
  // Scrolling comes before measuring, since it moves the row and the points taken from it.
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  TreeParts parts;
  if (!TreePartsOf(tree, item, &parts)) return false;
  HTREEITEM hit = nullptr;
  // The tree itself is asked what lies at the computed point. Only when it reports this item's
  // button is the button clicked; an item without one gets the double click on its text.
  if (parts.button >= 0 && (TreeHit(tree, parts.button, parts.y, &hit) & TVHT_ONITEMBUTTON) != 0 && hit == item) {
    ClickAt(tree, parts.button, parts.y, 0);
  } else {
    ClickAt(tree, parts.label, parts.y, 0, true);
  }
  // The tree's state decides, not the click: the item may have no children, or the parent window
  // may have refused the expansion.
  return IsExpanded(tree, item);
}

// Expands the item's ancestors from the top.
bool ShowTreeItem(HWND tree, HTREEITEM item) {
  // The chain runs from the nearest ancestor up to the root and is then walked backwards, because
  // an item can be clicked only once its own parent is open. For A > B > item it holds B, A, and A
  // is expanded before B.
  std::vector<HTREEITEM> chain;
  for (HTREEITEM up = Next(tree, TVGN_PARENT, item); up != nullptr; up = Next(tree, TVGN_PARENT, up)) {
    chain.push_back(up);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!ExpandByHand(tree, *it)) return false;
  }
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  return true;
}

// The state image index sits in bits 12 to 15 of the item state: 0x1000 gives 1, unchecked, and
// 0x2000 gives 2, checked.
UINT TreeCheck(HWND tree, HTREEITEM item) {
  return static_cast<UINT>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK)) >>
         12;
}

// The dialog whose keyboard handling sees a key pressed in the window.
HWND DialogOf(HWND window) {
  HWND dialog = nullptr;
  for (HWND up = window; up != nullptr; up = GetParent(up)) {
    // The climb goes on after a match, so the outermost dialog wins: for a control on a page this
    // is the dialog around the page, not the page.
    if (IsClass(up, kDialogClassName)) dialog = up;
    // GetParent answers the owner for a popup, so climbing past the first window that is no child
    // would lead into a different dialog.
    if ((GetWindowLongPtrW(up, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  return dialog;
}

}  // namespace

void Start() { RegisterCommonControls(); }

std::vector<HWND> LiveDialogs() {
  std::vector<HWND> dialogs;
  for (HWND window : AllWindows()) CollectDialogs(window, reinterpret_cast<LPARAM>(&dialogs));
  // Handles grow with creation: oldest first.
  std::sort(dialogs.begin(), dialogs.end(),
            [](HWND a, HWND b) { return reinterpret_cast<UINT_PTR>(a) < reinterpret_cast<UINT_PTR>(b); });
  return dialogs;
}

// Reads the template from the module's resources and compares it with the live window: first the
// class, then the child windows one by one in their sibling order. It compares IDs and classes
// only, not texts, styles or positions.
bool IsMadeFrom(HWND dialog, WORD template_id, HMODULE module) {
  if (!IsWindow(dialog)) return false;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(template_id), RT_DIALOG);
  if (found == nullptr) return false;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const std::optional<DialogTemplate> parsed =
      bytes == nullptr ? std::nullopt : ParseDialogTemplate(bytes, SizeofResource(module, found));
  if (!parsed) return false;
  // A template that names no class makes a dialog of the standard dialog class.
  if (parsed->windowClass.kind == TemplateName::Kind::kNone ? !IsClass(dialog, kDialogClassName)
                                                            : !IsClass(dialog, TemplateClass(parsed->windowClass))) {
    return false;
  }
  // The dialog's children are the template's controls, in order; dialogs
  // shown inside it later (pages) are not counted.
  HWND child = GetWindow(dialog, GW_CHILD);
  // Pages may stand before, between or after the controls, so they are skipped before each
  // comparison and once more at the end.
  auto skip_pages = [&] {
    while (child != nullptr && IsClass(child, kDialogClassName)) child = GetWindow(child, GW_HWNDNEXT);
  };
  for (const DialogItemTemplate& item : parsed->items) {
    skip_pages();
    if (child == nullptr) return false;
    const DWORD id = static_cast<DWORD>(GetDlgCtrlID(child));
    // Only the low 16 bits of the IDs count: an ID of -1 may be 0xFFFF on one side and 0xFFFFFFFF
    // on the other, and these must be equal.
    if ((id & 0xFFFFu) != (item.id & 0xFFFFu) || !IsClass(child, TemplateClass(item.windowClass))) return false;
    child = GetWindow(child, GW_HWNDNEXT);
  }
  skip_pages();
  // A control left over means the dialog has more than the template describes, so it is no match.
  return child == nullptr;
}

HWND FindDialog(WORD template_id, HMODULE module) {
  const std::vector<HWND> dialogs = LiveDialogs();
  // LiveDialogs lists the oldest first, so going backwards finds the newest match.
  for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
    if (IsMadeFrom(*it, template_id, module)) return *it;
  }
  return nullptr;
}

HWND FindWindowOfClass(std::u16string_view class_name) {
  HWND newest = nullptr;
  for (HWND window : AllWindows()) {
    if (IsClass(window, class_name) &&
        (newest == nullptr || reinterpret_cast<UINT_PTR>(window) > reinterpret_cast<UINT_PTR>(newest))) {
      newest = window;
    }
  }
  return newest;
}

// Direct children come first, so an ID used both in the dialog and on a page gives the dialog's
// own control. Among pages the first in sibling order that has the ID wins.
HWND FindControl(HWND dialog, int control_id) {
  if (!IsWindow(dialog)) return nullptr;
  if (HWND direct = GetDlgItem(dialog, control_id)) return direct;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    // Only pages are searched further; the children of other controls, such as the edit inside a
    // combo box, are not looked at.
    if (!IsClass(child, kDialogClassName)) continue;
    if (HWND found = FindControl(child, control_id)) return found;
  }
  return nullptr;
}

std::u16string TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return u"";
  // One more place is needed for the terminating null, and the resize then drops it. For "set" the
  // buffer has 4 places, 3 characters are copied and the result has 3. The copied count is used
  // because the length asked for earlier may be larger than the text.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

// True means that the click was delivered, not that it had an effect; callers such as Check read
// the control's state afterwards.
bool Click(HWND window) {
  if (!Reachable(window)) return false;
  ClickRect(window, ClientOf(window));
  return true;
}

bool DoubleClick(HWND window) {
  if (!Reachable(window)) return false;
  const RECT rect = ClientOf(window);
  ClickAt(window, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0, true);
  return true;
}

bool Type(HWND window, std::u16string_view text) {
  if (!Reachable(window)) return false;
  if (OnThisThread(window)) SetFocus(window);
  for (const char16_t ch : text) {
    // A character may make the parent close the window. The rest is then not typed and the answer
    // is false.
    if (!IsWindow(window)) return false;
    // The character goes directly to the control, past the dialog's keyboard handling. A character
    // outside the basic plane goes as two messages, one for each half.
    SendMessageW(window, WM_CHAR, ch, 1);
  }
  return true;
}

bool SetText(HWND window, std::u16string_view text) {
  // Only existence is asked for, unlike in the other input calls, since a program can set the text
  // of a hidden or disabled control too.
  if (!IsWindow(window)) return false;
  // WM_SETTEXT needs a terminating null, which a string view does not promise.
  const std::u16string copy(text);
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) != FALSE;
}

bool Check(HWND button, bool on) {
  if (!Reachable(button) || !IsClass(button, kButtonClassName)) return false;
  const WPARAM wanted = on ? BST_CHECKED : BST_UNCHECKED;
  // Three clicks reach any state of a three-state box.
  for (int i = 0; i < 3; ++i) {
    // The state is read before each click, so a button that is already right gets none and sends
    // no notification. Clearing a checked three-state box takes two clicks, through the
    // indeterminate state.
    if (static_cast<WPARAM>(SendMessageW(button, BM_GETCHECK, 0, 0)) == wanted) return true;
    // Click tests the button again, so the loop ends with false if an earlier click hid, disabled
    // or destroyed it.
    if (!Click(button)) return false;
  }
  // The loop reads the state only before its clicks, so the result of the third one is read here.
  return static_cast<WPARAM>(SendMessageW(button, BM_GETCHECK, 0, 0)) == wanted;
}

namespace {

// The rectangle of the row of a list view or line of a list box, made
// visible first; false when the control has no such row.
bool RowRect(HWND list, int row, RECT* rect) {
  if (!Reachable(list) || row < 0) return false;
  if (IsClass(list, kListBoxClassName)) {
    if (row >= SendMessageW(list, LB_GETCOUNT, 0, 0)) return false;
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    // At least 1, so that a failed or zero height cannot break the division below.
    const LRESULT height = std::max<LRESULT>(1, SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    if (row < top || row >= top + std::max<LRESULT>(1, ClientOf(list).bottom / height)) {
      SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
    }
    *rect = RECT{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rect));
    return true;
  }
  if (IsClass(list, kListViewClassName)) {
    if (row >= SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) return false;
    // FALSE asks for the whole row to be in view, not just a part of it.
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    *rect = RECT{LVIR_LABEL, 0, 0, 0};
    // The list view reads from the left field which part is wanted, here the label, and then
    // writes the rectangle over it. A click there selects the row without touching its check box.
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rect));
    return true;
  }
  return false;
}

}  // namespace

bool SelectRow(HWND list, int row, WPARAM keys) {
  RECT rect{};
  if (!RowRect(list, row, &rect)) return false;
  ClickRect(list, rect, keys);
  if (IsClass(list, kListBoxClassName)) {
    // LB_GETSEL answers for this line and so also serves lists with several selected lines;
    // LB_GETCURSEL gives the one current line.
    return SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0 ||
           SendMessageW(list, LB_GETCURSEL, 0, 0) == row;
  }
  // This is the state after the click, so a Ctrl click that takes the selection off a row answers
  // false.
  return SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
}

bool OpenRow(HWND list, int row) {
  RECT rect{};
  if (!RowRect(list, row, &rect)) return false;
  ClickAt(list, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0, true);
  // What opening means is up to the parent window, so no state is read back: true means that the
  // double click was sent.
  return true;
}

bool CheckRow(HWND list, int row, bool on) {
  if (!Reachable(list) || !IsClass(list, kListViewClassName) || row < 0) return false;
  if ((SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) == 0) return false;
  if (row >= SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) return false;
  // The wanted image index, 2 for checked and 1 for unchecked, moved to the state image bits:
  // 0x2000 or 0x1000. It can then be compared directly with the masked item state.
  const auto wanted = static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(on ? 2 : 1));
  auto state = [&] { return SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK); };
  // A click toggles the box, so a row that is already right must not be clicked.
  if (state() == wanted) return true;
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  // The bounds cover the whole row, check box included, so a point just inside the left edge hits
  // the box; the label rectangle would start to the right of it.
  RECT rect{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  ClickAt(list, rect.left + 2, (rect.top + rect.bottom) / 2, 0);
  return state() == wanted;
}

HTREEITEM FindTreeItem(HWND tree, const std::vector<std::u16string>& path) {
  if (!Reachable(tree) || !IsClass(tree, kTreeViewClassName) || path.empty()) return nullptr;
  HTREEITEM level = Next(tree, TVGN_ROOT, nullptr);
  for (std::size_t i = 0; i < path.size(); ++i) {
    HTREEITEM found = nullptr;
    for (HTREEITEM item = level; item != nullptr; item = Next(tree, TVGN_NEXT, item)) {
      // The comparison is exact, case included, and among siblings with the same text the first
      // one wins.
      if (TreeText(tree, item) == path[i]) {
        found = item;
        break;
      }
    }
    // The last item of the path is returned without being expanded. For Mail, Sent only Mail is
    // expanded.
    if (found == nullptr || i + 1 == path.size()) return found;
    if (!ExpandByHand(tree, found)) return nullptr;
    // Children are asked for only after the expansion, because the parent window may add them
    // while it handles the expanding notification.
    level = Next(tree, TVGN_CHILD, found);
  }
  return nullptr;
}

bool SelectTreeItem(HWND tree, HTREEITEM item) {
  if (!Reachable(tree) || !IsClass(tree, kTreeViewClassName) || item == nullptr) return false;
  if (!ShowTreeItem(tree, item)) return false;
  TreeParts parts;
  if (!TreePartsOf(tree, item, &parts)) return false;
  ClickAt(tree, parts.label, parts.y, 0);
  // The caret item is the tree's selected item. It stays another one when the parent refuses the
  // change.
  return Next(tree, TVGN_CARET, nullptr) == item;
}

bool CheckTreeItem(HWND tree, HTREEITEM item, bool on) {
  if (!Reachable(tree) || !IsClass(tree, kTreeViewClassName) || item == nullptr) return false;
  if ((GetWindowLongPtrW(tree, GWL_STYLE) & TVS_CHECKBOXES) == 0) return false;
  const UINT wanted = on ? 2 : 1;
  // As for list rows, a click would toggle a box that is already right.
  if (TreeCheck(tree, item) == wanted) return true;
  if (!ShowTreeItem(tree, item)) return false;
  TreeParts parts;
  // The box is measured after the ancestors are open and the item is scrolled into view, or its
  // point would be missing or out of date.
  if (!TreePartsOf(tree, item, &parts) || parts.box < 0) return false;
  ClickAt(tree, parts.box, parts.y, 0);
  return TreeCheck(tree, item) == wanted;
}

bool ExpandTreeItem(HWND tree, HTREEITEM item) {
  if (!Reachable(tree) || !IsClass(tree, kTreeViewClassName) || item == nullptr) return false;
  return ShowTreeItem(tree, item) && ExpandByHand(tree, item);
}

bool SelectComboEntry(HWND combo, int index) {
  if (!Reachable(combo) || !IsClass(combo, kComboBoxClassName)) return false;
  if (index < 0 || index >= SendMessageW(combo, CB_GETCOUNT, 0, 0)) return false;
  const RECT rect = ClientOf(combo);
  // The low two bits of the style hold the kind of combo: simple, drop-down or drop-down list.
  if ((GetWindowLongPtrW(combo, GWL_STYLE) & 0x3) == CBS_SIMPLE) {
    // A simple combo's list is always shown: keys move its selection.
    for (int guard = 0; guard < 100000 && SendMessageW(combo, CB_GETCURSEL, 0, 0) != index; ++guard) {
      const LRESULT current = SendMessageW(combo, CB_GETCURSEL, 0, 0);
      // Each key moves by one entry. With nothing selected the current index is -1, so entry 2 is
      // reached with three presses of Down.
      SendMessageW(combo, WM_KEYDOWN, current < index ? VK_DOWN : VK_UP, 0);
      // A key that changed nothing will not do so next time either, so the loop gives up here.
      if (SendMessageW(combo, CB_GETCURSEL, 0, 0) == current) break;
    }
    return SendMessageW(combo, CB_GETCURSEL, 0, 0) == index;
  }
  // The field is clicked only while the list is closed; a click on the field of an open combo
  // would close it.
  if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) ClickAt(combo, 2, rect.bottom / 2, 0);
  // The entries lie below the field in the combo's own client coordinates. Half a row is added to
  // hit the middle, so entry 1 is clicked one and a half rows under the field.
  ClickAt(combo, 2, rect.bottom + index * kComboItemHeight + kComboItemHeight / 2, 0);
  return SendMessageW(combo, CB_GETCURSEL, 0, 0) == index;
}

bool SelectComboText(HWND combo, std::u16string_view text) {
  if (!IsWindow(combo)) return false;
  const std::u16string copy(text);
  const LRESULT index =
      SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(copy.c_str()));
  return index >= 0 && SelectComboEntry(combo, static_cast<int>(index));
}

bool SelectTab(HWND tab, int index) {
  if (!Reachable(tab) || !IsClass(tab, kTabControlClassName)) return false;
  RECT rect{};
  // The tab control itself checks the index: for one it does not have it gives no rectangle and
  // the answer is false.
  if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect))) return false;
  ClickRect(tab, rect);
  return SendMessageW(tab, TCM_GETCURSEL, 0, 0) == index;
}

bool PressKey(HWND window, UINT key) { return PressKey(window, key, {}); }

bool PressKey(HWND window, UINT key, const std::vector<UINT>& held) {
  if (!Reachable(window)) return false;
  // The full order of messages: for Tab with Shift held it is Shift down, Tab down, Tab up, Shift
  // up.
  std::vector<std::pair<UINT, UINT>> strokes;
  for (const UINT down : held) strokes.emplace_back(WM_KEYDOWN, down);
  strokes.emplace_back(WM_KEYDOWN, key);
  strokes.emplace_back(WM_KEYUP, key);
  for (auto up = held.rbegin(); up != held.rend(); ++up) strokes.emplace_back(WM_KEYUP, *up);
  if (!OnThisThread(window)) {
    // The window's own message loop takes the keys, its dialog's keyboard
    // handling included. The press may close the window before the rest is
    // posted: that is no failure.
    if (PostMessageW(window, strokes.front().first, strokes.front().second, 1) == FALSE) return false;
    for (std::size_t i = 1; i < strokes.size(); ++i) PostMessageW(window, strokes[i].first, strokes[i].second, 1);
    // True here means that the keys were queued. The other thread may not have handled them yet,
    // so a caller must wait for the effect in some other way.
    return true;
  }
  SetFocus(window);
  for (const auto& [message, code] : strokes) {
    // The keys are noted even when the window went, so none stays down.
    MSG msg{window, message, code, 1, 0, {0, 0}};
    // Noted before the key is handled, so that code asking for the key state sees a held Shift or
    // Control while the main key arrives.
    platform::NoteKeyMessage(msg);
    // Goes on rather than leaving the loop, so the remaining releases are still noted.
    if (!IsWindow(window)) continue;
    // The focus may have moved (Tab): the key goes where the focus is now.
    HWND target = window;
    // The focus is followed only within the same outermost dialog. If a key opened another dialog,
    // the remaining messages do not go to it.
    if (HWND focus = GetFocus(); focus != nullptr && DialogOf(focus) == DialogOf(window)) target = focus;
    msg.hwnd = target;
    HWND dialog = DialogOf(target);
    // IsDialogMessageW dispatches what it accepts, so a message must not be dispatched again after
    // it answered true, or one key press would act twice.
    if (dialog == nullptr || !IsDialogMessageW(dialog, &msg)) DispatchMessageW(&msg);
  }
  return true;
}

bool Resize(HWND window, int width, int height) {
  if (!IsWindow(window) || width < 0 || height < 0) return false;
  // The size is that of the whole window; position, stacking order and activation stay as they
  // are.
  return SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

bool Close(HWND window) {
  if (!IsWindow(window)) return false;
  // The message is sent, so the window has handled it on return. True does not mean that the
  // window is gone: it may refuse to close.
  SendMessageW(window, WM_CLOSE, 0, 0);
  return true;
}

std::size_t RunUntilIdle() { return platform::RunUntilIdle(); }

// Shared by the ReadyScript and the hook it sets. The hook may run on any thread that shows a
// dialog, so the mutex guards the entries and the count.
struct ReadyScript::State {
  struct Entry {
    // The kind decides which fields count: the template number and module, the class name, or none
    // of them.
    enum class Kind { kTemplate, kClass, kAny } kind;
    WORD template_id = 0;
    HMODULE module = nullptr;
    std::u16string class_name;
    Script script;
    bool done = false;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
  int runs = 0;
  DialogReadyHook previous;

  // Runs the first script that waits for this dialog; a further matching
  // script waits for the next dialog.
  void Ready(HWND dialog) {
    // The script is copied out under the lock and run without it. It may open another dialog, add
    // scripts or ask for the count, and each of these takes the same mutex, which cannot be locked
    // twice by one thread.
    Script script;
    {
      std::lock_guard lock(mutex);
      for (Entry& entry : entries) {
        if (entry.done) continue;
        const bool matches =
            entry.kind == Entry::Kind::kAny ||
            (entry.kind == Entry::Kind::kClass && IsClass(dialog, entry.class_name)) ||
            (entry.kind == Entry::Kind::kTemplate && IsMadeFrom(dialog, entry.template_id, entry.module));
        if (!matches) continue;
        // Marked before the script runs, so a matching dialog opened by the script itself, or on
        // another thread meanwhile, does not start it again.
        entry.done = true;
        script = entry.script;
        break;
      }
    }
    if (!script) return;
    script(dialog);
    std::lock_guard lock(mutex);
    // Counted only after the script has returned.
    ++runs;
  }
};

ReadyScript::ReadyScript() : state_(std::make_shared<State>()) {
  Start();
  // The hook holds only a weak reference, so it does not keep the state alive and does nothing if
  // it is called after the ReadyScript is gone.
  std::weak_ptr<State> weak = state_;
  // The previous hook is read back once ours is in place, so both run.
  DialogReadyHook previous = SetDialogReadyHook([weak](HWND dialog, bool modal) {
    // The strong reference keeps the state alive until the script has returned, even if the
    // ReadyScript is destroyed meanwhile.
    std::shared_ptr<State> state = weak.lock();
    if (!state) return;
    if (state->previous) state->previous(dialog, modal);
    state->Ready(dialog);
  });
  std::lock_guard lock(state_->mutex);
  state_->previous = std::move(previous);
}

ReadyScript::~ReadyScript() {
  DialogReadyHook previous;
  {
    std::lock_guard lock(state_->mutex);
    previous = state_->previous;
  }
  // Puts back the hook found at construction, whichever one is set now. ReadyScripts that overlap
  // must therefore be destroyed in the reverse order of their creation.
  SetDialogReadyHook(std::move(previous));
}

// Entries are looked at only when a dialog becomes ready, so a script must be added before its
// dialog is shown.
void ReadyScript::OnDialog(WORD template_id, Script script, HMODULE module) {
  std::lock_guard lock(state_->mutex);
  State::Entry entry{State::Entry::Kind::kTemplate, template_id, module, u"", std::move(script), false};
  state_->entries.push_back(std::move(entry));
}

void ReadyScript::OnClass(std::u16string_view class_name, Script script) {
  std::lock_guard lock(state_->mutex);
  state_->entries.push_back(
      State::Entry{State::Entry::Kind::kClass, 0, nullptr, std::u16string(class_name), std::move(script), false});
}

// Matches whatever dialog comes next, so added before a more specific script it takes that
// script's dialog.
void ReadyScript::OnAny(Script script) {
  std::lock_guard lock(state_->mutex);
  state_->entries.push_back(State::Entry{State::Entry::Kind::kAny, 0, nullptr, u"", std::move(script), false});
}

int ReadyScript::Runs() const {
  std::lock_guard lock(state_->mutex);
  return state_->runs;
}

}  // namespace platform::automation
