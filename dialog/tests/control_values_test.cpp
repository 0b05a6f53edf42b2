// Value transfer of the check box, radio button, edit, spin, progress and
// date-time controls: filled from the block, changed through automation,
// saved back, and left alone when the dialog is cancelled.
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "dialog/controls/button_ctrl.h"
#include "dialog/controls/common.h"
#include "dialog/controls/edit_ctrl.h"
#include "dialog/window/window_items.h"
#include "dialog/wizard/process_run.h"
#include "infoblock/rules/action_thread.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/animation.h"
#include "platform/ui/controls/datetime.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/progress.h"
#include "platform/ui/controls/richedit.h"
#include "platform/ui/controls/updown.h"
#include "config/files/file_blocks.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;
using ControlValuesTest = ControlTest;

// Checked writes the selection index, with -1 standing for 1, and unchecked writes 0. With index 0
// a checked box could not be told from an unchecked one, so it leaves the value: 7 stays 7 when
// checked and becomes 0 when unchecked.
TEST_F(ControlValuesTest, ACheckBoxWritesItsSelectionIndexOrZeroAndIndexZeroLeavesTheValue) {
  const struct {
    INT selectionIndex;
    DWORD before;
    bool check;
    DWORD after;
  } cases[] = {
      {5, 0, true, 5}, {5, 7, false, 0}, {-1, 0, true, 1}, {0, 7, true, 7}, {0, 7, false, 0},
  };
  for (const auto& c : cases) {
    // A new window for each case keeps the item of the previous selection index out of the next
    // one.
    CRecordingWindow window;
    window.SetShownBlock(&m_block);
    window.AddItem(1001, ShownItem(u"Number"), c.selectionIndex);
    // Set before the dialog opens, because opening fills the box from the block.
    m_block.number.SetValue(c.before);
    CTestHost host(&window);
    host.Add(RUNTIME_CLASS(CVOKDlgCtrlCheckBox), 1001, {0, 0, 50, 10}, kButtonClassName, BS_AUTOCHECKBOX);
    host.Open();
    // Any value other than zero shows as checked, even if it is not the selection index: 7 with
    // index 5 is checked.
    EXPECT_EQ(SendMessageW(host.Child(1001), BM_GETCHECK, 0, 0) == BST_CHECKED, c.before != 0);
    automation::Check(host.Child(1001), c.check);
    ASSERT_TRUE(host.Save());
    EXPECT_EQ(m_block.number.GetValue(), c.after) << c.selectionIndex << " " << c.before;
  }
}

TEST_F(ControlValuesTest, ACheckBoxOnABooleanShowsAndWritesItAndACancelLeavesIt) {
  m_window.AddItem(1001, ShownItem(u"Flag"), -1);
  m_block.flag.SetValue(TRUE);
  {
    // The inner scope destroys the host, and with it the dialog, before the flag is read and a
    // second host opens on the same window.
    CTestHost host(&m_window);
    CVOKDlgCtrl* box =
        host.Add(RUNTIME_CLASS(CVOKDlgCtrlCheckBox), 1001, {0, 0, 50, 10}, kButtonClassName, BS_AUTOCHECKBOX);
    host.Open();
    // Asked while the box still shows the TRUE from the block, before it is unchecked.
    EXPECT_TRUE(box->IsValueSet(nullptr));
    automation::Check(host.Child(1001), false);
    // Closed without saving.
  }
  EXPECT_TRUE(m_block.flag.GetValue());
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlCheckBox), 1001, {0, 0, 50, 10}, kButtonClassName, BS_AUTOCHECKBOX);
  host.Open();
  automation::Check(host.Child(1001), false);
  // The same change as in the first dialog, now followed by a save. Only the save carries it into
  // the block.
  ASSERT_TRUE(host.Save());
  EXPECT_FALSE(m_block.flag.GetValue());
}

