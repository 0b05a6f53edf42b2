// Tabs, up-downs, progress bars, animations, date-time pickers and trackbars: a
// person's choices notifying (and refusable), steps moving the buddy within the
// range, positions kept in range, animations recording what they were asked to
// play, and messages setting silently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "platform/ui/controls/animation.h"
#include "platform/ui/controls/datetime.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/progress.h"
#include "platform/ui/controls/tab.h"
#include "platform/ui/controls/trackbar.h"
#include "platform/ui/controls/updown.h"
#include "platform/ui/resources.h"

// Each test builds a recording Parent, creates controls in it and drives them two ways: with
// messages from code and with simulated clicks, keys and typing. It then compares the control's
// own answer to a query message with the notifications the parent collected. Taking the codes or
// events also empties the record, so each check covers only what happened since the previous take
// or clear. The parent's answer hook stands in for an application that refuses a change.
HMODULE ControlsTestResources();

namespace {

// ACM_OPENW takes this in lParam, where so small a number means a resource ID and not a pointer to
// a name.
constexpr LPARAM kClip = 18001;

using controls_test::Event;
using controls_test::Parent;

// The text needs const_cast because TCITEMW is also used to read texts back and so has a writable
// pointer; inserting only reads it.
void AddTab(HWND tab, int at, const char16_t* text) {
  TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(text), 0, 0, 0};
  SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
}

TEST(TabControlTest, APersonsChoiceNotifiesAndMayBeRefused) {
  Parent parent;
  HWND tab = parent.Create(kTabControlClassName, 0, u"", 100, 400, 200);
  AddTab(tab, 0, u"General");
  AddTab(tab, 1, u"Advanced");
  AddTab(tab, 2, u"Log");
  // Inserting the first tab selects it, and the later insertions leave that selection alone.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  // Asking for the tab's rectangle keeps the click independent of how wide the texts come out.
  RECT second{};
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  controls_test::Click(tab, second.left + 2, 5);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  controls_test::Click(tab, second.left + 2, 5);   // the selected tab again
  controls_test::Click(tab, second.left + 2, 50);  // below the tabs
  EXPECT_TRUE(parent.TakeCodes().empty());
  parent.answer = [](const Event& event, LPARAM) -> LRESULT { return event.code == TCN_SELCHANGING ? TRUE : 0; };
  // From tab 1 the key would lead to tab 2; the TRUE answer to TCN_SELCHANGING keeps the selection
  // at 1.
  controls_test::Key(tab, VK_RIGHT);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  // The hook has to go before the next step, or it would refuse that change as well.
  parent.answer = nullptr;
  SendMessageW(tab, TCM_SETCURFOCUS, 2, 0);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  // Drops what the refused key and TCM_SETCURFOCUS recorded, so that the next check sees
  // TCM_SETCURSEL alone.
  parent.events.clear();
  // The return value is the previous selection, 2, not the new one.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 0, 0), 2);  // silent
  EXPECT_TRUE(parent.TakeCodes().empty());
  // Tab 0 is the selected one here; deleting it selects no neighbour, so the answer becomes -1.
  SendMessageW(tab, TCM_DELETEITEM, 0, 0);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
  RECT page{0, 0, 400, 200};
  // FALSE turns the control's whole rectangle into the page area below the tabs, which moves the
  // top from 0 down to kTabHeight + 2.
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  EXPECT_EQ(page.top, kTabHeight + 2);
}

