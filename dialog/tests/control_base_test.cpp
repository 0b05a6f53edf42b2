// The control base: texts, visibility, change rules, exclusion and the
// automatic and resize layout rules.
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "dialog/controls/button_ctrl.h"
#include "dialog/controls/static_ctrl.h"
#include "dialog/window/window_items.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/window.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;

using ControlBaseTest = ControlTest;

TEST_F(ControlBaseTest, ATextOverrideEndsWithCarriageReturnLineFeedsAndAnEditKeepsItsText) {
  // The first break is already a pair and the second a bare line feed. The text read back below
  // has both as pairs, so widening the bare one must not double the carriage return of the other.
  m_window.SetItemText(1001, u"one\r\ntwo\nthree");
  CTestHost host(&m_window);
  m_app.SetText(15000260, u"Help");
  m_app.SetText(1004, u"Text 1004");
  // A decoy under the control's own number. Control 9 must show text 15000260 instead, while
  // control 1004 does take the text with its own number.
  m_app.SetText(9, u"Not this one");
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlStatic), 1001, {0, 0, 50, 10}, kStaticClassName, 0, u"template");
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 9, {60, 0, 90, 10}, kButtonClassName, 0, u"&Help");
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1004, {60, 20, 90, 30}, kStaticClassName, 0, u"template");
  CVOKDlgCtrl* edit = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {0, 20, 50, 30}, kEditClassName, 0, u"typed");
  CVOKDlgCtrl* empty = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1003, {0, 40, 50, 50}, kStaticClassName, 0, u"");
  // No text numbered 1005, and a label of no number of its own (-1).
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1005, {60, 40, 90, 50}, kButtonClassName, 0, u"&Apply");
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 0xFFFF, {0, 60, 50, 70}, kStaticClassName, 0, u"Name:");
  host.Open();

  EXPECT_EQ(automation::TextOf(host.Child(1001)), u"one\r\ntwo\r\nthree");
  EXPECT_EQ(automation::TextOf(host.Child(9)), u"Help");
  EXPECT_EQ(automation::TextOf(host.Child(1004)), u"Text 1004");
  EXPECT_EQ(automation::TextOf(host.Child(1002)), u"typed");
  // The edit still shows "typed", but that text came from the template, so nothing is recorded as
  // the last text the control applied.
  EXPECT_TRUE(edit->GetLastText().GetCString().IsEmpty());
  // A control whose template text is empty stays empty.
  EXPECT_EQ(automation::TextOf(host.Child(1003)), u"");
  EXPECT_TRUE(empty->GetLastText().GetCString().IsEmpty());
  // A caption whose text the resources lack stays the template's.
  EXPECT_EQ(automation::TextOf(host.Child(1005)), u"&Apply");
  EXPECT_EQ(automation::TextOf(host.Child(0xFFFF)), u"Name:");
}

// Covers the three states of an item's visibility: set to FALSE, set to TRUE and not set. The
// host's own window is shown by its constructor, without which IsWindowVisible would be false for
// every child.
TEST_F(ControlBaseTest, AnItemMadeInvisibleHidesItsControlEvenWhenVisibilityWasSet) {
  m_window.SetItemVisible(1001, FALSE);
  m_window.SetItemVisible(1002, TRUE);
  CTestHost host(&m_window);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, {0, 0, 50, 10}, kStaticClassName);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {0, 20, 50, 30}, kStaticClassName);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1003, {0, 40, 50, 50}, kStaticClassName);
  // Hidden by hand before Open, so the visible state checked below can only come from the TRUE set
  // on the item.
  ShowWindow(host.Child(1002), SW_HIDE);
  host.Open();
  EXPECT_FALSE(IsWindowVisible(host.Child(1001)));
  EXPECT_TRUE(IsWindowVisible(host.Child(1002)));
  EXPECT_TRUE(IsWindowVisible(host.Child(1003)));
}

TEST_F(ControlBaseTest, ARuleWithTrigger9999RunsForEveryValueAndOthersOnlyForTheirOwn) {
  m_window.AddItem(1001, CVOKLookup(), 9999);
  // This rule matches whatever value is applied, the next one matches 2 alone. The recording
  // window adds one entry to its changes for a matching rule, so the size of that list counts the
  // rules that ran.
  m_window.AddItemChange(1001, kVOKNoSelectionIndex, 0, 3);
  m_window.AddItemChange(1001, 2, 0, 3);
  CTestHost host(&m_window);
  CVOKDlgCtrl* control = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, {0, 0, 50, 10}, kStaticClassName);
  host.Open();

  control->ApplyChangeRules(-1);
  ASSERT_EQ(m_window.changes.size(), 1u);
  // The window is told the value that was applied, here -1, and not the trigger of the rule that
  // matched it.
  EXPECT_EQ(m_window.changes[0], std::make_pair(DWORD{1001}, -1));
  control->ApplyChangeRules(2);
  // Value 2 matches both rules, so two entries join the one from before: 1 + 2 = 3.
  EXPECT_EQ(m_window.changes.size(), 3u);
}

