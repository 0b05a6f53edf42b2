// The common part of the headless controls: the window classes of every control
// kind registered with their procedures, and the table from a window to its
// control object, which lives until the window is destroyed.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/ui/controls/animation.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/datetime.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/progress.h"
#include "platform/ui/controls/richedit.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tab.h"
#include "platform/ui/controls/trackbar.h"
#include "platform/ui/controls/treeview.h"
#include "platform/ui/controls/updown.h"
#include "platform/ui/listbox.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"

namespace platform::controls {
namespace {

// Maps each window handle to its control object and routes that window's messages there. A class
// procedure passes its factory to DispatchToControl: WM_CREATE makes the object and stores it,
// later messages look it up, and WM_DESTROY drops it once the object has answered. The mutex
// guards only the map and is released before Handle runs, so a handler may create, destroy or
// message other windows. The classes have to be registered before a window is created, which
// CreateControl sees to itself.
struct ControlTable {
  std::mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<Control>> controls;
};

// The table is allocated once and never deleted, so a window procedure that runs during static
// destruction at exit still finds it.
ControlTable& Controls() {
  static auto* table = new ControlTable;
  return *table;
}

// A WNDPROC has no parameter for a factory, so the factory is a template argument: each instance
// is a function of its own whose address fits a window class.
template <ControlFactory kFactory>
LRESULT ClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DispatchToControl(kFactory, hwnd, message, wparam, lparam);
}

struct ControlClass {
  const char16_t* name;
  WNDPROC proc;
};

// RegisterCommonControls walks this table, so a new control kind needs a row here with its class
// name and factory.
const ControlClass kControlClasses[] = {
    {kButtonClassName, ClassProc<MakeButton>},         {kEditClassName, ClassProc<MakeEdit>},
    {kRichEditClassName, ClassProc<MakeRichEdit>},     {kStaticClassName, ClassProc<MakeStatic>},
    {kListBoxClassName, ClassProc<MakeListBox>},       {kComboBoxClassName, ClassProc<MakeComboBox>},
    {kListViewClassName, ClassProc<MakeListView>},     {kTreeViewClassName, ClassProc<MakeTreeView>},
    {kTabControlClassName, ClassProc<MakeTab>},        {kUpDownClassName, ClassProc<MakeUpDown>},
    {kProgressClassName, ClassProc<MakeProgress>},     {kAnimateClassName, ClassProc<MakeAnimation>},
    {kDateTimePickClassName, ClassProc<MakeDateTime>}, {kTrackbarClassName, ClassProc<MakeTrackbar>},
};

}  // namespace

LRESULT Control::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// Reads the whole style and writes it back, so bits outside the mask keep their state: clearing
// 0x4 in 0x5 leaves 0x1.
void Control::SetStyleBits(DWORD bits, bool on) const {
  const DWORD style = Style();
  SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(on ? (style | bits) : (style & ~bits)));
}

LONG Control::Width() const {
  RECT rect{};
  GetClientRect(hwnd_, &rect);
  return rect.right - rect.left;
}

LONG Control::Height() const {
  RECT rect{};
  GetClientRect(hwnd_, &rect);
  return rect.bottom - rect.top;
}

// The low word of wParam carries the ID and the high word the code: ID 5 with code 0x300 gives
// 0x03000005. The call waits for the parent, which may have changed this control by the time it
// returns.
LRESULT Control::SendCommand(WORD code) const {
  return SendMessageW(Parent(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id()), code), reinterpret_cast<LPARAM>(hwnd_));
}

// The parent gets only the header's address and casts it to the larger structure, so the header
// has to be that structure's first member.
LRESULT Control::SendNotify(NMHDR* header, UINT code) const {
  header->hwndFrom = hwnd_;
  header->idFrom = static_cast<UINT_PTR>(Id());
  header->code = code;
  return SendMessageW(Parent(), WM_NOTIFY, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(header));
}

// Goes straight to DefWindowProcW, because sending WM_SETTEXT to the window would come back into
// the control's own Handle.
void Control::RecordText(const std::u16string& text) const {
  DefWindowProcW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT CopyTextOut(std::u16string_view text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char16_t*>(buffer);
  // Returning here for size 0 also keeps size - 1 below from wrapping to a huge count. The size
  // includes the terminator: ten characters into a buffer of 4 copy 3 and return 3.
  if (out == nullptr || size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
  std::copy_n(text.data(), copied, out);
  out[copied] = u'\0';
  return static_cast<LRESULT>(copied);
}

std::u16string TextIn(LPARAM lparam) {
  const auto* text = reinterpret_cast<const char16_t*>(lparam);
  return text == nullptr ? std::u16string() : std::u16string(text);
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t x = FoldAscii(a[i]);
    const char16_t y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text sorts first, so "ab" against "ABC" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

LRESULT DispatchToControl(ControlFactory factory, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // Answering -1 to WM_CREATE makes the window's creation fail.
    if (create == nullptr) return -1;
    std::shared_ptr<Control> control = factory(hwnd, *create);
    {
      ControlTable& table = Controls();
      std::lock_guard lock(table.mutex);
      // Stored before the control sees WM_CREATE, so messages sent to the window while it handles
      // that one already find it.
      table.controls[hwnd] = control;
    }
    return control->Handle(message, wparam, lparam);
  }
  // The control stays alive while it answers, even when the answer destroys
  // its window.
  std::shared_ptr<Control> control = FindControl(hwnd);
  // Takes messages that arrive before WM_CREATE or after the entry is erased, as well as foreign
  // windows.
  if (!control) return DefWindowProcW(hwnd, message, wparam, lparam);
  const LRESULT result = control->Handle(message, wparam, lparam);
  // Erasing after Handle lets the control answer its own WM_DESTROY. The local pointer still holds
  // the object here, so its destructor cannot run under the mutex.
  if (message == WM_DESTROY) {
    ControlTable& table = Controls();
    std::lock_guard lock(table.mutex);
    table.controls.erase(hwnd);
  }
  return result;
}

// The pointer is copied under the lock, so the caller's control survives an erase on another
// thread.
std::shared_ptr<Control> FindControl(HWND hwnd) {
  ControlTable& table = Controls();
  std::lock_guard lock(table.mutex);
  auto found = table.controls.find(hwnd);
  return found == table.controls.end() ? nullptr : found->second;
}

}  // namespace platform::controls

namespace platform {

bool RegisterCommonControls() {
  static std::once_flag once;
  static bool registered = false;
  // Concurrent first callers wait here until the loop is done, and later calls return the first
  // outcome without trying again.
  std::call_once(once, [] {
    registered = true;
    for (const controls::ControlClass& entry : controls::kControlClasses) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = entry.proc;
      wc.lpszClassName = entry.name;
      // A class that already exists counts as registered. Any other failure makes the result
      // false, but the loop still tries the remaining classes.
      if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) registered = false;
    }
  });
  return registered;
}

HWND CreateControl(std::u16string_view class_name, HWND parent, int control_id, DWORD style, std::u16string_view text,
                   int width, int height) {
  RegisterCommonControls();
  // A string_view need not end in a terminator, which CreateWindowExW requires, so both texts are
  // copied.
  const std::u16string name(class_name);
  const std::u16string window_text(text);
  // For a child window the menu argument carries the control ID.
  return CreateWindowExW(0, name.c_str(), window_text.c_str(), style | WS_CHILD, 0, 0, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(control_id)), nullptr, nullptr);
}

}  // namespace platform

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return platform::RegisterCommonControls() ? TRUE : FALSE;
}

void InitCommonControls() { platform::RegisterCommonControls(); }
