// The dialog manager: the controls of a template made, keys pressing the
// default and cancel buttons and moving the focus, modal runs on a worker
// driven from the test thread, early ends and failures, the owner disabled
// while a modal dialog runs, and a control that fails failing the dialog.
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/tests/ui_test_resources.h"
#include "platform/win32/errors.h"
#include "platform/win32/threads.h"

namespace {

// What a test dialog procedure saw; the init parameter points to one.
struct DialogLog {
  std::vector<WORD> commands;
  LPARAM init_param = 0;
  HWND init_focus = nullptr;
  std::u16string edit_text_on_ok;
  bool end_on_command = true;
  bool end_in_init = false;
  bool quit_in_init = false;
};

DialogLog* LogOf(HWND dialog) { return reinterpret_cast<DialogLog*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* log = reinterpret_cast<DialogLog*>(lparam);
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    log->init_param = lparam;
    log->init_focus = reinterpret_cast<HWND>(wparam);
    if (log->end_in_init) EndDialog(dialog, 42);
    if (log->quit_in_init) PostQuitMessage(3);
    return TRUE;
  }
  DialogLog* log = LogOf(dialog);
  if (log == nullptr) return FALSE;
  if (message == WM_COMMAND) {
    const WORD id = LOWORD(wparam);
    log->commands.push_back(id);
    if (id == IDOK) {
      char16_t text[64];
      GetDlgItemTextW(dialog, 1001, text, 64);
      log->edit_text_on_ok = text;
    }
    if (log->end_on_command && (id == IDOK || id == IDCANCEL)) EndDialog(dialog, id);
    return TRUE;
  }
  return FALSE;
}

class DialogManager : public ::testing::Test {
 protected:
  platform::ScopedResourceModule resources_{UiTestResources()};
};

std::u16string ClassOf(HWND window) {
  char16_t name[64];
  const int length = GetClassNameW(window, name, 64);
  return std::u16string(name, static_cast<std::size_t>(length));
}

TEST_F(DialogManager, MakesTheControlsOfATemplate) {
  DialogLog log;
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(ui_test::kExtendedDialog), nullptr, TestDialogProc,
                                   reinterpret_cast<LPARAM>(&log));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ClassOf(dialog), kDialogClassName);
  char16_t title[64];
  GetWindowTextW(dialog, title, 64);
  EXPECT_EQ(std::u16string(title), u"Extended dialog");
  EXPECT_FALSE(IsWindowVisible(dialog));  // the template has no WS_VISIBLE

  // Class atoms become the standard class names; named classes keep theirs.
  struct Control {
    int id;
    std::u16string class_name;
    std::u16string text;
  };
  const Control controls[] = {{IDOK, u"Button", u"OK"},       {IDCANCEL, u"Button", u"Cancel"},
                              {70000, u"SYSLISTVIEW32", u""}, {1001, u"Edit", u""},
                              {1002, u"BUTTON", u"Check"},    {-1, u"Static", u"Label"}};
  HWND previous = nullptr;
  for (const Control& control : controls) {
    HWND item = GetDlgItem(dialog, control.id);
    ASSERT_NE(item, nullptr) << control.id;
    EXPECT_EQ(GetParent(item), dialog);
    EXPECT_EQ(ClassOf(item), control.class_name);
    char16_t text[64];
    GetWindowTextW(item, text, 64);
    EXPECT_EQ(std::u16string(text), control.text);
    // Template order is the order of the children.
    EXPECT_EQ(GetWindow(item, GW_HWNDPREV), previous);
    previous = item;
  }

  // Rectangles in dialog units become pixels of the dialog's client area.
  RECT rect;
  ASSERT_TRUE(GetClientRect(dialog, &rect));
  EXPECT_EQ(rect.right, 450);   // 300 units
  EXPECT_EQ(rect.bottom, 293);  // 180 units
  HWND ok = GetDlgItem(dialog, IDOK);
  POINT corner{0, 0};
  MapWindowPoints(ok, dialog, &corner, 1);
  EXPECT_EQ(corner.x, 285);  // 190 units
  EXPECT_EQ(corner.y, 260);  // 160 units
  RECT units{190, 160, 240, 174};
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.right - units.left, 75);

  // WM_INITDIALOG got the parameter and the first tab stop, which has the focus.
  EXPECT_EQ(log.init_param, reinterpret_cast<LPARAM>(&log));
  EXPECT_EQ(log.init_focus, ok);
  EXPECT_EQ(GetFocus(), ok);
  // The template's default push button is the default ID.
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  // The dialog's font went to every control.
  EXPECT_NE(SendMessageW(dialog, WM_GETFONT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 1001), WM_GETFONT, 0, 0), SendMessageW(dialog, WM_GETFONT, 0, 0));

  const std::size_t windows = platform::WindowCount();
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_EQ(platform::WindowCount(), windows - 7);
}