TEST_F(ControlBaseTest, AnObjectIsShownUnlessTheControlHasNoItemOrItsListsExcludeIt) {
  m_window.AddItem(1001, CVOKLookup(), 9999);
  CTestHost host(&m_window);
  CVOKDlgCtrl* withItem = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, {0, 0, 50, 10}, kStaticClassName);
  CVOKDlgCtrl* without = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {0, 20, 50, 30}, kStaticClassName);
  host.Open();
  // A block with no tie to the window. The control with an item and no exclusion lists accepts it,
  // the one without an item rejects the same block, and a null object is excluded even where an
  // item exists.
  CControlBlock other;
  EXPECT_FALSE(withItem->IsObjectExcluded(&other, FALSE));
  EXPECT_TRUE(withItem->IsObjectExcluded(nullptr, FALSE));
  EXPECT_TRUE(without->IsObjectExcluded(&other, FALSE));
}

TEST_F(ControlBaseTest, ASourceLookupReachesTheShownBlocksValueAndAMissingOneFailsUnlessAllowed) {
  // The path becomes InfoBlock.Number, which the shown block registers as a data item. No item is
  // registered as Missing, so the next two lookups lead nowhere and differ only in whether that is
  // allowed.
  m_window.AddItem(1001, ShownItem(u"Number"), 9999);
  m_window.AddItem(1002, ShownItem(u"Missing"), 9999);
  CZZVOKWindowItem* allowed = m_window.AddItem(1003, ShownItem(u"Missing"), 9999);
  allowed->SetSourceEmptyAllowed(TRUE);
  // A lookup whose text is NULL is a deliberate absence of a source: it resolves successfully and
  // reports itself as unset, unlike a path that fails.
  m_window.AddItem(1004, CVOKLookup(CString(u"NULL")), 9999);
  CTestHost host(&m_window);
  CVOKDlgCtrl* number = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, {0, 0, 50, 10}, kStaticClassName);
  CVOKDlgCtrl* missing = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {0, 20, 50, 30}, kStaticClassName);
  CVOKDlgCtrl* allowedMissing = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1003, {0, 40, 50, 50}, kStaticClassName);
  CVOKDlgCtrl* unset = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1004, {0, 60, 50, 70}, kStaticClassName);
  host.Open();

  EXPECT_TRUE(number->ResolveSource());
  // Compares addresses: the control points at the block's own member, so a change to the block is
  // seen through the control and the block must outlive it.
  EXPECT_EQ(number->GetSourceValue(), &m_block.number);
  EXPECT_FALSE(missing->ResolveSource());
  EXPECT_TRUE(allowedMissing->ResolveSource());
  // Allowing an empty source turns the failure into success but yields no value, so a caller has
  // to check the pointer even after ResolveSource returns TRUE.
  EXPECT_EQ(allowedMissing->GetSourceValue(), nullptr);
  EXPECT_TRUE(unset->ResolveSource());
  EXPECT_TRUE(unset->IsSourceUnset());
  EXPECT_FALSE(number->IsSourceUnset());
  // The same verdicts are reached from the window and its item alone, without going through a
  // control.
  EXPECT_TRUE(VOKCheckWindowItem(&m_window, m_window.GetItem(1001)));
  EXPECT_FALSE(VOKCheckWindowItem(&m_window, m_window.GetItem(1002)));
}

// --- Automatic layout rules ----------------------------------------------------------------

struct LayoutCase {
  // Printed when an expectation fails, to tell which row of the table it was.
  const char* what;
  // In dialog units, as the template gives them; the host doubles them to get pixels.
  RECT rect;
  // The two flags are the outcomes expected of the automatic rules, not settings given to the
  // control.
  bool stretchWidth;
  bool stretchHeight;
};

