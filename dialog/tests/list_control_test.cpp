// The list control: rows and columns from the shown block, the choice
// written by the item's "Type", the buttons' row operations, sorting and
// the values the dialog sets.
#include <gtest/gtest.h>

#include "core/values.h"
#include "dialog/window/window_records.h"
#include "list_fixture.h"
#include "platform/ui/controls/listview.h"

namespace dialog_tests {
namespace {

constexpr int kList = 1001;

class ListControlRowsTest : public ListControlTest {
 protected:
  // The texts of the rows' first column, joined by ",".
  CString RowTexts(CVOKDlgCtrlList* list) {
    std::u16string texts;
    for (INT row = 0; row < list->GetRowCount(); ++row) {
      char16_t buffer[128] = {};
      LVITEMW item{};
      item.iSubItem = 0;
      item.pszText = buffer;
      item.cchTextMax = 128;
      SendMessageW(list->GetListWnd().GetHwnd(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
      if (row > 0) texts += u",";
      texts += buffer;
    }
    return CString(texts.c_str());
  }
  CVOKDlgCtrlList* MakeList(DWORD style = LVS_REPORT | LVS_NOCOLUMNHEADER) {
    return m_host->Add<CVOKDlgCtrlList>(kListViewClassName, kList, style);
  }
};

TEST_F(ListControlRowsTest, TheRowsAreTheSubBlocksInOrderUnderOneDisplayNameColumn) {
  m_folder.Add(u"b", u"Beta");
  m_folder.Add(u"a", u"Alpha");
  m_folder.Add(u"c", u"Line one\nline two $$linked$$");
  AddListItem(kList, 0, FALSE);
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());

  EXPECT_EQ(RowTexts(list), CString(u"Beta,Alpha,Line one line two linked"));
  CVOKWindowColumns& columns = list->GetListItem()->GetColumns();
  ASSERT_EQ(columns.GetColumnCount(), 1);
  EXPECT_EQ(columns.GetColumnAt(0)->GetHeadingID(), 15000438u);
  EXPECT_EQ(columns.GetColumnAt(0)->GetIndex(), 0);
  EXPECT_EQ(list->GetRowObject(1), m_folder.GetSubBlockAt(1));
}

}  // namespace
}  // namespace dialog_tests
