// A parent window for the controls' tests: it records every notification its
// controls send (WM_COMMAND, WM_NOTIFY, scrolls, owner drawing) and may answer
// them through a hook.
#include "control_fixture.h"

#include <string>

#include "platform/ui/gdi.h"

#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/treeview.h"
#include "platform/ui/controls/updown.h"

namespace controls_test {

// The constructor registers the common controls and makes a headless window whose user data points
// back to the Parent, which is how the static Proc finds its object. Controls created in it send
// their notifications to Proc, which reduces each to an Event, stores it and then asks the answer
// hook. The free functions play the user by sending the input messages straight to a control, so
// all effects have happened when they return. PaintNow reads the recorded drawing instead of
// pixels.
Parent::Parent() {
  platform::RegisterCommonControls();
  hwnd_ = platform::CreateHeadlessWindow(Proc, reinterpret_cast<LONG_PTR>(this));
  SetWindowPos(hwnd_, nullptr, 0, 0, 640, 480, SWP_NOZORDER);
}

// The test may have destroyed the window already. Destroying it here takes the child controls
// along, and the notifications they send then still find a live events vector, since members are
// destroyed after this body.
Parent::~Parent() {
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

HWND Parent::Create(std::u16string_view class_name, DWORD style, std::u16string_view text, int id, int width,
                    int height) const {
  return platform::CreateControl(class_name, hwnd_, id, style | WS_VISIBLE, text, width, height);
}

// Keeps only the codes, so TakeEvents must be used when IDs, items or states matter; after either
// call the other finds nothing.
std::vector<UINT> Parent::TakeCodes() {
  std::vector<UINT> codes;
  for (const Event& event : events) codes.push_back(event.code);
  events.clear();
  return codes;
}

std::vector<Event> Parent::TakeEvents() {
  std::vector<Event> taken;
  taken.swap(events);
  return taken;
}

namespace {

// Proc asks this before a cast: the NM_ click codes are shared by many controls, but only a list
// view sends them with an NMITEMACTIVATE.
bool IsListView(HWND hwnd) {
  char16_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  return std::u16string_view(name) == kListViewClassName;
}

}  // namespace

LRESULT Parent::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Parent*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that arrive before the user data is set have no object to record into.
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  Event event;
  event.message = message;
  switch (message) {
    case WM_COMMAND:
      event.code = HIWORD(wparam);
      event.id = LOWORD(wparam);
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      event.code = header->code;
      event.id = static_cast<int>(header->idFrom);
      const UINT code = header->code;
      if (code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED || code == LVN_INSERTITEM || code == LVN_DELETEITEM ||
          code == LVN_COLUMNCLICK || code == LVN_DELETEALLITEMS) {
        const auto* list = reinterpret_cast<const NMLISTVIEW*>(lparam);
        // A column click concerns no row; its column is in iSubItem.
        event.item = code == LVN_COLUMNCLICK ? list->iSubItem : list->iItem;
        event.old_state = list->uOldState;
        event.new_state = list->uNewState;
        event.data = list->lParam;
      } else if (code == TVN_SELCHANGINGW || code == TVN_SELCHANGEDW || code == TVN_ITEMEXPANDINGW ||
                 code == TVN_ITEMEXPANDEDW || code == TVN_DELETEITEMW) {
        const auto* tree = reinterpret_cast<const NMTREEVIEWW*>(lparam);
        // For tree views item holds the action, as the item itself is a handle and goes into data.
        event.item = static_cast<int>(tree->action);
        // A deletion describes its item in itemOld, while the other codes here use itemNew.
        event.data = reinterpret_cast<LPARAM>(code == TVN_DELETEITEMW ? tree->itemOld.hItem : tree->itemNew.hItem);
        // Here old_state is no state: 1 says that there was an old item, 0 that there was none.
        event.old_state = reinterpret_cast<UINT_PTR>(tree->itemOld.hItem) != 0 ? 1u : 0u;
      } else if (code == TVN_ITEMCHANGEDW) {
        const auto* change = reinterpret_cast<const NMTVITEMCHANGE*>(lparam);
        event.data = reinterpret_cast<LPARAM>(change->hItem);
        event.old_state = change->uStateOld;
        event.new_state = change->uStateNew;
      } else if ((code == NM_CLICK || code == NM_DBLCLK || code == NM_RCLICK || code == LVN_ITEMACTIVATE) &&
                 IsListView(header->hwndFrom)) {
        event.item = reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem;
      } else if (code == UDN_DELTAPOS) {
        event.item = reinterpret_cast<const NMUPDOWN*>(lparam)->iDelta;
      }
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      event.code = LOWORD(wparam);
      event.item = HIWORD(wparam);
      break;
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      event.item = static_cast<int>(draw->itemID);
      event.new_state = draw->itemState;
      event.data = static_cast<LPARAM>(draw->itemData);
      break;
    }
    case WM_MEASUREITEM:
      // The height is written before the hook runs, so a hook may still replace it.
      if (self->measured_height != 0) reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = self->measured_height;
      break;
    // Other messages get the default handling and are neither recorded nor shown to the hook.
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  // Recording comes first, so notifications caused by the hook itself follow in order. The hook
  // gets the local event, which stays valid even if such a nested call makes the vector grow.
  self->events.push_back(event);
  return self->answer ? self->answer(event, lparam) : 0;
}

void Click(HWND control, int x, int y, WPARAM keys) {
  const LPARAM point = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  // MK_LBUTTON is set only while the button is down; the release carries just the extra keys.
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON | keys, point);
  SendMessageW(control, WM_LBUTTONUP, keys, point);
}