TEST_F(ControlBaseTest, TheAutomaticRulesStretchOnlyPastHalfTheWidthAndWithinTenUnitsOfBothEdges) {
  // The dialog is 200 by 100 units.
  const LayoutCase cases[] = {
      {"exactly half as wide", {0, 40, 100, 50}, false, false},
      {"one unit wider than half", {0, 40, 101, 50}, true, false},
      {"9 units from top and bottom", {0, 9, 101, 91}, true, true},
      {"10 units from the top", {0, 10, 101, 91}, true, false},
      {"10 units from the bottom", {0, 9, 101, 90}, true, false},
  };
  // The host lives for one pass, so its window and child 1001 are gone before the next case adds
  // another control with that number. Width must exceed 100 of 200 units, so 100 fails and 101
  // passes. For height, 9 to 91 leaves 9 units at both edges and passes, while a gap of 10 at
  // either edge is too much.
  for (const LayoutCase& c : cases) {
    CTestHost host(&m_window);
    CVOKDlgCtrl* control = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, c.rect, kStaticClassName);
    host.Open();
    // Stops the test before the dereferences below. No sizing was set for this control, so what is
    // found here was worked out when the host opened.
    ASSERT_NE(control->GetAutoSize(), nullptr);
    EXPECT_EQ(control->GetAutoSize()->StretchWidth.GetValue() != FALSE, c.stretchWidth) << c.what;
    EXPECT_EQ(control->GetAutoSize()->StretchHeight.GetValue() != FALSE, c.stretchHeight) << c.what;
  }
}

TEST_F(ControlBaseTest, AWideControlMovesItsRightNeighboursAndAButtonRowAtTheRightEdgeMoves) {
  CTestHost host(&m_window);
  // At 120 of 200 units this is wider than half, so it stretches and pushes what stands to its
  // right.
  CVOKDlgCtrl* wide = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, {0, 20, 120, 30}, kStaticClassName);
  CVOKDlgCtrl* right = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {125, 22, 150, 32}, kStaticClassName);
  CVOKDlgCtrl* far = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1003, {125, 40, 150, 50}, kStaticClassName);
  // OK and Cancel at the bottom right; a button 15 units from the right stays.
  CVOKDlgCtrl* ok = host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1, {130, 80, 160, 92}, kButtonClassName);
  CVOKDlgCtrl* cancel = host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 2, {165, 80, 195, 92}, kButtonClassName);
  CVOKDlgCtrl* apart = host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 3, {150, 60, 185, 70}, kButtonClassName);
  host.Open();

  EXPECT_TRUE(wide->GetAutoSize()->StretchWidth.GetValue());
  // Rows 22 to 32 overlap the wide control's 20 to 30, so this neighbour has to give way. The
  // other one starts at 40, below the wide control, and keeps its place although its left and
  // right edges are the same.
  EXPECT_TRUE(right->GetAutoSize()->MoveRight.GetValue());
  EXPECT_FALSE(far->GetAutoSize()->MoveRight.GetValue());
  EXPECT_TRUE(cancel->GetAutoSize()->MoveRight.GetValue());
  EXPECT_TRUE(cancel->GetAutoSize()->MoveDown.GetValue());
  // OK ends at 160, 40 units short of the right edge, so its own distance would not move it. It
  // follows Cancel, which ends at 195 and stands in the same row.
  EXPECT_TRUE(ok->GetAutoSize()->MoveRight.GetValue());
  EXPECT_FALSE(apart->GetAutoSize()->MoveRight.GetValue());
}

TEST_F(ControlBaseTest, AlignmentToAControlWithoutWidthKeepsTheFactorButAlignsRightEdges) {
  CTestHost host(&m_window);
  // Left and right are both 50, so the width that the factor would be divided by is zero.
  CVOKDlgCtrl* zero = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, {50, 0, 50, 10}, kStaticClassName);
  CVOKDlgCtrl* wide = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {10, 20, 50, 30}, kStaticClassName);
  CVOKDlgCtrl* aligned = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1003, {30, 40, 50, 50}, kStaticClassName);
  // Creates the sizing entry that the next line fetches and writes to, so the two calls can't be
  // swapped.
  m_window.SetCtrlAutoSize(1003, FALSE, FALSE, FALSE, FALSE);
  m_window.GetCtrlAutoSize(1003)->AlignToID.SetValue(1001);
  host.Open();
  EXPECT_EQ(aligned->GetAutoSize()->WidthFactor.GetValue(), 0.0F);
  // Both controls end at 50, which is enough for right alignment; only the division by the width
  // is left out, and the factor stays 0.
  EXPECT_TRUE(aligned->GetAutoSize()->AlignRight.GetValue());

  m_window.GetCtrlAutoSize(1003)->AlignToID.SetValue(1002);
  aligned->AutoSizeFromLayout(host.Child(1003), &host);
  // The aligned control is 50 - 30 = 20 units wide and its new partner 50 - 10 = 40, so the factor
  // is 20 / 40 = 0.5.
  EXPECT_EQ(aligned->GetAutoSize()->WidthFactor.GetValue(), 0.5F);
  (void)zero;
  (void)wide;
}

