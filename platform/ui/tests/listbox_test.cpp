// The list box of headless windows: lines kept in order and answered by index,
// missing controls and parents, and lines added from another thread reaching
// the owner's list.
#include "platform/ui/listbox.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "platform/win32/errors.h"

namespace {

LRESULT CALLBACK_Plain(HWND, UINT, WPARAM, LPARAM) { return 0; }

std::u16string LineAt(HWND list, WPARAM index) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return u"<none>";
  std::u16string text(static_cast<std::size_t>(length) + 1, u'x');
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data())), length);
  EXPECT_EQ(text.back(), u'\0');
  text.pop_back();
  return text;
}

TEST(ListBoxTest, KeepsLinesInOrderAndAnswersThemByIndex) {
  HWND dialog = platform::CreateHeadlessWindow(CALLBACK_Plain);
  HWND list = platform::CreateListBox(dialog, 18505);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetDlgItem(dialog, 18505), list);
  EXPECT_EQ(GetDlgCtrlID(list), 18505);
  EXPECT_EQ(GetParent(list), dialog);
  EXPECT_EQ(GetParent(dialog), nullptr);
  char16_t name[8];
  EXPECT_EQ(GetClassNameW(list, name, 8), 7);
  EXPECT_EQ(std::u16string(name), u"ListBox");
  EXPECT_EQ(GetClassNameW(list, name, 4), 3);  // cut, still terminated
  EXPECT_EQ(std::u16string(name), u"Lis");

  EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first")), 0);
  EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"")), 1);
  EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"third")), 2);
  EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(LineAt(list, 0), u"first");
  EXPECT_EQ(LineAt(list, 1), u"");
  EXPECT_EQ(LineAt(list, 2), u"third");
  EXPECT_EQ(LineAt(list, 3), u"<none>");
  EXPECT_EQ(SendMessageW(list, LB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);

  // The children go with their parent.
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(IsWindow(list));
}

TEST(ListBoxTest, MissingControlsAndParents) {
  HWND dialog = platform::CreateHeadlessWindow(CALLBACK_Plain);
  EXPECT_EQ(GetDlgItem(dialog, 18505), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  EXPECT_EQ(GetDlgItem(nullptr, 18505), nullptr);
  EXPECT_EQ(platform::CreateListBox(nullptr, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // Two controls with one ID: the first one made answers.
  HWND first = platform::CreateListBox(dialog, 7);
  platform::CreateListBox(dialog, 7);
  EXPECT_EQ(GetDlgItem(dialog, 7), first);
  DestroyWindow(dialog);
}

TEST(ListBoxTest, LinesAddedFromAnotherThreadReachTheOwnersList) {
  std::promise<HWND> made;
  std::promise<void> done;
  std::thread owner([&] {
    HWND dialog = platform::CreateHeadlessWindow(CALLBACK_Plain);
    platform::CreateListBox(dialog, 18505);
    made.set_value(dialog);
    auto finished = done.get_future();
    MSG msg;
    // Pump until the other thread is done; sent messages run while waiting.
    while (finished.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    }
    // The thread ends with its windows still there: they go with it.
  });
  HWND dialog = made.get_future().get();
  HWND list = GetDlgItem(dialog, 18505);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"from a worker")), 0);
  EXPECT_EQ(LineAt(list, 0), u"from a worker");
  done.set_value();
  owner.join();
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(IsWindow(dialog));
}

}  // namespace