TEST(UpDownTest, StepsNotifyMoveTheBuddyAndStayInTheRange) {
  struct Case {
    const char* name;
    DWORD style;
    int low, high, start;
    std::vector<UINT> keys;
    int position;
  };
  const std::vector<Case> cases = {
      {"up counts towards the upper limit", 0, 0, 10, 5, {VK_UP, VK_UP}, 7},
      {"stops at the limit", 0, 0, 10, 9, {VK_UP, VK_UP}, 10},
      {"wraps", UDS_WRAP, 0, 10, 10, {VK_UP}, 0},
      {"a reversed range counts down", 0, 10, 0, 5, {VK_UP}, 4},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Parent parent;
    HWND buddy = parent.Create(kEditClassName, 0, u"", 1);
    // UDS_AUTOBUDDY takes the window created just before as the buddy, so the edit must come
    // first. UDS_SETBUDDYINT makes the control write its position into that edit.
    HWND spin = parent.Create(kUpDownClassName, UDS_AUTOBUDDY | UDS_SETBUDDYINT | test.style, u"", 2, 16, 20);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), buddy);
    // The low limit may exceed the high one. Up steps towards the high limit, so with low 10 and
    // high 0 it goes from 5 to 4.
    SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(test.low), test.high);
    SendMessageW(spin, UDM_SETPOS32, 0, test.start);
    // Setting the position also changes the edit's text, which can notify the parent; only what
    // the keys cause should be counted.
    parent.events.clear();
    for (UINT key : test.keys) controls_test::Key(spin, key);
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), test.position);
    // std::to_string gives narrow characters, so the digits are widened one by one to compare with
    // the UTF-16 text.
    EXPECT_EQ(
        controls_test::TextOf(buddy), std::u16string(u"") + [&] {
          std::u16string text;
          for (char ch : std::to_string(test.position)) text.push_back(static_cast<char16_t>(ch));
          return text;
        }());
    int deltas = 0;
    int scrolls = 0;
    for (const Event& event : parent.TakeEvents()) {
      deltas += event.code == UDN_DELTAPOS ? 1 : 0;
      // The message is tested too, because a small code such as SB_THUMBPOSITION can also occur as
      // a WM_COMMAND code.
      scrolls += event.message == WM_VSCROLL && event.code == SB_THUMBPOSITION ? 1 : 0;
    }
    // A step that cannot move still notifies: from 9, two Up keys end at 10, yet two UDN_DELTAPOS
    // and two scrolls are expected.
    EXPECT_EQ(deltas, static_cast<int>(test.keys.size()));
    EXPECT_EQ(scrolls, static_cast<int>(test.keys.size()));
  }
}

TEST(UpDownTest, ReadsTheBuddysTextAndReportsWhatIsNoPosition) {
  Parent parent;
  HWND buddy = parent.Create(kEditClassName, 0, u"", 1);
  HWND spin = parent.Create(kUpDownClassName, UDS_AUTOBUDDY | UDS_SETBUDDYINT, u"", 2);
  SendMessageW(spin, UDM_SETRANGE32, 0, 10000);
  // 12000 is cut to the upper limit, and the buddy shows it without a thousands separator.
  SendMessageW(spin, UDM_SETPOS32, 0, 12000);
  EXPECT_EQ(controls_test::TextOf(buddy), u"10000");
  BOOL error = FALSE;
  SetWindowTextW(buddy, u"20000");
  // The position is read from the buddy's text. 20000 is a number but outside the range, so the
  // error flag is set.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 10000);
  EXPECT_TRUE(error);
  SetWindowTextW(buddy, u"42");
  // A good text clears the flag as well as setting the position, so the variable needs no reset
  // between calls.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 42);
  EXPECT_FALSE(error);
  SetWindowTextW(buddy, u"4x");
  // "4x" is no number, so the last good position, 42, comes back with the error flag set.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 42);
  EXPECT_TRUE(error);
  // The parent may refuse a step.
  parent.answer = [](const Event& event, LPARAM) -> LRESULT { return event.code == UDN_DELTAPOS ? 1 : 0; };
  SetWindowTextW(buddy, u"42");
  // Without the refusal this key would give 43.
  controls_test::Key(spin, VK_UP);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 42);
}