void DoubleClick(HWND control, int x, int y) {
  const LPARAM point = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  // Windows sends a double click as down, up, double click, up, so the control sees a full single
  // click first.
  Click(control, x, y);
  SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  SendMessageW(control, WM_LBUTTONUP, 0, point);
}

// No message loop translates the key, so no WM_CHAR follows; text has to go through Type.
void Key(HWND control, UINT key) {
  SendMessageW(control, WM_KEYDOWN, key, 0);
  SendMessageW(control, WM_KEYUP, key, 0);
}

void Type(HWND control, std::u16string_view text) {
  for (const char16_t ch : text) SendMessageW(control, WM_CHAR, ch, 0);
}

std::u16string TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  // One extra unit leaves room for the terminator GetWindowTextW writes; resize then takes it off
  // again.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

Painted PaintNow(HWND window, HIMAGELIST first, HIMAGELIST second) {
  // Clearing first and painting at once limit the record to this single paint.
  platform::ClearRecordedDrawing(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Painted painted;
  for (const platform::DrawCall& call : platform::RecordedDrawing(window)) {
    if (call.kind == platform::DrawCall::Kind::kText) painted.texts.push_back(call.text);
    if (call.kind != platform::DrawCall::Kind::kImage) continue;
    // If both lists are the same handle, 's' wins; an image from neither is marked '?'.
    const char list = call.imageList == first ? 's' : (call.imageList == second ? 't' : '?');
    // Image 3 of the first list drawn at (16, 0) becomes "s:3@16,0".
    painted.images.push_back(std::string(1, list) + ":" + std::to_string(call.image) + "@" +
                             std::to_string(call.rect.left) + "," + std::to_string(call.rect.top));
  }
  return painted;
}

HIMAGELIST MakeImageStrip(int n) {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, n, 1);
  HBITMAP strip = CreateBitmap(16 * n, 16, 1, 32, nullptr);
  ImageList_Add(images, strip, nullptr);
  // ImageList_Add copies the pixels, so the strip can go. With n = 3 it is 48 wide and gives three
  // images.
  DeleteObject(strip);
  return images;
}

}  // namespace controls_test
