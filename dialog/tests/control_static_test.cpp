// Static controls: transparency, the 12-unit height, the colour fill, the
// progress and lookup texts and the layout rule of right-aligned statics.
#include <gtest/gtest.h>

#include <string>

#include "control_fixture.h"
#include "dialog/controls/static_ctrl.h"
#include "dialog/window/window_items.h"
#include "dialog/wizard/process_run.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/gdi.h"
#include "testsupport/fake_class_registry.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;
using ControlStaticTest = ControlTest;

// Sets the item's type on top of fetching it, and each test calls it before building its host. The
// cast is unchecked, so the id must not already belong to an item of another class.
CZZVOKWindowStatic* StaticItem(CVOKWindow& window, DWORD controlId, DWORD type) {
  auto* item = static_cast<CZZVOKWindowStatic*>(window.GetOrCreateItem(controlId, RUNTIME_CLASS(CZZVOKWindowStatic)));
  item->SetType(type);
  return item;
}

// The host scales one dialog unit to two pixels, so 11 units give 22 pixels and 13 give 26. Twelve
// units would give 24, and ten twelfths of that is 20. The height rule holds for both the
// left-aligned and the centred static, while transparency depends on the alignment alone.
TEST_F(ControlStaticTest, OnlyLeftAlignedStaticsAreTransparentAndTwelveUnitStaticsGetTenTwelfthsOfTheirHeight) {
  CTestHost host(&m_window);
  const struct {
    DWORD id;
    DWORD style;
    LONG units;
    bool transparent;
    LONG pixels;
  } cases[] = {
      {1001, SS_LEFT, 12, true, 20},
      {1002, SS_CENTER, 12, false, 20},
      {1003, SS_LEFT, 11, true, 22},
      {1004, SS_RIGHT, 13, false, 26},
  };
  for (const auto& c : cases) {
    // The id sets the row: 1001 starts at 15 units and 1004 at 60. Rows are 15 units apart and at
    // most 13 high, so the controls do not overlap.
    host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), c.id,
             {0, 15 * static_cast<LONG>(c.id - 1000), 50, 15 * static_cast<LONG>(c.id - 1000) + c.units},
             kStaticClassName, c.style, u"text");
  }
  host.Open();
  for (const auto& c : cases) {
    HWND child = host.Child(c.id);
    // The mask result is an int, so it is turned into a bool before it is compared with the table.
    EXPECT_EQ((GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0, c.transparent) << c.id;
    RECT rect{};
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.bottom - rect.top, c.pixels) << c.id;
    // The width follows the plain scale, 50 units to 100 pixels, also for the 12-unit statics:
    // only the height is reduced.
    EXPECT_EQ(rect.right - rect.left, 100) << c.id;
  }
}

// Both controls span 150 to 195 units and differ in row and alignment, so a different MoveRight
// can only come from SS_RIGHT against SS_LEFT.
TEST_F(ControlStaticTest, ARightAlignedStaticNearTheRightEdgeMovesRightAndALeftAlignedOneStays) {
  CTestHost host(&m_window);
  CVOKDlgCtrl* right = host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), 1001, {150, 0, 195, 10}, kStaticClassName, SS_RIGHT);
  CVOKDlgCtrl* left = host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), 1002, {150, 20, 195, 30}, kStaticClassName, SS_LEFT);
  host.Open();
  EXPECT_TRUE(right->GetAutoSize()->MoveRight.GetValue());
  EXPECT_FALSE(left->GetAutoSize()->MoveRight.GetValue());
}

// A height of 192 gives one band per pixel row. Red stays at 200 while green rises from 0 to 191
// and blue from 0 to 95, which is 191 / 2 in whole numbers.
TEST_F(ControlStaticTest, AColourFillOverItsWholeParentShows192BandsFromRedToOrange) {
  HDC dc = CreateCompatibleDC(nullptr);
  const RECT client{0, 0, 100, 192};
  VOKPaintColourFill(dc, client, 0, 0, 192);
  const std::vector<platform::DrawCall> calls = platform::RecordedDrawing(dc);
  // Stops here on a wrong count, because front() and back() on an empty vector are undefined.
  ASSERT_EQ(calls.size(), 192u);
  EXPECT_EQ(calls.front().colour, RGB(200, 0, 0));
  EXPECT_EQ(calls.back().colour, RGB(200, 191, 95));
  EXPECT_EQ(calls.back().rect.top, 191);
  // The bands reach one pixel past the client's right edge of 100.
  EXPECT_EQ(calls.back().rect.right, 101);

  // A control whose top lies below its parent draws nothing.
  HDC below = CreateCompatibleDC(nullptr);
  VOKPaintColourFill(below, client, 300, 0, 192);
  EXPECT_TRUE(platform::RecordedDrawing(below).empty());
  // Device contexts made with CreateCompatibleDC have to be released with DeleteDC.
  DeleteDC(dc);
  DeleteDC(below);
}