TEST(ProgressTest, PositionsStayInTheRange) {
  Parent parent;
  HWND bar = parent.Create(kProgressClassName, 0);
  // PBM_SETPOS returns the position before the call. The range starts as 0 to 100, so 150 becomes
  // 100.
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 150, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
  // Narrowing the range pulls the current position in with it, from 100 to 50.
  SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 50));
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 50);
  // FALSE asks for the upper limit; TRUE would ask for the lower.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 50);
  SendMessageW(bar, PBM_SETPOS, 45, 0);
  SendMessageW(bar, PBM_SETSTEP, 10, 0);
  // 45 + 10 = 55 passes the limit. The range 0 to 50 has 51 positions, so the bar goes on at 55 -
  // 51 = 4.
  EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 45);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 4);  // past 50 it starts again
  // Unlike a step, a delta does not wrap: 4 - 10 = -6 is held at 0. The cast carries the negative
  // number through the unsigned wParam.
  EXPECT_EQ(SendMessageW(bar, PBM_DELTAPOS, static_cast<WPARAM>(-10), 0), 4);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
  EXPECT_TRUE(parent.TakeCodes().empty());
}

TEST(AnimationTest, RecordsWhatItWasAskedToPlay) {
  // Resources are looked up in the test module while this object lives, so it must outlast the
  // ACM_OPENW calls.
  platform::ScopedResourceModule module(ControlsTestResources());
  Parent parent;
  HWND clip = parent.Create(kAnimateClassName, ACS_CENTER);
  EXPECT_TRUE(SendMessageW(clip, ACM_OPENW, 0, kClip));
  EXPECT_TRUE(platform::GetAnimationState(clip).open);
  EXPECT_FALSE(SendMessageW(clip, ACM_ISPLAYING, 0, 0));
  // Played from frame 0 to the last, without end.
  EXPECT_TRUE(SendMessageW(clip, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
  platform::AnimationState state = platform::GetAnimationState(clip);
  EXPECT_TRUE(state.playing);
  EXPECT_EQ(state.clip, static_cast<UINT_PTR>(kClip));
  // The low word of lParam is the first frame and the high word the last; 0xFFFF is kept as -1, as
  // is the endless repeat count.
  EXPECT_EQ(state.from, 0);
  EXPECT_EQ(state.to, -1);
  EXPECT_EQ(state.repeat, -1);
  // A count of 0 shows the last frame as a still picture.
  SendMessageW(clip, ACM_PLAY, 0, MAKELPARAM(0xFFFF, 0xFFFF));
  state = platform::GetAnimationState(clip);
  EXPECT_FALSE(state.playing);
  EXPECT_EQ(state.still_frame, -1);
  // The start comes from the first ACM_PLAY and the stop from the second, since showing a still
  // frame ends the playing.
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{ACN_START, ACN_STOP}));
  // Closing stops a playing clip; an automatic one plays as it opens.
  HWND automatic = parent.Create(kAnimateClassName, ACS_AUTOPLAY, u"", 101);
  SendMessageW(automatic, ACM_OPENW, 0, kClip);
  EXPECT_TRUE(SendMessageW(automatic, ACM_ISPLAYING, 0, 0));
  // A zero lParam names no clip and so closes the current one, which sends the ACN_STOP expected
  // below.
  SendMessageW(automatic, ACM_OPENW, 0, 0);
  EXPECT_FALSE(platform::GetAnimationState(automatic).open);
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{ACN_START, ACN_STOP}));
}