TEST_F(DialogManager, KeysPressTheDefaultAndCancelButtonsAndMoveTheFocus) {
  DialogLog log;
  log.end_on_command = false;
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(ui_test::kExtendedDialog), nullptr, TestDialogProc,
                                   reinterpret_cast<LPARAM>(&log));
  ASSERT_NE(dialog, nullptr);
  HWND edit = GetDlgItem(dialog, 1001);
  auto key = [&](HWND target, UINT vk) {
    MSG msg{target, WM_KEYDOWN, vk, 0, 0, {0, 0}};
    return IsDialogMessageW(dialog, &msg);
  };

  EXPECT_TRUE(key(edit, VK_RETURN));
  EXPECT_TRUE(key(edit, VK_ESCAPE));
  EXPECT_EQ(log.commands, (std::vector<WORD>{IDOK, IDCANCEL}));

  // A disabled default button is not pressed.
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EXPECT_TRUE(key(edit, VK_RETURN));
  EXPECT_EQ(log.commands.size(), 2u);
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);

  // Another default: Enter presses it, and the buttons' styles follow.
  SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_TRUE(key(edit, VK_RETURN));
  EXPECT_EQ(log.commands.back(), IDCANCEL);
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));

  // Tab follows template order over tab stops, skipping disabled controls,
  // and wraps around.
  SetFocus(GetDlgItem(dialog, IDCANCEL));
  EnableWindow(GetDlgItem(dialog, 70000), FALSE);
  EXPECT_TRUE(key(GetFocus(), VK_TAB));
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_TRUE(key(GetFocus(), VK_TAB));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1002));
  EXPECT_TRUE(key(GetFocus(), VK_TAB));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDOK), TRUE), GetDlgItem(dialog, 1002));

  // Shift+Tab goes backwards: the key state follows the keyboard messages
  // the thread takes from its queue.
  auto take = [&](UINT message, UINT vk) {
    PostMessageW(GetFocus(), message, vk, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, message, message, PM_REMOVE));
  };
  take(WM_KEYDOWN, VK_SHIFT);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_TRUE(key(GetFocus(), VK_TAB));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1002));
  EXPECT_TRUE(key(GetFocus(), VK_TAB));
  EXPECT_EQ(GetFocus(), edit);
  take(WM_KEYUP, VK_SHIFT);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_TRUE(key(GetFocus(), VK_TAB));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1002));

  // A message for a window outside the dialog is not the dialog's.
  HWND other = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(ui_test::kEmptyDialog), nullptr, nullptr, 0);
  MSG outside{other, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageW(dialog, &outside));
  DestroyWindow(other);

  // Closing the dialog asks its Cancel button.
  log.commands.clear();
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  platform::RunUntilIdle();
  EXPECT_EQ(log.commands, std::vector<WORD>{IDCANCEL});
  DestroyWindow(dialog);
}

TEST_F(DialogManager, ModalDialogOnAWorkerIsDrivenFromTheTestThread) {
  std::promise<HWND> ready;
  auto previous = platform::SetDialogReadyHook([&](HWND dialog, bool modal) {
    if (modal) ready.set_value(dialog);
  });
  DialogLog log;
  std::future<INT_PTR> result = std::async(std::launch::async, [&] {
    return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(ui_test::kExtendedDialog), nullptr, TestDialogProc,
                           reinterpret_cast<LPARAM>(&log));
  });
  HWND dialog = ready.get_future().get();
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(platform::GetDialogState(dialog)->modal, true);
  EXPECT_NE(GetWindowThreadProcessId(dialog, nullptr), GetCurrentThreadId());

  // A send to the worker's windows runs inside its modal loop.
  EXPECT_TRUE(SetDlgItemTextW(dialog, 1001, u"typed"));
  char16_t text[16];
  EXPECT_EQ(GetDlgItemTextW(dialog, 1001, text, 16), 5u);
  // The worker waits for messages again, with nothing left for it.
  EXPECT_TRUE(platform::WaitForThreadIdle(GetWindowThreadProcessId(dialog, nullptr), 10000));
  EXPECT_FALSE(platform::WaitForThreadIdle(GetCurrentThreadId(), 0));
  // A key posted to the edit control goes through the loop's dialog handling.
  ASSERT_TRUE(PostMessageW(GetDlgItem(dialog, 1001), WM_KEYDOWN, VK_RETURN, 0));
  EXPECT_EQ(result.get(), IDOK);
  EXPECT_EQ(log.edit_text_on_ok, u"typed");
  EXPECT_FALSE(IsWindow(dialog));
  platform::SetDialogReadyHook(previous);
}

