// The base of every control: the window it answers for, its style, enabled
// state, size and the way it notifies its parent.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/controls/controls.h"
#include "platform/win32/ascii.h"

namespace platform::controls {

class Control {
 public:
  explicit Control(HWND hwnd) : hwnd_(hwnd) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Answers one message; the base leaves it to DefWindowProcW.
  virtual LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd() const { return hwnd_; }

 protected:
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)); }
  void SetStyleBits(DWORD bits, bool on) const;
  bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
  int Id() const { return GetDlgCtrlID(hwnd_); }
  HWND Parent() const { return GetParent(hwnd_); }
  LONG Width() const;
  LONG Height() const;
  // Sends WM_COMMAND with the notification code to the parent.
  LRESULT SendCommand(WORD code) const;
  // Fills the header (this window, its ID, the code) and sends WM_NOTIFY to
  // the parent.
  LRESULT SendNotify(NMHDR* header, UINT code) const;
  // Keeps the window's own record of its text (GetWindowTextW of others)
  // equal to the control's.
  void RecordText(const std::u16string& text) const;

 private:
  HWND hwnd_;
};

// Copies text into a caller's buffer of size characters (cut, terminated)
// and answers the number of characters copied.
LRESULT CopyTextOut(std::u16string_view text, WPARAM size, LPARAM buffer);
// The text at lparam (a terminated text); empty for null.
std::u16string TextIn(LPARAM lparam);
// Compares two texts ignoring case, as lists sort and find their entries:
// negative, 0 or positive.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

using ControlFactory = std::unique_ptr<Control> (*)(HWND hwnd, const CREATESTRUCTW& create);

// The procedure of a window class whose controls the factory makes: the
// control is made at WM_CREATE and goes after WM_DESTROY.
LRESULT DispatchToControl(ControlFactory factory, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The controls of each window class.
std::unique_ptr<Control> MakeButton(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeEdit(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeRichEdit(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeStatic(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeListBox(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeComboBox(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeListView(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeTreeView(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeTab(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeUpDown(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeProgress(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeAnimation(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeDateTime(HWND hwnd, const CREATESTRUCTW& create);
std::unique_ptr<Control> MakeTrackbar(HWND hwnd, const CREATESTRUCTW& create);

// The control of a window made by this library; null for another window.
std::shared_ptr<Control> FindControl(HWND hwnd);

}  // namespace platform::controls