TEST_F(ControlStaticTest, AColourFillStaticPaintsItsGradientWhenItsWindowIsDrawn) {
  // The item gets a colour of its own, yet the first band is expected to be RGB(200, 0, 0): the
  // gradient does not start from the item's colour.
  StaticItem(m_window, 1001, kVOKStaticColourFill)->SetColourRef(RGB(1, 2, 3));
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), 1001, {0, 0, 200, 100}, kStaticClassName, SS_OWNERDRAW);
  host.Open();
  // Drops what opening the dialog has drawn, so that the calls read below come from the forced
  // redraw.
  platform::ClearRecordedDrawing(host.Child(1001));
  // RDW_UPDATENOW has the window painted before the call returns. With RDW_INVALIDATE alone the
  // recording could still be empty when it is read.
  RedrawWindow(host.Child(1001), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const std::vector<platform::DrawCall> calls = platform::RecordedDrawing(host.Child(1001));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().colour, RGB(200, 0, 0));
}

TEST_F(ControlStaticTest, ProgressAndLookupTextsFollowTheirReports) {
  m_app.SetText(15000652, u"Please wait");
  // Ties text control 1001 to progress 4. Its partner 1002 is not added to this host, so the text
  // has to work without the bar.
  m_window.AddItemProgress(1001, 1002, 4);
  StaticItem(m_window, 1003, kVOKStaticLookupText)->SetLookupSource(ShownItem(u"Text"));
  m_block.text = CString(u"first");
  CTestHost host(&m_window);
  CVOKDlgCtrl* progress = host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), 1001, {0, 0, 50, 10}, kStaticClassName);
  CVOKDlgCtrl* lookup = host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), 1003, {0, 20, 50, 30}, kStaticClassName);
  host.Open();
  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"Please wait");

  // One record serves the whole test. A field keeps its value until it is set again, so the total
  // stays 10 up to the report that ends the run.
  CZIBVOKProgress record;
  record.SetProgressID(4);
  record.SetTotal(10);
  record.SetDisplayNameText(u"Copying");
  progress->NotifyParent(&record);
  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"Copying");
  // Progress 5 is not the one the control is tied to, so the name "Other" must not replace
  // "Copying".
  record.SetProgressID(5);
  record.SetDisplayNameText(u"Other");
  progress->NotifyParent(&record);
  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"Copying");
  // A name given as a resource text counts with the record's own numbers;
  // the end of the run (no total) leaves the last count shown.
  m_app.SetText(15009999, u"Copying: <%Position%> of <%Total%>");
  // The placeholders read the record the text is expanded against.
  m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) {
    // The text may be expanded against other objects as well. The cast gives null for those, and
    // the resolver answers that it knows no value.
    const auto* counted = dynamic_cast<const CZIBVOKProgress*>(context);
    if (counted == nullptr) return FALSE;
    // Every path other than "Position" is answered with the total, which is enough for the two
    // placeholders of this text.
    const INT value = path == CString(u"Position") ? counted->GetPosition() : counted->GetTotal();
    std::u16string digits;
    // std::to_string yields narrow characters. Digits and the minus sign are ASCII, so widening
    // them one by one keeps the text correct.
    for (const char ch : std::to_string(value)) digits.push_back(static_cast<char16_t>(ch));
    out = CString(digits.c_str());
    return TRUE;
  });
  // Back to the control's own progress, since a report for 5 would be ignored. Position 3 and the
  // total of 10 set earlier give "3 of 10".
  record.SetProgressID(4);
  record.SetDisplayNameResource(15009999);
  record.SetPosition(3);
  progress->NotifyParent(&record);
  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"Copying: 3 of 10");
  record.SetTotal(0);
  record.SetPosition(-1);
  progress->NotifyParent(&record);
  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"Copying: 3 of 10");

  lookup->ShowObject(nullptr, nullptr);
  EXPECT_EQ(automation::TextOf(host.Child(1003)), u"first");
  m_block.text = CString(u"second");
  // The record reports progress and says nothing about the text. The notification still makes the
  // control read its lookup source again, which turns "first" into "second".
  lookup->NotifyParent(&record);
  EXPECT_EQ(automation::TextOf(host.Child(1003)), u"second");
}

