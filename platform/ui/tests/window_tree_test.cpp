// The window tree: classes registered once by name, children in creation order
// going with their parent, visibility, enabling and focus, texts and
// rectangles, window values by index, and icons kept by size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "platform/win32/errors.h"

namespace {

// Messages a window of the test class saw, in order (the class keeps one
// log for all its windows).
std::vector<std::pair<HWND, UINT>>& Log() {
  // The log lives as long as the test program, so entries would carry over from one test to the
  // next; SetUp empties it.
  static std::vector<std::pair<HWND, UINT>> log;
  return log;
}

LRESULT LoggingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The entry is made before the default handling, so a message counts as seen whatever
  // DefWindowProcW then does with it.
  Log().emplace_back(hwnd, message);
  if (message == WM_WINDOWPOSCHANGING) {
    // The window never grows wider than 300 pixels.
    auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
    // The structure is edited in place and the caller goes on with the edited width: 400 becomes
    // 300, while 50 stays 50.
    pos->cx = std::min(pos->cx, 300);
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class WindowTree : public ::testing::Test {
 protected:
  // Runs before each test. The class table outlives a test, so when several tests share a process
  // the later registrations answer 0; that is ignored, as the class from the first one still
  // serves.
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = u"TreeTestWindow";
    RegisterClassExW(&wc);
    Log().clear();
  }
  // Takes the rectangle as edges and passes on width and height, so {10, 20, 60, 40} becomes 50 by
  // 20 at (10, 20). The class name is spelled in lower case, so each window made here also checks
  // that the lookup ignores case.
  static HWND Make(HWND parent, int id, DWORD style, RECT rect, const char16_t* text = u"") {
    return CreateWindowExW(0, u"treetestwindow", text, style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<unsigned>(id))), nullptr, nullptr);
  }
  // Tells whether the message came at least once since the log was last cleared; order and number
  // are not looked at. It works for destroyed windows too, since only the handle value is
  // compared.
  static bool Saw(HWND hwnd, UINT message) {
    for (const auto& entry : Log()) {
      if (entry.first == hwnd && entry.second == message) return true;
    }
    return false;
  }
};

