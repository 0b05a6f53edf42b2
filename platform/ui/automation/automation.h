// Driving live windows as a person would: find dialogs by the template they
// were made from or by window class, then click, type, set texts, check,
// select list rows, tree items, combo entries and tabs, press keys, resize
// and close, and run the calling thread's messages until none is left. A
// ready script runs a callback on a dialog's own thread as soon as the
// dialog is ready (inside its modal loop for a modal one), so a test drives
// a modal dialog deterministically.
//
// Every action goes through the input a person gives (mouse messages at the
// point of the control's part, characters, keys), so the controls send the
// notifications they send for a person. An action answers false when its
// target is missing, hidden, disabled or of another kind, or when the
// control did not end up in the state asked for (a parent refused it).
// Actions on a window of another thread wait for that thread to take each
// message, as SendMessageW does; keys are posted to it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls/treeview.h"
#include "platform/ui/dialog.h"

namespace platform::automation {

// Registers the controls' window classes, so dialogs made from templates get
// working controls.
void Start();

// --- Finding ------------------------------------------------------------------
// Every live dialog window (class "#32770"), top-level ones and the pages
// inside them, oldest first.
std::vector<HWND> LiveDialogs();
// TRUE when the dialog has the class and exactly the controls (IDs and
// classes, in order) of the RT_DIALOG template with that number in the
// module (null: the current resource module); dialogs shown inside it later
// (pages) are not counted. Two templates with the same controls cannot be
// told apart.
bool IsMadeFrom(HWND dialog, WORD template_id, HMODULE module = nullptr);
// The newest live dialog made from the template; null when there is none.
HWND FindDialog(WORD template_id, HMODULE module = nullptr);
// The newest live window of the class (compared ignoring case), top-level or
// a child; null when there is none.
HWND FindWindowOfClass(std::u16string_view class_name);
// The control with the ID in the dialog or in a page inside it; null when
// there is none.
HWND FindControl(HWND dialog, int control_id);
// The window's text.
std::u16string TextOf(HWND window);

// --- Driving --------------------------------------------------------------------
// A left click (press and release) at the middle of the window.
bool Click(HWND window);
bool DoubleClick(HWND window);
// Gives the window the focus (on its own thread) and types each character.
bool Type(HWND window, std::u16string_view text);
// Sets the window's text as the program would (WM_SETTEXT).
bool SetText(HWND window, std::u16string_view text);
// Clicks a check box or radio button until its check is on (or off).
bool Check(HWND button, bool on);
// Clicks a row of a list view or a line of a list box (made visible first),
// with the keys (MK_CONTROL, MK_SHIFT) held; true when it is selected after.
bool SelectRow(HWND list, int row, WPARAM keys = 0);
// Double-clicks a row of a list view or a line of a list box (made visible
// first), as a person opens it; false when the control has no such row.
bool OpenRow(HWND list, int row);
// Clicks a list view row's check box until it is checked (or not).
bool CheckRow(HWND list, int row, bool on);
// The tree item at the path of texts from a root, expanding each item on the
// way by clicking its button (so children loaded on expansion appear); null
// when a text is not found.
HTREEITEM FindTreeItem(HWND tree, const std::vector<std::u16string>& path);
// Clicks the item's text (its ancestors expanded first); true when it is the
// selected item after.
bool SelectTreeItem(HWND tree, HTREEITEM item);
// Clicks the item's check box until it is checked (or not).
bool CheckTreeItem(HWND tree, HTREEITEM item, bool on);
// Expands the item (its ancestors first) by clicking its button, else by
// double-clicking its text, so children loaded on expansion appear; true when
// it is expanded after.
bool ExpandTreeItem(HWND tree, HTREEITEM item);
// Drops the combo's list down and clicks the entry; true when it is selected
// after.
bool SelectComboEntry(HWND combo, int index);
bool SelectComboText(HWND combo, std::u16string_view text);
// Clicks a tab; true when it is the selected tab after.
bool SelectTab(HWND tab, int index);
// Presses and releases a key in the window: in a dialog the dialog's keyboard
// handling sees it first (Enter, Escape, Tab), as in its message loop.
bool PressKey(HWND window, UINT key);
// The same with the keys held (VK_SHIFT, VK_CONTROL) pressed before the key,
// in order, and released after it, in reverse order.
bool PressKey(HWND window, UINT key, const std::vector<UINT>& held);
// Gives the window a new size (its position kept).
bool Resize(HWND window, int width, int height);
// Asks the window to close, as its close box does (WM_CLOSE).
bool Close(HWND window);
// Runs every message sent or posted to the calling thread until none is
// left; answers how many ran.
std::size_t RunUntilIdle();

// --- Ready scripts ------------------------------------------------------------------
// While it lives, runs its scripts when dialogs become ready: each script
// once, for the first dialog that matches it, on the dialog's thread (for a
// modal dialog inside its loop, before it takes its first message). Scripts
// of one ReadyScript run in the order they were added; a hook that was set
// before keeps being called.
class ReadyScript {
 public:
  using Script = std::function<void(HWND dialog)>;
  ReadyScript();
  ~ReadyScript();
  ReadyScript(const ReadyScript&) = delete;
  ReadyScript& operator=(const ReadyScript&) = delete;

  // A dialog made from the template; module null: the template is found as
  // FindResourceW finds it without a module when the dialog becomes ready.
  void OnDialog(WORD template_id, Script script, HMODULE module = nullptr);
  void OnClass(std::u16string_view class_name, Script script);
  void OnAny(Script script);
  // How many scripts have run.
  int Runs() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::automation
