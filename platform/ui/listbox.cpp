#include "platform/ui/listbox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

using Lines = std::vector<std::u16string>;

Lines* LinesOf(HWND hwnd) { return reinterpret_cast<Lines*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

bool ValidIndex(const Lines& lines, WPARAM index) { return index < lines.size(); }

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Lines* lines = LinesOf(hwnd);
  if (lines == nullptr) return 0;
  switch (message) {
    case LB_ADDSTRING: {
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      if (text == nullptr) return LB_ERR;
      lines->emplace_back(text);
      return static_cast<LRESULT>(lines->size() - 1);
    }
    case LB_RESETCONTENT: lines->clear(); return 0;
    case LB_GETCOUNT: return static_cast<LRESULT>(lines->size());
    case LB_GETTEXTLEN: return ValidIndex(*lines, wparam) ? static_cast<LRESULT>((*lines)[wparam].size()) : LB_ERR;
    case LB_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(lparam);
      if (!ValidIndex(*lines, wparam) || buffer == nullptr) return LB_ERR;
      const std::u16string& line = (*lines)[wparam];
      std::copy(line.begin(), line.end(), buffer);
      buffer[line.size()] = u'\0';
      return static_cast<LRESULT>(line.size());
    }
    case WM_DESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete lines;
      return 0;
    default: return 0;
  }
}

}  // namespace

HWND CreateListBox(HWND parent, int control_id) {
  auto* lines = new Lines;
  HWND hwnd =
      CreateHeadlessChildWindow(parent, control_id, ListBoxProc, kListBoxClassName, reinterpret_cast<LONG_PTR>(lines));
  if (hwnd == nullptr) delete lines;
  return hwnd;
}

}  // namespace platform