TEST_F(WindowTree, ClassesAreRegisteredOnceByName) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = u"TREETESTWINDOW";
  // SetUp has already registered this name in another case, so the second registration must be
  // refused.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASSEXW found{};
  EXPECT_TRUE(GetClassInfoExW(nullptr, u"TreeTestWindow", &found));
  EXPECT_EQ(found.lpfnWndProc, &LoggingProc);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // A child needs a parent.
  EXPECT_EQ(Make(nullptr, 1, WS_CHILD, {0, 0, 1, 1}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTree, ChildrenKeepCreationOrderAndGoWithTheirParent) {
  HWND top = Make(nullptr, 0, WS_POPUP, {100, 50, 500, 350}, u"Top");
  HWND a = Make(top, 10, WS_CHILD | WS_VISIBLE, {10, 10, 60, 30});
  HWND b = Make(top, 11, WS_CHILD, {10, 40, 60, 60});
  HWND grandchild = Make(a, 12, WS_CHILD | WS_VISIBLE, {1, 1, 5, 5});
  ASSERT_NE(grandchild, nullptr);

  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetParent(grandchild), a);
  EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, grandchild));
  EXPECT_FALSE(IsChild(b, grandchild));
  EXPECT_EQ(GetDlgCtrlID(b), 11);
  // Window 12 exists, but as a child of a, so a search from top must miss it.
  EXPECT_EQ(GetDlgItem(top, 12), nullptr);  // only direct children

  std::vector<HWND> seen;
  EnumChildWindows(
      top,
      [](HWND hwnd, LPARAM lparam) {
        reinterpret_cast<std::vector<HWND>*>(lparam)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  // The walk goes depth first: a, then everything below a, and only then its sibling b.
  EXPECT_EQ(seen, (std::vector<HWND>{a, grandchild, b}));
  EXPECT_EQ(FindWindowW(u"TREETESTWINDOW", u"Top"), top);
  // The search starts after a, so a itself is passed over although its class matches too.
  EXPECT_EQ(FindWindowExW(top, a, u"TreeTestWindow", nullptr), b);

  // Moving a child under another parent.
  EXPECT_EQ(SetParent(b, a), top);
  // A moved child joins the end of its new parent's list, so b now follows grandchild.
  EXPECT_EQ(GetWindow(grandchild, GW_HWNDNEXT), b);
  // The walk up from grandchild meets a at once, which would close a loop in the tree.
  EXPECT_EQ(SetParent(a, grandchild), nullptr);  // not under its own child
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Only the difference is compared, so windows that exist for other reasons do not disturb the
  // test.
  const std::size_t windows = platform::WindowCount();
  EXPECT_TRUE(DestroyWindow(top));
  // All four go with top, b included, which by now hangs below a.
  EXPECT_EQ(platform::WindowCount(), windows - 4);
  for (HWND gone : {top, a, b, grandchild}) {
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(Saw(gone, WM_DESTROY));
  }
}

TEST_F(WindowTree, VisibilityEnablingAndFocus) {
  HWND top = Make(nullptr, 0, WS_POPUP, {0, 0, 200, 200});
  HWND child = Make(top, 1, WS_CHILD | WS_VISIBLE, {0, 0, 10, 10});
  HWND other = Make(top, 2, WS_CHILD | WS_VISIBLE, {0, 20, 10, 30});
  // Visible only when every ancestor is.
  EXPECT_FALSE(IsWindowVisible(child));
  // The answer is the state before the call: top was made without WS_VISIBLE, so it is FALSE here
  // and TRUE on the second call.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(Saw(top, WM_SHOWWINDOW));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));  // answers that it was visible

  EXPECT_EQ(SetFocus(child), nullptr);
  EXPECT_EQ(GetFocus(), child);
  EXPECT_EQ(SetFocus(other), child);
  EXPECT_TRUE(Saw(child, WM_KILLFOCUS));
  EXPECT_TRUE(Saw(other, WM_SETFOCUS));
  // Disabling the focused window takes the focus away; a disabled window
  // does not take it.
  EXPECT_FALSE(EnableWindow(other, FALSE));
  EXPECT_TRUE(Saw(other, WM_ENABLE));
  EXPECT_FALSE(IsWindowEnabled(other));
  // No window takes over the focus; the thread simply has none.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(SetFocus(other), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(EnableWindow(other, TRUE));  // answers that it was disabled
  DestroyWindow(top);
}

TEST_F(WindowTree, TextAndRectangles) {
  HWND top = Make(nullptr, 0, WS_POPUP, {100, 50, 500, 350});
  HWND child = Make(top, 1, WS_CHILD | WS_VISIBLE, {10, 20, 60, 40}, u"child");

  char16_t text[8];
  EXPECT_EQ(GetWindowTextLengthW(child), 5);
  // The count of 4 includes the terminator, which leaves room for three of the five characters.
  EXPECT_EQ(GetWindowTextW(child, text, 4), 3);  // cut, terminated
  EXPECT_EQ(std::u16string(text), u"chi");
  EXPECT_TRUE(SetWindowTextW(child, u"renamed"));
  // Seven characters and the terminator fill the buffer of 8 exactly.
  EXPECT_EQ(GetWindowTextW(child, text, 8), 7);

  RECT rect;
  ASSERT_TRUE(GetWindowRect(child, &rect));
  // A child's rectangle is relative to its parent: 100 + 10 gives 110 here, and 50 + 20 gives 70
  // for the top.
  EXPECT_EQ(rect.left, 110);
  EXPECT_EQ(rect.top, 70);
  ASSERT_TRUE(GetClientRect(child, &rect));
  // The client rectangle starts at zero, so right and bottom are the width 60 - 10 and the height
  // 40 - 20.
  EXPECT_EQ(rect.right, 50);
  EXPECT_EQ(rect.bottom, 20);
  POINT point{115, 75};
  ASSERT_TRUE(ScreenToClient(child, &point));
  EXPECT_EQ(point.x, 5);
  EXPECT_EQ(point.y, 5);
  // The point is relative to top: 15 lies within 10 to 60 and 25 within 20 to 40. The next point
  // misses the child, so the answer is top itself.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 25}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{5, 5}), top);
  // Until now top was hidden, and the child with it.
  ShowWindow(top, SW_SHOW);
  EXPECT_EQ(WindowFromPoint(POINT{115, 75}), child);
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &rect));
  EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));

  // The handler of WM_WINDOWPOSCHANGING may change the size being set.
  Log().clear();
  // SWP_NOMOVE makes the two zeros meaningless, so the child keeps its place and no WM_MOVE may
  // follow. LoggingProc cuts the width of 400 to 300; the height of 30 stays.
  ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 400, 30, SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_TRUE(GetClientRect(child, &rect));
  EXPECT_EQ(rect.right, 300);
  EXPECT_EQ(rect.bottom, 30);
  EXPECT_TRUE(Saw(child, WM_SIZE));
  EXPECT_FALSE(Saw(child, WM_MOVE));
  DestroyWindow(top);
}