// All three items point to the same number and differ in their index, so the number decides which
// button is on and the chosen button decides the number.
TEST_F(ControlValuesTest, ThreeRadioButtonsShowTheSharedValueAndStoreTheChosenIndex) {
  CTestHost host(&m_window);
  for (INT i = 0; i < 3; ++i) {
    m_window.AddItem(1001 + static_cast<DWORD>(i), ShownItem(u"Number"), i);
    // WS_GROUP on the first button only makes the three one group. Windows then clears the other
    // buttons when one is checked; with the style on each of them, several could be on at once.
    host.Add(RUNTIME_CLASS(CVOKDlgCtrlRadio), 1001 + static_cast<DWORD>(i), {0, 15 * i, 50, 15 * i + 10},
             kButtonClassName, BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0));
  }
  m_block.number.SetValue(1);
  host.Open();
  for (INT i = 0; i < 3; ++i) {
    EXPECT_EQ(SendMessageW(host.Child(1001 + i), BM_GETCHECK, 0, 0) == BST_CHECKED, i == 1) << i;
  }
  EXPECT_TRUE(host.FindCtrl(1002)->IsValueSet(nullptr));
  EXPECT_FALSE(host.FindCtrl(1001)->IsValueSet(nullptr));

  automation::Check(host.Child(1003), true);
  ASSERT_TRUE(host.Save());
  // The third button has index 2, which becomes the stored value.
  EXPECT_EQ(m_block.number.GetValue(), 2u);

  // Programmatically, through the host: the values are reloaded.
  EXPECT_TRUE(host.SetRadioOn(1001));
  // SetRadioOn stores the index without a call to Save: button 1001 has index 0, so the 2 saved
  // before becomes 0.
  EXPECT_EQ(m_block.number.GetValue(), 0u);
  EXPECT_EQ(SendMessageW(host.Child(1001), BM_GETCHECK, 0, 0), BST_CHECKED);
  // An id without a control is reported as a failure.
  EXPECT_FALSE(host.SetRadioOn(9999));
}

// One edit for each kind of value: text, unsigned number and signed number.
TEST_F(ControlValuesTest, AnEditShowsTextsAndNumbersAndWritesThemBack) {
  m_window.AddItemEdit(1001, ShownItem(u"Text"), 0);
  m_window.AddItemEdit(1002, ShownItem(u"Number"), 0);
  m_window.AddItemEdit(1003, ShownItem(u"Signed"), 0);
  m_block.text = CString(u"50% <% off");
  m_block.number.SetValue(42);
  m_block.signedNumber.SetValue(-7);
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1001, {0, 0, 50, 10}, kEditClassName);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1002, {0, 15, 50, 25}, kEditClassName);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1003, {0, 30, 50, 40}, kEditClassName);
  host.Open();
  // "<%" without a closing "%>" is shown as it is.
  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"50% <% off");
  EXPECT_EQ(automation::TextOf(host.Child(1002)), u"42");
  EXPECT_EQ(automation::TextOf(host.Child(1003)), u"-7");

  automation::SetText(host.Child(1001), u"new");
  // The blanks around the number are ignored. 4000000000 is above the signed 32-bit limit of
  // 2147483647 but fits a DWORD, so the value must be parsed as unsigned.
  automation::SetText(host.Child(1002), u" 4000000000 ");
  automation::SetText(host.Child(1003), u"-12");
  ASSERT_TRUE(host.Save());
  EXPECT_EQ(m_block.text.GetCString(), CString(u"new"));
  EXPECT_EQ(m_block.number.GetValue(), 4000000000u);
  EXPECT_EQ(m_block.signedNumber.GetValue(), -12);
}

TEST_F(ControlValuesTest, ANumberThatDoesNotParseKeepsTheValueAndFailsTheSave) {
  m_window.AddItemEdit(1001, ShownItem(u"Number"), 0);
  m_block.number.SetValue(3);
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1001, {0, 0, 50, 10}, kEditClassName);
  host.Open();
  // A trailing letter, a minus sign on an unsigned number, an empty text, and a number above the
  // DWORD limit of 4294967295.
  for (const char16_t* text : {u"12a", u"-1", u"", u"99999999999"}) {
    automation::SetText(host.Child(1001), text);
    // The message prints the length of the text, which tells the cases apart: 3, 2, 0 and 11.
    EXPECT_FALSE(host.Save()) << CString(text).GetLength();
    EXPECT_EQ(m_block.number.GetValue(), 3u);
  }
}

