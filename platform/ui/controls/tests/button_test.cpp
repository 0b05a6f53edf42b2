// Buttons: each click one notification and one change of the check, the parent
// seeing the new check when the click arrives, silent BM_SETCHECK, and
// automatic radio buttons clearing their own group only.
#include "platform/ui/controls/button.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control_fixture.h"

namespace {

using controls_test::Parent;

// A table drives the main test: each row pairs a button style with an input function and the check
// and click count expected after it. Every row gets a fresh Parent and button, so no state passes
// from one row to the next. The other tests cover what a table cannot show, such as the order of
// storing and notifying, and groups made of several buttons. Creation order matters in those
// groups, because a group runs from one WS_GROUP control to the next.
struct ButtonCase {
  const char* name;
  DWORD style;
  std::function<void(HWND)> input;
  WPARAM check;  // BM_GETCHECK afterwards
  int clicks;    // BN_CLICKED sent
};

// Drops the result so that the function fits ButtonCase::input and can stand in the table by name.
// BM_CLICK does a whole press and release before it returns.
void SendClick(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

TEST(ButtonTest, EachClickSendsOneNotificationAndChangesTheCheckOnce) {
  const std::vector<ButtonCase> cases = {
      {"auto check box, BM_CLICK", BS_AUTOCHECKBOX, SendClick, BST_CHECKED, 1},
      {"auto check box, press and release", BS_AUTOCHECKBOX, [](HWND b) { controls_test::Click(b, 5, 5); }, BST_CHECKED,
       1},
      {"auto check box, two clicks", BS_AUTOCHECKBOX,
       [](HWND b) {
         SendClick(b);
         SendClick(b);
       },
       BST_UNCHECKED, 2},
      {"auto check box, space", BS_AUTOCHECKBOX, [](HWND b) { controls_test::Key(b, VK_SPACE); }, BST_CHECKED, 1},
      {"auto check box, released outside", BS_AUTOCHECKBOX,
       [](HWND b) {
         SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
         // The button is 80 wide, so x = 500 lies outside: releasing there cancels the press, with
         // no click and no change.
         SendMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
       },
       BST_UNCHECKED, 0},
      {"auto check box, release without a press", BS_AUTOCHECKBOX,
       [](HWND b) { SendMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)); }, BST_UNCHECKED, 0},
      {"auto check box, disabled", BS_AUTOCHECKBOX | WS_DISABLED, SendClick, BST_UNCHECKED, 0},
      {"plain check box leaves the check to its parent", BS_CHECKBOX, SendClick, BST_UNCHECKED, 1},
      {"three states, one click", BS_AUTO3STATE, SendClick, BST_CHECKED, 1},
      {"three states, two clicks", BS_AUTO3STATE,
       [](HWND b) {
         SendClick(b);
         // The states follow one another as unchecked, checked, indeterminate, so two clicks end
         // at the third state.
         SendClick(b);
       },
       BST_INDETERMINATE, 2},
      {"three states, three clicks", BS_AUTO3STATE,
       [](HWND b) {
         // The third click closes the circle and is back at unchecked.
         for (int i = 0; i < 3; ++i) SendClick(b);
       },
       BST_UNCHECKED, 3},
      {"push button", BS_PUSHBUTTON, SendClick, BST_UNCHECKED, 1},
      {"group box takes no input", BS_GROUPBOX, SendClick, BST_UNCHECKED, 0},
  };
  for (const ButtonCase& test : cases) {
    SCOPED_TRACE(test.name);
    Parent parent;
    HWND button = parent.Create(kButtonClassName, test.style, u"Choice", 100, 80, 20);
    // A failed creation ends the whole test and not just this row, since nothing could be sent to
    // a null window.
    ASSERT_NE(button, nullptr);
    test.input(button);
    EXPECT_EQ(static_cast<WPARAM>(SendMessageW(button, BM_GETCHECK, 0, 0)), test.check);
    int clicks = 0;
    for (const auto& event : parent.TakeEvents()) {
      // BN_CLICKED is 0, which is also the code an Event starts with, so the code alone would
      // match other messages; the message and the ID make it certain.
      if (event.message == WM_COMMAND && event.code == BN_CLICKED && event.id == 100) ++clicks;
    }
    EXPECT_EQ(clicks, test.clicks);
  }
}