TEST_F(ControlBaseTest, HeightSharedByThreeControlsGrowsEachByATenthAndMovesThemDown) {
  CTestHost host(&m_window);
  CVOKDlgCtrl* controls[3];
  for (int i = 0; i < 3; ++i) {
    const DWORD id = 1001 + static_cast<DWORD>(i);
    controls[i] = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), id, {0, 20 * i, 40, 20 * i + 10}, kStaticClassName);
    // The first flag moves a control down and the third lets its height grow. The topmost control
    // only grows, since nothing above it pushes it.
    m_window.SetCtrlAutoSize(id, i > 0, FALSE, TRUE, FALSE);
    m_window.GetCtrlAutoSize(id)->ShareHeight.SetValue(TRUE);
    // The number of shares a control is moved down by, one for each sharing control above it.
    m_window.GetCtrlAutoSize(id)->VerticalIndex.SetValue(i);
  }
  host.Open();
  for (int i = 0; i < 3; ++i) {
    RECT rect{0, 40 * i, 80, 40 * i + 20};
    // A change of 30 among 3 controls gives shares of 10. The control with index 2 goes from top
    // 80 to 80 + 2 * 10 = 100, and its height from 20 to 30.
    controls[i]->AdjustVertical(rect, host.Child(1001 + i), host.GetDialogHwnd(), 30, 3);
    EXPECT_EQ(rect.top, 40 * i + 10 * i) << i;
    EXPECT_EQ(rect.bottom - rect.top, 30) << i;
  }
}

TEST_F(ControlBaseTest, MovesRightAndDownFollowColumnsAndWholeChanges) {
  CTestHost host(&m_window);
  host.columns = 2;
  CVOKDlgCtrl* column = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1001, {0, 0, 40, 10}, kStaticClassName);
  CVOKDlgCtrl* down = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {0, 20, 40, 30}, kStaticClassName);
  m_window.SetCtrlAutoSize(1001, FALSE, TRUE, FALSE, FALSE);
  m_window.GetCtrlAutoSize(1001)->ColumnIndex.SetValue(2);
  m_window.SetCtrlAutoSize(1002, TRUE, FALSE, FALSE, FALSE);
  host.Open();

  RECT rect{10, 0, 50, 20};
  column->AdjustHorizontal(rect, host.Child(1001), host.GetDialogHwnd(), 25);
  // Whole numbers are divided first: 25 / 2 = 12, times column index 2 is 24, so the left edge
  // goes from 10 to 34. Multiplying first would give 35. The width stays 40.
  EXPECT_EQ(rect.left, 34);
  EXPECT_EQ(rect.right, 74);
  rect = {0, 40, 80, 60};
  down->AdjustVertical(rect, host.Child(1002), host.GetDialogHwnd(), 17, 0);
  // With no sharing controls and index 0 the control takes the full change: 40 + 17 = 57.
  EXPECT_EQ(rect.top, 57);

  // A dialog without columns or sharing controls moves by whole changes
  // instead of dividing by zero.
  host.columns = 0;
  rect = {10, 0, 50, 20};
  column->AdjustHorizontal(rect, host.Child(1001), host.GetDialogHwnd(), 25);
  // The undivided change is still multiplied by the column index: 10 + 2 * 25 = 60.
  EXPECT_EQ(rect.left, 60);
  // Needed for the last check, which expects the move for two columns.
  host.columns = 2;
  m_window.GetCtrlAutoSize(1002)->VerticalIndex.SetValue(1);
  rect = {0, 40, 80, 60};
  down->AdjustVertical(rect, host.Child(1002), host.GetDialogHwnd(), 17, 0);
  EXPECT_EQ(rect.top, 57);

  // The whole resize through the control's window.
  column->CalcLayout(host.Child(1001), host.GetDialogHwnd(), 25, 0, 0);
  RECT moved{};
  GetWindowRect(host.Child(1001), &moved);
  // GetWindowRect answers in screen coordinates, so the corner is converted before it is compared
  // with a position inside the dialog.
  POINT corner{moved.left, moved.top};
  ScreenToClient(host.GetDialogHwnd(), &corner);
  // The child was created at 0, so its new left edge is the column move itself, 25 / 2 * 2 = 24.
  EXPECT_EQ(corner.x, 24);
}

}  // namespace
}  // namespace dialog_tests