TEST_F(ControlValuesTest, AnEditOnAnotherKindOfValueIsReadOnlyAndAnOverriddenOneNeitherShowsNorSaves) {
  m_window.AddItemEdit(1001, ShownItem(u"When"), 0);
  m_window.AddItemEdit(1002, ShownItem(u"Text"), 0);
  // A text set on the item takes the place of the block's value. The edit then shows "fixed", and
  // what is typed into it is not written back.
  m_window.SetItemText(1002, u"fixed");
  m_block.when.SetDateTime(2020, 3, 1, 14, 30, 0);
  m_block.text = CString(u"kept");
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1001, {0, 0, 50, 10}, kEditClassName);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1002, {0, 15, 50, 25}, kEditClassName);
  host.Open();
  // An edit writes back texts and numbers. A time is neither, so the window gets the read-only
  // style.
  EXPECT_NE(GetWindowLongW(host.Child(1001), GWL_STYLE) & ES_READONLY, 0);
  EXPECT_EQ(automation::TextOf(host.Child(1002)), u"fixed");
  automation::SetText(host.Child(1002), u"typed");
  // The save succeeds although neither edit writes anything: skipping a control is not an error.
  ASSERT_TRUE(host.Save());
  EXPECT_EQ(m_block.text.GetCString(), CString(u"kept"));
  EXPECT_EQ(m_block.when.GetHour(), 14);
}

TEST_F(ControlValuesTest, AnEditWithMaxCharactersMovesTheFocusOnceEvenWhenAPasteIsCut) {
  // The last argument is the maximum that moves the focus once it is reached. Control 1002 has 0
  // there and gets a plain limit instead.
  m_window.AddItemEdit(1001, ShownItem(u"Text"), 5);
  m_window.AddItemEdit(1002, ShownItem(u"Text"), 0)->SetLimit(5);
  m_window.AddItemChange(1001, kVOKNoSelectionIndex, 0, 3);
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1001, {0, 0, 50, 10}, kEditClassName);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1002, {0, 15, 50, 25}, kEditClassName);
  host.Open();

  // Four of five characters do not move the focus yet; the fifth does, exactly once.
  automation::Type(host.Child(1001), u"abcd");
  EXPECT_EQ(host.focusMoves, 0);
  automation::Type(host.Child(1001), u"e");
  EXPECT_EQ(host.focusMoves, 1);
  // Seven characters are cut to five. Cutting changes the text a second time, but the focus count
  // rises by one only, from 1 to 2.
  automation::SetText(host.Child(1001), u"1234567");
  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"12345");
  EXPECT_EQ(host.focusMoves, 2);
  // Every change ran the change rules with -1.
  ASSERT_FALSE(m_window.changes.empty());
  EXPECT_EQ(m_window.changes.back().second, -1);

  // "Limit" limits what can be typed.
  automation::SetText(host.Child(1002), u"");
  automation::Type(host.Child(1002), u"abcdefg");
  EXPECT_EQ(automation::TextOf(host.Child(1002)), u"abcde");
}

// The default range ends at 10000, so both the 12000 from the block and the typed 20000 come down
// to it.
TEST_F(ControlValuesTest, ASpinKeepsItsNumberInsideTheDefaultRange) {
  m_window.AddItem(1002, ShownItem(u"Number"), 9999);
  m_block.number.SetValue(12000);
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, {0, 0, 50, 10}, kEditClassName);
  CVOKDlgCtrl* spin =
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlSpin), 1002, {50, 0, 60, 10}, kUpDownClassName, UDS_SETBUDDYINT);
  // The spin needs its edit as buddy before the dialog opens, because UDS_SETBUDDYINT shows the
  // position there.
  SendMessageW(host.Child(1002), UDM_SETBUDDY, reinterpret_cast<WPARAM>(host.Child(1001)), 0);
  host.Open();
  EXPECT_EQ(SendMessageW(host.Child(1002), UDM_GETPOS32, 0, 0), 10000);

  automation::SetText(host.Child(1001), u"20000");
  // Called directly to run the correction of the typed number, which writes 10000 back into the
  // edit.
  spin->OnEditChanged(&host);
  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"10000");
  automation::SetText(host.Child(1001), u"250");
  ASSERT_TRUE(host.Save());
  // 250 lies inside the range, so the text of the buddy is saved unchanged.
  EXPECT_EQ(m_block.number.GetValue(), 250u);
}

