// A parent window for the controls' tests: it records every notification
// its controls send (WM_COMMAND, WM_NOTIFY, scrolls, owner drawing) and may
// answer them through a hook.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls/controls.h"

namespace controls_test {

struct Event {
  UINT message = 0;
  UINT code = 0;  // WM_COMMAND: the notification code; WM_NOTIFY: the code; scrolls: LOWORD(wParam)
  int id = 0;     // the control ID
  int item = -1;  // list views: iItem; scrolls: HIWORD(wParam)
  UINT old_state = 0;
  UINT new_state = 0;
  LPARAM data = 0;  // the row's value, a tree item handle, a drawn line's data
};

class Parent {
 public:
  Parent();
  ~Parent();
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;

  HWND hwnd() const { return hwnd_; }
  // Creates a control of this parent (ID 100 unless given).
  HWND Create(std::u16string_view class_name, DWORD style, std::u16string_view text = u"", int id = 100,
              int width = 200, int height = 100) const;

  // The codes recorded, in order, and then forgets them.
  std::vector<UINT> TakeCodes();
  std::vector<Event> TakeEvents();

  // When set, gives the answer to each notification after it is recorded
  // (0 otherwise).
  std::function<LRESULT(const Event& event, LPARAM lparam)> answer;
  UINT measured_height = 0;  // WM_MEASUREITEM answer when not 0

  std::vector<Event> events;

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  HWND hwnd_ = nullptr;
};

// Sends a click (down and up) at a point of the control's client area.
void Click(HWND control, int x, int y, WPARAM keys = 0);
void DoubleClick(HWND control, int x, int y);
void Key(HWND control, UINT key);
void Type(HWND control, std::u16string_view text);
std::u16string TextOf(HWND control);

// What a paint of the window drew: its images as "list:image@x,y" (list 's'
// for the first image list given, 't' for the second) and its texts.
struct Painted {
  std::vector<std::string> images;
  std::vector<std::u16string> texts;
};
Painted PaintNow(HWND window, HIMAGELIST first, HIMAGELIST second);
// An image list of n 16 x 16 images; the caller destroys it.
HIMAGELIST MakeImageStrip(int n);

}  // namespace controls_test