TEST_F(DialogManager, ModalRunsEndEarlyOrFail) {
  // Ended while it initialised: the loop never runs.
  DialogLog ended;
  ended.end_in_init = true;
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(ui_test::kEmptyDialog), nullptr, TestDialogProc,
                            reinterpret_cast<LPARAM>(&ended)),
            42);

  // WM_QUIT ends the loop and stays queued for the outer loop.
  DialogLog quit;
  quit.quit_in_init = true;
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(ui_test::kEmptyDialog), nullptr, TestDialogProc,
                            reinterpret_cast<LPARAM>(&quit)),
            0);
  MSG msg;
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 3u);

  // A missing template.
  const std::size_t windows = platform::WindowCount();
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, TestDialogProc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // A child template without a parent.
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(ui_test::kStandardDialog), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(platform::WindowCount(), windows);
}

TEST_F(DialogManager, TheOwnerIsDisabledWhileAModalDialogRuns) {
  HWND owner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(ui_test::kEmptyDialog), nullptr, nullptr, 0);
  ASSERT_NE(owner, nullptr);
  static bool owner_enabled_inside;
  owner_enabled_inside = true;
  auto proc = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      // Posted: seen by the loop once the dialog runs.
      PostMessageW(dialog, WM_USER, 0, 0);
      return TRUE;
    }
    if (message == WM_USER) {
      owner_enabled_inside = IsWindowEnabled(GetParent(dialog)) != FALSE;
      EndDialog(dialog, 7);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(ui_test::kEmptyDialog), owner, proc, 0), 7);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST_F(DialogManager, AControlThatFailsToBeMadeFailsTheDialog) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    return message == WM_CREATE ? -1 : DefWindowProcW(hwnd, message, wparam, lparam);
  };
  wc.lpszClassName = u"SysListView32";
  // The list view of the common controls, when an earlier test registered
  // it, stands aside for the test and comes back after it.
  WNDCLASSEXW listView{};
  listView.cbSize = sizeof(listView);
  const BOOL registered = GetClassInfoExW(nullptr, u"SysListView32", &listView);
  if (registered) {
    ASSERT_TRUE(UnregisterClassW(u"SysListView32", nullptr));
  }
  ASSERT_NE(RegisterClassExW(&wc), 0);
  const std::size_t windows = platform::WindowCount();
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(ui_test::kExtendedDialog), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(platform::WindowCount(), windows);
  EXPECT_TRUE(UnregisterClassW(u"SYSLISTVIEW32", nullptr));
  if (registered) {
    listView.lpszClassName = u"SysListView32";
    EXPECT_NE(RegisterClassExW(&listView), 0);
  }
}

TEST_F(DialogManager, ItemHelpers) {
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(ui_test::kExtendedDialog), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char16_t* text;
    BOOL is_signed;
    BOOL translated;
    UINT value;
  };
  const Case cases[] = {
      {u"42", FALSE, TRUE, 42},         {u" -7 ", TRUE, TRUE, static_cast<UINT>(-7)},
      {u"-7", FALSE, FALSE, 0},         {u"4294967295", FALSE, TRUE, 4294967295u},
      {u"4294967296", FALSE, FALSE, 0}, {u"2147483648", TRUE, FALSE, 0},
      {u"12a", FALSE, FALSE, 0},        {u"", FALSE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SetDlgItemTextW(dialog, 1001, c.text);
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, 1001, &translated, c.is_signed), c.value) << std::string(c.text, c.text + 3);
    EXPECT_EQ(translated, c.translated);
  }
  EXPECT_TRUE(SetDlgItemInt(dialog, 1001, static_cast<UINT>(-15), TRUE));
  char16_t text[16];
  GetDlgItemTextW(dialog, 1001, text, 16);
  EXPECT_EQ(std::u16string(text), u"-15");
  EXPECT_FALSE(SetDlgItemTextW(dialog, 4242, u"x"));
  EXPECT_EQ(GetDlgItemTextW(dialog, 4242, text, 16), 0u);
  EXPECT_EQ(text[0], u'\0');
  DestroyWindow(dialog);
}

}  // namespace