TEST_F(WindowTree, WindowValuesByIndex) {
  HWND top = Make(nullptr, 0, WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
  HWND child = Make(top, 77, WS_CHILD, {0, 0, 1, 1});
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 77);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));
  // The cast back to DWORD is needed because WS_POPUP is the top bit, which makes the LONG
  // negative.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(top, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
  // Writing the style replaces all its bits, so leaving out WS_VISIBLE hides the window.
  SetWindowLongW(top, GWL_STYLE, static_cast<LONG>(WS_POPUP));
  EXPECT_FALSE(IsWindowVisible(top));
  // Subclassing: the new procedure runs and may pass messages on.
  static WNDPROC original;
  // The old procedure sits in a static variable because a lambda that captures nothing is needed
  // for the conversion to a plain function pointer.
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_USER) return LRESULT{99};
        return CallWindowProcW(original, hwnd, message, wparam, lparam);
      })));
  EXPECT_EQ(original, &LoggingProc);
  EXPECT_EQ(SendMessageW(child, WM_USER, 0, 0), 99);
  // WM_SETTEXT is not WM_USER, so it passes through the old procedure to the default handling,
  // which stores the text.
  EXPECT_TRUE(SetWindowTextW(child, u"still kept"));
  // Dialog values of a window that is no dialog, and unknown indexes.
  EXPECT_EQ(GetWindowLongPtrW(top, DWLP_USER), 0);
  // The value 0 could also be a real one, so the last error is what shows the failure.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetWindowLongPtrW(top, 12345, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DestroyWindow(top);
}

// A window keeps one small and one big icon; setting one answers the one it
// replaces, and ICON_SMALL2 falls back to the big icon.
TEST_F(WindowTree, IconsAreKeptBySize) {
  HWND top = Make(nullptr, 0, WS_POPUP, {0, 0, 10, 10});
  HICON application = LoadIconW(nullptr, IDI_APPLICATION);
  HICON warning = LoadIconW(nullptr, IDI_WARNING);
  ASSERT_NE(application, nullptr);
  ASSERT_NE(warning, nullptr);
  const auto get = [&](WPARAM kind) { return reinterpret_cast<HICON>(SendMessageW(top, WM_GETICON, kind, 0)); };
  const auto set = [&](WPARAM kind, HICON icon) {
    return reinterpret_cast<HICON>(SendMessageW(top, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon)));
  };
  EXPECT_EQ(get(ICON_SMALL), nullptr);
  // The fallback finds no big icon either, so the answer is still null.
  EXPECT_EQ(get(ICON_SMALL2), nullptr);

  EXPECT_EQ(set(ICON_BIG, warning), nullptr);
  EXPECT_EQ(get(ICON_SMALL), nullptr);
  EXPECT_EQ(get(ICON_SMALL2), warning);
  EXPECT_EQ(set(ICON_SMALL, application), nullptr);
  EXPECT_EQ(get(ICON_SMALL), application);
  EXPECT_EQ(get(ICON_BIG), warning);
  // Once a small icon is set, it comes before the big one.
  EXPECT_EQ(get(ICON_SMALL2), application);
  // Setting null removes the icon and still answers the one that was there.
  EXPECT_EQ(set(ICON_SMALL, nullptr), application);
  EXPECT_EQ(get(ICON_SMALL), nullptr);

  // Other kinds change nothing.
  EXPECT_EQ(set(ICON_SMALL2, application), nullptr);
  EXPECT_EQ(set(7, application), nullptr);
  EXPECT_EQ(get(ICON_SMALL), nullptr);
  EXPECT_EQ(get(7), nullptr);
  DestroyWindow(top);
}

TEST(WindowRects, Helpers) {
  RECT a{0, 0, 10, 10};
  RECT b{5, 5, 20, 20};
  RECT out;
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  const RECT overlap{5, 5, 10, 10};
  EXPECT_TRUE(EqualRect(&out, &overlap));
  RECT far{30, 30, 40, 40};
  // The rectangles do not touch, so the call answers FALSE and leaves an empty result.
  EXPECT_FALSE(IntersectRect(&out, &a, &far));
  EXPECT_TRUE(IsRectEmpty(&out));
  EXPECT_TRUE(UnionRect(&out, &a, &b));
  EXPECT_EQ(out.right, 20);
  EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));  // right and bottom lie outside
  // Growing by 2 and 1 on each side gives {-2, -1, 12, 11}; the shift by 1 and 1 then gives {-1,
  // 0, 13, 12}.
  InflateRect(&a, 2, 1);
  OffsetRect(&a, 1, 1);
  const RECT moved{-1, 0, 13, 12};
  EXPECT_TRUE(EqualRect(&a, &moved));
}

}  // namespace