TEST(AnimationTest, AClipThatIsNotThereLeavesItClosed) {
  Parent parent;
  HWND clip = parent.Create(kAnimateClassName, ACS_CENTER);
  // No clip of that number in the module: the control stays closed.
  EXPECT_FALSE(SendMessageW(clip, ACM_OPENW, 0, 18001));
  // With nothing open there is nothing to play, so the request fails and sends no ACN_START.
  EXPECT_FALSE(SendMessageW(clip, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
  EXPECT_FALSE(platform::GetAnimationState(clip).open);
  EXPECT_TRUE(SendMessageW(clip, ACM_OPENW, 0, 0));  // closing
  EXPECT_TRUE(parent.TakeCodes().empty());
}

TEST(DateTimeTest, MessagesSetSilentlyAndAPersonsEditsNotify) {
  Parent parent;
  HWND date = parent.Create(kDateTimePickClassName, DTS_SHORTDATEFORMAT, u"", 1);
  HWND time = parent.Create(kDateTimePickClassName, DTS_UPDOWN | DTS_TIMEFORMAT, u"", 2);
  SYSTEMTIME value = MakeSystemTime(2026, 3, 1, 14, 30, 0);
  EXPECT_TRUE(SendMessageW(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value)));
  EXPECT_TRUE(SendMessageW(time, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value)));
  // February 2026 has 28 days, so this date is refused and the earlier value stays.
  SYSTEMTIME bad = MakeSystemTime(2026, 2, 30);
  EXPECT_FALSE(SendMessageW(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_FALSE(SendMessageW(date, DTM_SETSYSTEMTIME, GDT_NONE, 0));  // not without DTS_SHOWNONE
  EXPECT_TRUE(parent.TakeCodes().empty());
  // The date: month up, then the day typed as "5"; the time stays.
  controls_test::Key(date, VK_RIGHT);
  // The first Right has selected the month, so Up turns March into April; the next Right selects
  // the day.
  controls_test::Key(date, VK_UP);
  controls_test::Key(date, VK_RIGHT);
  controls_test::Type(date, u"5");
  SYSTEMTIME got{};
  EXPECT_EQ(SendMessageW(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), static_cast<LRESULT>(GDT_VALID));
  EXPECT_EQ(got.wMonth, 4);
  EXPECT_EQ(got.wDay, 5);
  EXPECT_EQ(got.wHour, 14);
  EXPECT_EQ(got.wMinute, 30);
  EXPECT_EQ(got.wDayOfWeek, 0);  // 5 April 2026 is a Sunday
  // The time: the hour down from 0 wraps to 23; the date stays.
  controls_test::Type(time, u"0");
  controls_test::Key(time, VK_DOWN);
  SendMessageW(time, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.wHour, 23);
  EXPECT_EQ(got.wDay, 1);
  // One for each changed value: month up, day typed, hour typed, hour down. Moving between fields
  // sends nothing.
  EXPECT_EQ(parent.TakeCodes().size(), 4u);
  // A range refuses what lies outside it.
  SYSTEMTIME range[2] = {MakeSystemTime(2026, 1, 1), MakeSystemTime(2026, 4, 30)};
  SendMessageW(date, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
  // Left goes back from the day to the month.
  controls_test::Key(date, VK_LEFT);
  controls_test::Key(date, VK_UP);  // May: outside
  SendMessageW(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.wMonth, 4);
  // Neither setting the range nor the refused step notifies.
  EXPECT_TRUE(parent.TakeCodes().empty());
}

TEST(TrackbarTest, KeysAndClicksMoveTheThumbAndTellTheParent) {
  Parent parent;
  // With a width of 101 and positions 0 to 100 there is one pixel for each position, so the click
  // at x = 25 below lands on 25.
  HWND bar = parent.Create(kTrackbarClassName, 0, u"", 100, 101, 20);
  SendMessageW(bar, TBM_SETPOS, TRUE, 50);
  EXPECT_TRUE(parent.TakeCodes().empty());
  controls_test::Key(bar, VK_RIGHT);
  controls_test::Key(bar, VK_NEXT);
  // A line step adds 1 and a page step 20: 50 + 1 + 20 = 71.
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 71);
  controls_test::Key(bar, VK_END);
  controls_test::Key(bar, VK_NEXT);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 100);
  // Each key gives its own code and then TB_ENDTRACK. The last page step cannot move past 100 but
  // still sends both.
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{TB_LINEDOWN, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK, TB_BOTTOM,
                                                   TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK}));
  controls_test::Click(bar, 25, 5);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 25);
  const auto events = parent.TakeEvents();
  // ASSERT ends the test here on a wrong count, before events[0] is read.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, TB_THUMBPOSITION);
  EXPECT_EQ(events[0].item, 25);
}

}  // namespace