// The shown value fits position * 100 / (total + 1): 9 of 9 gives 90 and 2 of 4 gives 40, so a
// counted report stays below 100. A total of 0 with position -1 ends the run and shows 100, while
// a total of 0 with position 3 shows 0. The report for progress 8 leaves the 90 of the report
// before it.
TEST_F(ControlValuesTest, AProgressBarFollowsReportsOfItsOwnProgressOnly) {
  m_window.AddItemProgress(1001, 1002, 7);
  // Progress id 0 names no progress, so this bar must ignore each of the reports.
  m_window.AddItemProgress(1003, 1004, 0);
  CTestHost host(&m_window);
  CVOKDlgCtrl* bar = host.Add(RUNTIME_CLASS(CVOKDlgCtrlProgress), 1002, {0, 0, 50, 10}, kProgressClassName);
  CVOKDlgCtrl* unnamed = host.Add(RUNTIME_CLASS(CVOKDlgCtrlProgress), 1004, {0, 15, 50, 25}, kProgressClassName);
  host.Open();
  const struct {
    DWORD progressId;
    INT total;
    INT position;
    LRESULT shown;
  } reports[] = {{7, 9, 9, 90}, {8, 9, 1, 90}, {7, 0, -1, 100}, {7, 0, 3, 0}, {7, 4, 2, 40}};
  // The order of the reports matters, because the bar keeps its position from one to the next.
  for (const auto& r : reports) {
    CZIBVOKProgress record;
    record.SetProgressID(r.progressId);
    record.SetTotal(r.total);
    record.SetPosition(r.position);
    // Both bars get the same record; each has to decide by its own progress id whether the report
    // concerns it.
    bar->NotifyParent(&record);
    unnamed->NotifyParent(&record);
    EXPECT_EQ(SendMessageW(host.Child(1002), PBM_GETPOS, 0, 0), r.shown) << r.progressId << " " << r.position;
    EXPECT_EQ(SendMessageW(host.Child(1004), PBM_GETPOS, 0, 0), 0);
  }
}

// Whatever is picked, the control takes over only the half it shows. From 1 March 2024 14:30 and a
// picked 5 April 2025 09:15, the date picker saves 5 April 2025 14:30 and the time picker 1 March
// 2024 09:15.
TEST_F(ControlValuesTest, ADatePickerKeepsTheTimeAndATimePickerKeepsTheDate) {
  m_window.AddItem(1001, ShownItem(u"When"), 9999);
  for (const bool timePicker : {false, true}) {
    // Set again in each pass, because the save of the pass before has changed the block.
    m_block.when.SetDateTime(2024, 3, 1, 14, 30, 0);
    CTestHost host(&m_window);
    host.Add(RUNTIME_CLASS(CVOKDlgCtrlDateTime), 1001, {0, 0, 50, 10}, kDateTimePickClassName,
             timePicker ? DTS_UPDOWN : 0);
    host.Open();
    SYSTEMTIME picked{};
    picked.wYear = 2025;
    picked.wMonth = 4;
    picked.wDay = 5;
    picked.wHour = 9;
    picked.wMinute = 15;
    // Sends a full date and time in both passes, so the half that must be ignored also differs
    // from the stored one.
    SendMessageW(host.Child(1001), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&picked));
    ASSERT_TRUE(host.Save());
    if (timePicker) {
      EXPECT_EQ(m_block.when.GetDay(), 1);
      EXPECT_EQ(m_block.when.GetMonth(), 3);
      EXPECT_EQ(m_block.when.GetHour(), 9);
      EXPECT_EQ(m_block.when.GetMinute(), 15);
    } else {
      EXPECT_EQ(m_block.when.GetYear(), 2025);
      EXPECT_EQ(m_block.when.GetDay(), 5);
      EXPECT_EQ(m_block.when.GetHour(), 14);
      EXPECT_EQ(m_block.when.GetMinute(), 30);
    }
  }
}

TEST_F(ControlValuesTest, ADateTimeControlStartsAnInvalidTimeAtNowAndFailsWithoutATime) {
  m_window.AddItem(1001, ShownItem(u"When"), 9999);
  m_window.AddItem(1002, ShownItem(u"Text"), 9999);
  // A date in 1981 counts as invalid here. Binding replaces it in the block itself, so the year
  // read below is the current one.
  m_block.when.SetDateTime(1981, 6, 1, 0, 0, 0);
  CTestHost host(&m_window);
  CVOKDlgCtrl* picker = host.Add(RUNTIME_CLASS(CVOKDlgCtrlDateTime), 1001, {0, 0, 50, 10}, kDateTimePickClassName);
  CVOKDlgCtrl* wrong = host.Add(RUNTIME_CLASS(CVOKDlgCtrlDateTime), 1002, {0, 15, 50, 25}, kDateTimePickClassName);
  // Binds the controls one by one instead of opening the dialog, to see the result of each.
  EXPECT_TRUE(picker->BindToWindow(&m_window));
  EXPECT_GE(m_block.when.GetYear(), 2000);
  // The lookup leads to a text, which holds no time, so the binding fails.
  EXPECT_FALSE(wrong->BindToWindow(&m_window));
}