TEST_F(ControlStaticTest, ATextPanelDrawsItsListedTextsInTheirItemsFontsAndColours) {
  CZZVOKWindowStatic* panel = StaticItem(m_window, 1001, kVOKStaticPanel);
  // The order of this list is the order of drawing: 1002 has to come out as the first text and
  // 1003 as the second.
  panel->GetDataArray().Add(1002);
  panel->GetDataArray().Add(1003);
  StaticItem(m_window, 1002, 0)->SetDisplayAsHyperlink(TRUE);
  StaticItem(m_window, 1003, 0)->SetBold(TRUE);
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), 1001, {0, 0, 200, 100}, kStaticClassName, SS_OWNERDRAW);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {10, 10, 100, 20}, kStaticClassName, 0, u"link");
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1003, {10, 30, 100, 40}, kStaticClassName, 0, u"heading");
  host.Open();
  SetWindowTextW(host.Child(1002), u"link");
  SetWindowTextW(host.Child(1003), u"heading");
  platform::ClearRecordedDrawing(host.Child(1001));
  RedrawWindow(host.Child(1001), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::vector<platform::DrawCall> texts;
  for (const platform::DrawCall& call : platform::RecordedDrawing(host.Child(1001))) {
    // Keeps the text calls only, so that other drawing of the panel does not disturb the count and
    // the indices below.
    if (call.kind == platform::DrawCall::Kind::kText) texts.push_back(call);
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, u"link");
  EXPECT_EQ(texts[0].colour, RGB(0, 0, 255));
  // Control 1002 starts at 10 units, which is 20 pixels. The panel itself starts at 0, so the
  // position needs no offset here.
  EXPECT_EQ(texts[0].rect.top, 20);
  EXPECT_EQ(texts[1].text, u"heading");
  EXPECT_EQ(texts[1].colour, RGB(0, 0, 0));
  EXPECT_NE(texts[0].font, texts[1].font);
}

// A window that shows a control block on a template of its own.
class CPageWindow : public CVOKWindow {
  // Lets the window be created from its runtime class, which is all the registry below holds. This
  // needs the constructor without arguments.
  DECLARE_DYNCREATE(CPageWindow)

 public:
  CPageWindow() : CVOKWindow(99000001, RUNTIME_CLASS(CControlBlock), 4242) {}
};
IMPLEMENT_DYNCREATE(CPageWindow, CVOKWindow)

TEST_F(ControlStaticTest, APlaceholderShowsAnotherWindowsDialogInItsPlaceUntilItIsReplaced) {
  // Two ids share one class, so a replacement shows that the id is compared and not the class. The
  // registry is declared before the host and therefore outlives it.
  const CFakeClassRegistry registry{{99000001, RUNTIME_CLASS(CPageWindow)}, {99000002, RUNTIME_CLASS(CPageWindow)}};
  CZZVOKWindowStatic* item = StaticItem(m_window, 1001, kVOKStaticPlaceholder);
  item->SetPlaceholder(99000001);
  CTestHost host(&m_window);
  auto* placeholder = static_cast<CVOKDlgCtrlStatic*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), 1001, {10, 10, 110, 60}, kStaticClassName));
  host.Open();
  ASSERT_EQ(host.placeholdersMade, 1);
  ASSERT_NE(placeholder->GetPlaceholderDialog(), nullptr);
  // The static only marks the place: it is hidden while the hosted dialog is visible.
  EXPECT_FALSE(IsWindowVisible(host.Child(1001)));
  EXPECT_TRUE(IsWindowVisible(placeholder->GetPlaceholderDialog()->GetDialogHwnd()));
  // The hosted window shows the same block object as the outer window, not a copy.
  EXPECT_EQ(placeholder->GetPlaceholderDialog()->GetShownWindow()->GetShownBlock(), &m_block);

  // The same window again changes nothing; another one replaces it.
  placeholder->SetPlaceholder(99000001);
  EXPECT_EQ(host.placeholdersMade, 1);
  placeholder->SetPlaceholder(99000002);
  EXPECT_EQ(host.placeholdersMade, 2);
  EXPECT_EQ(host.placeholdersDestroyed, 1);
  placeholder->DestroyChildWindows();
  EXPECT_EQ(placeholder->GetPlaceholderDialog(), nullptr);
  // Taking down the child windows destroys the second dialog too, so both dialogs made are
  // accounted for.
  EXPECT_EQ(host.placeholdersDestroyed, 2);
  // With no hosted dialog left there is nothing to apply, and that counts as success.
  EXPECT_TRUE(placeholder->ApplyChanges(&m_block, &host));
}

}  // namespace
}  // namespace dialog_tests
