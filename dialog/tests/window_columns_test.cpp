// Columns of lists and result panes, and the menu items of console nodes:
// columns added in order and keyed by their heading, the last-change columns,
// widths from the heading texts, a column showing what its lookup reaches, and
// menu items and their conditions found one level down.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialog/window/window_columns.h"
#include "infoblock/rules/action_condition.h"
#include "platform/ui/window.h"
#include "testsupport/fake_application.h"

namespace dialog_tests {
namespace {

// Checks the column definitions of lists and the menu item tree without showing a real list.
// Columns are added to a container that keeps their order and keys them by the number of their
// heading; each column then uses its lookup to turn a row's block into text. Widths are shares of
// the whole, worked out either from given numbers or from heading texts measured in a window. For
// menus, the tests follow an item's search through itself and its direct sub-items, which also
// decides where a condition or exception lands.
class WindowColumnsTest : public DialogTest {};

TEST_F(WindowColumnsTest, ColumnsAreAddedInOrderAndKeyedByTheirHeading) {
  CVOKWindowColumns columns;
  EXPECT_TRUE(columns.HasNoColumns());
  CVOKWindowColumn* name = columns.AddColumnDisplayName(15000100);
  // Reuses the heading number with another type and lookup, since the heading alone makes up the
  // key.
  CVOKWindowColumn* twin = columns.AddColumn(15000100, 2, CVOKLookup(CString(u"Size")));
  ASSERT_NE(name, nullptr);
  ASSERT_NE(twin, nullptr);
  EXPECT_FALSE(columns.HasNoColumns());
  EXPECT_EQ(name->GetType(), 1u);
  EXPECT_TRUE(name->GetLookup().IsEqualTo(CVOKLookup(CString(u"DisplayName"))));
  EXPECT_TRUE(name->IsVisible());
  EXPECT_EQ(name->GetIndex(), 0);
  // Two columns with one heading share their key; the first is found.
  EXPECT_TRUE(name->HasSameUniqueKey(twin));
  const mDWORD key(15000100);
  EXPECT_EQ(columns.FindSubBlockByUniqueKey(&key, FALSE, nullptr, FALSE, CString()), name);
  // The twin can be reached by its position but not by the shared key, which gives the first
  // column.
  EXPECT_EQ(columns.GetColumnAt(1), twin);
}

TEST_F(WindowColumnsTest, TheLastChangeColumnsShowWhoChangedTheBlock) {
  CVOKWindowColumns columns;
  CVOKWindowColumn* by = columns.AddColumnLastModifiedBy(15000102);
  CVOKWindowColumn* time = columns.AddColumnLastModifiedTime(15000103);
  ASSERT_NE(by, nullptr);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(by->GetType(), 1u);
  EXPECT_TRUE(by->GetLookup().IsEqualTo(CVOKLookup(CString(u"LastModifiedBy"))));
  // The time column has type 3 where the name column has type 1.
  EXPECT_EQ(time->GetType(), 3u);
  EXPECT_TRUE(time->GetLookup().IsEqualTo(CVOKLookup(CString(u"LastModifiedTime"))));
  EXPECT_EQ(columns.GetColumnAt(0), by);
  EXPECT_EQ(columns.GetColumnAt(1), time);

  CVOKInfoBlock block(0);
  const CVOKString who(u"DOMAIN\\admin");
  // The block was given no such item here, so the call succeeds only because a plain info block
  // already has one of this name.
  ASSERT_TRUE(block.SetDataItemValueByName(CVOKString(u"LastModifiedBy"), &who));
  CVOKString shown;
  by->GetText(&block, shown);
  EXPECT_EQ(shown.GetCString(), CString(u"DOMAIN\\admin"));
}

TEST_F(WindowColumnsTest, WidthsFollowTheHeadingWidths) {
  CVOKWindowColumns columns;
  // No columns and no widths is refused rather than taken as a match.
  EXPECT_FALSE(columns.SetWidthsFromHeadingWidths({}));
  CVOKWindowColumn* only = columns.AddColumnDisplayName(15000100);
  ASSERT_TRUE(columns.SetWidthsFromHeadingWidths({37}));
  EXPECT_FLOAT_EQ(only->GetWidthPercentage(), 1.0F);

  CVOKWindowColumn* second = columns.AddColumn(15000101, 1, CVOKLookup());
  // One width for two columns does not match, so the call fails.
  EXPECT_FALSE(columns.SetWidthsFromHeadingWidths({10}));
  // Each width is divided by the sum: 30 / 40 gives 0.75 and 10 / 40 gives 0.25.
  ASSERT_TRUE(columns.SetWidthsFromHeadingWidths({30, 10}));
  EXPECT_FLOAT_EQ(only->GetWidthPercentage(), 0.75F);
  EXPECT_FLOAT_EQ(second->GetWidthPercentage(), 0.25F);
  // Headings that measure nothing keep the old values.
  ASSERT_TRUE(columns.SetWidthsFromHeadingWidths({0, 0}));
  // A sum of zero cannot be divided by, so the call reports success and leaves 0.75 in place.
  EXPECT_FLOAT_EQ(only->GetWidthPercentage(), 0.75F);
}

// Leaves every message to the default handling; the test needs this window only as something to
// measure text in.
LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(WindowColumnsTest, WidthsAreMeasuredFromTheHeadingTexts) {
  CFakeApplication app;
  app.SetText(15000100, CString(u"Name"));
  app.SetText(15000101, CString(u"Size in bytes"));
  // Declared after the application so that it ends first, while the application still exists.
  CVOKScopedApplication scope(&app);
  CVOKWindowColumns columns;
  EXPECT_FALSE(columns.ComputeWidthsFromHeadings(nullptr));
  CVOKWindowColumn* name = columns.AddColumnDisplayName(15000100);
  HWND list = platform::CreateHeadlessWindow(&QuietProc);
  ASSERT_NE(list, nullptr);
  // A column is present now, so this failure comes from the missing window alone.
  EXPECT_FALSE(columns.ComputeWidthsFromHeadings(nullptr));
  ASSERT_TRUE(columns.ComputeWidthsFromHeadings(list));
  EXPECT_FLOAT_EQ(name->GetWidthPercentage(), 1.0F);
  CVOKWindowColumn* size = columns.AddColumn(15000101, 2, CVOKLookup(CString(u"Size")));
  ASSERT_TRUE(columns.ComputeWidthsFromHeadings(list));
  // Four characters against thirteen.
  EXPECT_FLOAT_EQ(name->GetWidthPercentage(), 4.0F / 17.0F);
  // The shares equal plain character counts only if each character measures the same width: 13 /
  // (4 + 13).
  EXPECT_FLOAT_EQ(size->GetWidthPercentage(), 13.0F / 17.0F);
  // No object here owns the handle, so the test destroys it itself.
  DestroyWindow(list);
}

TEST_F(WindowColumnsTest, AColumnShowsTheValueItsLookupReaches) {
  CVOKWindowColumn column;
  column.SetLookup(CVOKLookup(CString(u"Size")));
  CVOKInfoBlock row(0);
  mDWORD size(42);
  row.AddDataItem(&size, u"Size", CVOKInfoBlock::kItemNotSaved);
  CVOKString text;
  ASSERT_TRUE(column.GetText(&row, text));
  // The number comes out as decimal text.
  EXPECT_EQ(text.GetCString(), CString(u"42"));
  EXPECT_FALSE(column.GetText(nullptr, text));
}

TEST_F(WindowColumnsTest, MenuItemsAreFoundOneLevelDown) {
  CVOKMenuItem root;
  root.SetTextID(1);
  // The new object is handed to the item, which gives it back through GetOwnedObject; the test
  // does not delete it.
  CVOKMenuItem* file = root.AddItem(100, 3, CVOKLookup(), new mDWORD(17000070));
  ASSERT_NE(file, nullptr);
  ASSERT_NE(root.AddSeparator(), nullptr);
  CVOKMenuItem* nested = file->AddItem(200, 4, CVOKLookup(), nullptr);
  ASSERT_NE(nested, nullptr);
  // The separator counts as a sub-item, while the item nested under file does not count for the
  // root.
  EXPECT_EQ(root.GetSubItemCount(), 2);
  EXPECT_EQ(root.GetSubItemAt(1)->GetKind(), CVOKMenuItem::kSeparator);
  EXPECT_EQ(root.FindItem(1), &root);
  EXPECT_EQ(root.FindItem(100), file);
  // Item 200 lies two levels below the root, so only its direct parent finds it.
  EXPECT_EQ(root.FindItem(200), nullptr);
  EXPECT_EQ(file->FindItem(200), nested);
  auto* owned = DYNAMIC_DOWNCAST(mDWORD, file->GetOwnedObject().GetPtr());
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->GetValue(), 17000070u);
}

TEST_F(WindowColumnsTest, MenuConditionsGoToTheFoundSubItem) {
  CVOKMenuItem root;
  CVOKMenuItem* item = root.AddItem(100, 3, CVOKLookup(), nullptr);
  ASSERT_NE(item, nullptr);
  // No sub-item has this ID, so there is nothing to hold the condition.
  EXPECT_EQ(root.AddItemCondition(999, RUNTIME_CLASS(CVOKCondition)), nullptr);
  CVOKInfoBlock* display = root.AddItemCondition(100, RUNTIME_CLASS(CVOKCondition));
  CVOKInfoBlock* enabled = root.AddItemEnabledException(100, RUNTIME_CLASS(CVOKException));
  ASSERT_NE(display, nullptr);
  ASSERT_NE(enabled, nullptr);
  EXPECT_EQ(item->GetConditionsDisplay().GetConditions().GetSubBlockCount(), 1);
  EXPECT_EQ(item->GetConditionsEnabled().GetExceptions().GetSubBlockCount(), 1);
  // The display and enabled rules each have their own conditions and exceptions; the exception
  // added above went to the enabled side only.
  EXPECT_EQ(item->GetConditionsDisplay().GetExceptions().GetSubBlockCount(), 0);
  // A class of the other kind makes nothing.
  EXPECT_EQ(root.AddItemException(100, RUNTIME_CLASS(CVOKCondition)), nullptr);
}

}  // namespace
}  // namespace dialog_tests