TEST(ButtonTest, TheParentSeesTheNewCheckWhenTheClickArrives) {
  Parent parent;
  HWND box = parent.Create(kButtonClassName, BS_AUTOCHECKBOX, u"Box");
  std::vector<WPARAM> seen;
  // The hook runs inside the BM_CLICK call and queries the button in the middle of its own
  // notification. This works only if the button stores the new check before it tells the parent.
  parent.answer = [&](const controls_test::Event& event, LPARAM) -> LRESULT {
    if (event.code == BN_CLICKED) seen.push_back(static_cast<WPARAM>(SendMessageW(box, BM_GETCHECK, 0, 0)));
    return 0;
  };
  SendMessageW(box, BM_CLICK, 0, 0);
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(seen, (std::vector<WPARAM>{BST_CHECKED, BST_UNCHECKED}));
}

TEST(ButtonTest, SetCheckIsSilentAndKeepsTheKindsValues) {
  Parent parent;
  HWND two = parent.Create(kButtonClassName, BS_AUTOCHECKBOX, u"", 1);
  HWND three = parent.Create(kButtonClassName, BS_3STATE, u"", 2);
  HWND push = parent.Create(kButtonClassName, BS_PUSHBUTTON, u"", 3);
  // A two-state box has no third value and keeps BST_CHECKED instead, the three-state box stores
  // the value as given, and a push button ignores it.
  SendMessageW(two, BM_SETCHECK, BST_INDETERMINATE, 0);
  SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(static_cast<WPARAM>(SendMessageW(two, BM_GETCHECK, 0, 0)), BST_CHECKED);
  EXPECT_EQ(static_cast<WPARAM>(SendMessageW(three, BM_GETCHECK, 0, 0)), BST_INDETERMINATE);
  EXPECT_EQ(static_cast<WPARAM>(SendMessageW(push, BM_GETCHECK, 0, 0)), BST_UNCHECKED);
  EXPECT_TRUE(parent.TakeCodes().empty());
}

TEST(ButtonTest, AutomaticRadioButtonsClearTheirGroupOnly) {
  Parent parent;
  HWND first = parent.Create(kButtonClassName, BS_AUTORADIOBUTTON | WS_GROUP, u"A", 1);
  HWND second = parent.Create(kButtonClassName, BS_AUTORADIOBUTTON, u"B", 2);
  HWND box = parent.Create(kButtonClassName, BS_AUTOCHECKBOX, u"not a radio", 3);
  HWND third = parent.Create(kButtonClassName, BS_AUTORADIOBUTTON, u"C", 4);
  // WS_GROUP starts a second group here. The first holds A, B, the check box and C.
  HWND other = parent.Create(kButtonClassName, BS_AUTORADIOBUTTON | WS_GROUP, u"D", 5);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  // D is checked before anything in the first group, so the later clicks there would show if they
  // cleared it.
  SendMessageW(other, BM_CLICK, 0, 0);
  SendMessageW(second, BM_CLICK, 0, 0);
  auto checks = [&] {
    std::vector<WPARAM> states;
    for (HWND button : {first, second, box, third, other}) {
      states.push_back(static_cast<WPARAM>(SendMessageW(button, BM_GETCHECK, 0, 0)));
    }
    return states;
  };
  // The order is A, B, check box, C, D: clicking B has checked it and left the check box and D
  // alone.
  EXPECT_EQ(checks(), (std::vector<WPARAM>{0, 1, 1, 0, 1}));
  // C clears B although a check box stands between them: other kinds of button do not end a group,
  // nor are they cleared.
  SendMessageW(third, BM_CLICK, 0, 0);
  EXPECT_EQ(checks(), (std::vector<WPARAM>{0, 0, 1, 1, 1}));
  // Clicking the checked radio button again keeps it checked.
  SendMessageW(third, BM_CLICK, 0, 0);
  EXPECT_EQ(checks(), (std::vector<WPARAM>{0, 0, 1, 1, 1}));
}

TEST(ButtonTest, RadioButtonsOfAClassNamedInCapitalsFormOneGroup) {
  // Templates name the class as they like; the name is matched ignoring case.
  Parent parent;
  HWND first = parent.Create(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, u"A", 1);
  HWND second = parent.Create(u"BUTTON", BS_AUTORADIOBUTTON, u"B", 2);
  // B goes first so that clicking A has something to clear; if the class name were compared
  // exactly, both could stay checked.
  SendMessageW(second, BM_CLICK, 0, 0);
  SendMessageW(first, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(first, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_EQ(SendMessageW(second, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
}

}  // namespace