// A thread whose run state the test sets.
class CStatedThread : public CVOKThread {
 public:
  // Members are built before the constructor body runs, so the info exists when its address is
  // handed over.
  CStatedThread() { SetOwnThreadInfo(&info); }
  // Takes the pointer back before the member is destroyed. The base destructor runs after that and
  // would otherwise hold the address of a dead object.
  ~CStatedThread() override { SetOwnThreadInfo(nullptr); }
  CZIBVOKThreadInfo info;
};

TEST_F(ControlValuesTest, AnAnimationPlaysWhileItsThreadRunsStillsWhenPausedAndHidesWhenEnded) {
  // Declared before the host, so the thread outlives the dialog that shows it.
  CStatedThread thread;
  CZIBVOKThreadInfo& info = thread.info;
  m_window.SetShownBlock(&thread);
  m_window.AddItemAnimation(1001, 7, CVOKLookup());
  CTestHost host(&m_window);
  CVOKDlgCtrl* animation = host.Add(RUNTIME_CLASS(CVOKDlgCtrlAnimation), 1001, {0, 0, 30, 30}, kAnimateClassName);
  host.Open();
  HWND window = host.Child(1001);

  info.SetStatus(VOK_THREAD_RUNNING);
  // The call does more than answer: it also brings the window in line with the thread's state. It
  // therefore has to follow each change of the status, before the window is checked.
  EXPECT_TRUE(animation->IsEnabledByConditions(&host));
  EXPECT_TRUE(IsWindowVisible(window));
  info.SetStatus(VOK_THREAD_PAUSED);
  EXPECT_FALSE(animation->IsEnabledByConditions(&host));
  EXPECT_EQ(platform::GetAnimationState(window).repeat, 0);
  info.SetStatus(VOK_THREAD_ENDED);
  EXPECT_FALSE(animation->IsEnabledByConditions(&host));
  EXPECT_FALSE(IsWindowVisible(window));
  // An ended run closes the clip as well as hiding the window.
  EXPECT_FALSE(platform::GetAnimationState(window).open);
  // The end is not final for the control: when the thread runs again, the window comes back.
  info.SetStatus(VOK_THREAD_RUNNING);
  EXPECT_TRUE(animation->IsEnabledByConditions(&host));
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(ControlValuesTest, ARichEditShowsItsFilesFormattedTextAndAFortyThousandByteBufferRaisesTheLimit) {
  CZIBVOKFileText file;
  const std::string rtf = "{\\rtf1\\ansi Hello\\par World}";
  // The size is passed along, so the data holds the bytes of the text without a closing zero.
  file.GetData().SetData(reinterpret_cast<const BYTE*>(rtf.data()), static_cast<INT_PTR>(rtf.size()));
  m_window.SetShownBlock(&file);
  // The lookup is empty: the text comes from the shown file block itself.
  m_window.AddItem(1001, CVOKLookup(), 9999);
  CTestHost host(&m_window);
  auto* rich = static_cast<CVOKDlgCtrlRichEdit*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlRichEdit), 1001, {0, 0, 100, 50}, kRichEditClassName, ES_MULTILINE));
  host.Open();
  CVOKString plain;
  ASSERT_TRUE(rich->GetPlainText(plain));
  // The two words are looked for separately, because the paragraph mark between them becomes a
  // line break in the plain text.
  EXPECT_GE(plain.GetCString().Find(u"Hello"), 0);
  EXPECT_GE(plain.GetCString().Find(u"World"), 0);
  EXPECT_TRUE(host.Save());

  std::string big = "{\\rtf1 ";
  // The opening has 7 characters and the closing brace 1, so 39992 letters bring the buffer to
  // exactly 40000 bytes.
  big.append(40000 - big.size() - 1, 'x');
  big += "}";
  rich->GetBuffer().SetData(reinterpret_cast<const BYTE*>(big.data()), static_cast<INT_PTR>(big.size()));
  ASSERT_TRUE(rich->LoadRtf());
  // The limit ends up at twice the buffer's 40000 bytes.
  EXPECT_EQ(SendMessageW(host.Child(1001), EM_GETLIMITTEXT, 0, 0), 80000);

  // Without a window the operations fail with the general failure.
  CVOKDlgCtrlRichEdit unbound;
  EXPECT_FALSE(unbound.LoadRtf());
  EXPECT_FALSE(unbound.GetPlainText(plain));
  // The error code stays on the control after the failed calls and can be read from it.
  EXPECT_TRUE(unbound.HasErrorCode(16000115));
}

}  // namespace
}  // namespace dialog_tests
