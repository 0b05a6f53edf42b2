// The combo box: its entries from a selection map, a selection array or
// sub-blocks, the value it shows, what it saves and its read-only field.
#include <gtest/gtest.h>

#include "core/seams.h"
#include "dialog/controls/lists/combo.h"
#include "list_fixture.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/gdi.h"
#include "platform/ui/messages.h"
#include "testsupport/fake_application.h"

namespace dialog_tests {
namespace {

// The window's item and the host's control are both given this ID, so every test must add the two
// under the same number.
constexpr int kCombo = 1002;

// Adds an application that answers text IDs to the list fixture. Tests describe the item first,
// then make the control, then open the host, which fills the list.
class ComboTest : public ListControlTest {
 protected:
  // The base runs first because it creates the host the tests use. Two of the three IDs carry the
  // same text, which lets a test tell a repeated label from a repeated ID.
  void SetUp() override {
    ListControlTest::SetUp();
    m_app.SetText(25000001, u"One");
    m_app.SetText(25000002, u"Two");
    m_app.SetText(25000003, u"One");
  }
  CZZVOKWindowCombo* AddComboItem(const char16_t* source) {
    m_window.AddItemCombo(kCombo, CVOKLookup(CString(source)), FALSE);
    return DYNAMIC_DOWNCAST(CZZVOKWindowCombo, m_window.GetItem(kCombo));
  }
  // A drop-down list has no edit field; the read-only test passes CBS_DROPDOWN to get one.
  CVOKDlgCtrlCombo* MakeCombo(DWORD style = CBS_DROPDOWNLIST) {
    return m_host->Add<CVOKDlgCtrlCombo>(kComboBoxClassName, kCombo, style);
  }
  // Asks the window itself by messages, in index order, so the result is what a user would see and
  // not what the control remembers.
  std::vector<std::u16string> Entries(CVOKDlgCtrlCombo* combo) {
    std::vector<std::u16string> entries;
    HWND window = combo->GetComboWnd().GetHwnd();
    const auto count = static_cast<INT>(SendMessageW(window, CB_GETCOUNT, 0, 0));
    for (INT i = 0; i < count; ++i) {
      // CB_GETLBTEXT takes no buffer size, so the entries used in these tests have to stay below
      // 64 characters.
      char16_t buffer[64] = {};
      SendMessageW(window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
      entries.emplace_back(buffer);
    }
    return entries;
  }

  // Declared before the scope, which takes its address; members are destroyed in reverse order, so
  // the scope ends while the application still exists.
  CFakeApplication m_app;
  CVOKScopedApplication m_scope{&m_app};
};

// The labels are One for 10, Two for 20 and One for 30. The stored 20 shows Two, and choosing One
// gives 10, the first number with that label, not 30.
TEST_F(ComboTest, ASelectionMapShowsEachLabelOnceAndStoresTheNumberOfTheChosenOne) {
  m_folder.m_number.SetValue(20);
  CZZVOKWindowCombo* item = AddComboItem(u"InfoBlock.Number");
  m_window.AddComboSelection(kCombo, 10, 25000001);
  m_window.AddComboSelection(kCombo, 20, 25000002);
  m_window.AddComboSelection(kCombo, 30, 25000003);
  ASSERT_NE(item, nullptr);
  CVOKDlgCtrlCombo* combo = MakeCombo();
  ASSERT_TRUE(m_host->Open());
  ASSERT_NE(combo->GetSourceValue(), nullptr);
  EXPECT_EQ(Entries(combo), (std::vector<std::u16string>{u"One", u"Two"}));
  EXPECT_EQ(combo->GetSelectedText(), CString(u"Two"));

  ASSERT_TRUE(platform::automation::SelectComboText(combo->GetComboWnd().GetHwnd(), u"One"));
  EXPECT_EQ(combo->GetSelectedNumber(), 10u);
  EXPECT_TRUE(m_host->Save());
  EXPECT_EQ(m_folder.m_number.GetValue(), 10u);

  // The chosen number is now 10. It is missing from the allowed numbers {20}, so the first record
  // fails; it is also missing from the disallowed {20}, so the second holds.
  CZZVOKWindowDependsOn record;
  record.GetAllowedValues().Add(DWORD{20});
  EXPECT_FALSE(combo->IsValueSet(&record));
  CZZVOKWindowDependsOn disallowed;
  disallowed.GetDisallowedValues().Add(DWORD{20});
  EXPECT_TRUE(combo->IsValueSet(&disallowed));
}

// The stored 1 selects the second entry, and picking entry 2 stores 2: the position stands in for
// the number.
TEST_F(ComboTest, WithoutAMapTheNumberIsTheSelectionIndex) {
  m_folder.m_number.SetValue(1);
  AddComboItem(u"InfoBlock.Number");
  CVOKArrayString texts;
  texts.Add(CString(u"zero"));
  texts.Add(CString(u"one"));
  // The resource mark is replaced by the application's text for that ID, so the entry reads Two.
  texts.Add(CString(u"<%Resource=25000002%>"));
  m_window.SetComboSelectionsArray(kCombo, texts);
  CVOKDlgCtrlCombo* combo = MakeCombo();
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(Entries(combo), (std::vector<std::u16string>{u"zero", u"one", u"Two"}));
  EXPECT_EQ(combo->GetCurSel(), 1);
  ASSERT_TRUE(platform::automation::SelectComboEntry(combo->GetComboWnd().GetHwnd(), 2));
  EXPECT_TRUE(m_host->Save());
  EXPECT_EQ(m_folder.m_number.GetValue(), 2u);
}

// A text source stores the entry's text and not its index. A stored text that matches no entry
// falls back to index 0.
TEST_F(ComboTest, ATextValueNotInTheListSelectsTheFirstEntry) {
  m_folder.m_text = CString(u"missing");
  AddComboItem(u"InfoBlock.Text");
  CVOKArrayString texts;
  texts.Add(CString(u"red"));
  texts.Add(CString(u"green"));
  m_window.SetComboSelectionsArray(kCombo, texts);
  CVOKDlgCtrlCombo* combo = MakeCombo();
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(combo->GetCurSel(), 0);
  ASSERT_TRUE(platform::automation::SelectComboEntry(combo->GetComboWnd().GetHwnd(), 1));
  EXPECT_TRUE(m_host->Save());
  EXPECT_EQ(m_folder.m_text.GetCString(), CString(u"green"));
}

TEST_F(ComboTest, SubBlocksAreListedLastFirstAndTheChosenOneIsTakenOverByTheDestination) {
  m_window.AddSubBlock(&m_chosen, 0, CString(u"Chosen"));
  m_folder.Add(u"a", u"Alpha");
  m_folder.Add(u"b", u"Beta");
  m_folder.Add(u"c", u"");
  // The destination's key picks the entry shown at first: a belongs to Alpha, which is entry 1
  // because the list runs backwards.
  m_chosen.m_key = CString(u"a");
  CZZVOKWindowCombo* item = AddComboItem(u"");
  item->SetLookupDestination(CVOKLookup(CString(u"Chosen")));
  CVOKDlgCtrlCombo* combo = MakeCombo();
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(item->GetType(), 1u);
  // A block without a label gets no entry.
  EXPECT_EQ(Entries(combo), (std::vector<std::u16string>{u"Beta", u"Alpha"}));
  EXPECT_EQ(combo->GetSelectedText(), CString(u"Alpha"));

  ASSERT_TRUE(platform::automation::SelectComboText(combo->GetComboWnd().GetHwnd(), u"Beta"));
  CVOKArrayPtr chosen;
  combo->GetSelectedObjects(chosen);
  ASSERT_EQ(chosen.GetCount(), 1);
  // Beta is entry 0 of the list but sub-block 1 of the folder, so the selection has to be resolved
  // to its block and not by position.
  EXPECT_EQ(chosen.GetAt(0), m_folder.GetSubBlockAt(1));
  EXPECT_TRUE(m_host->Save());
  EXPECT_EQ(m_chosen.m_key.GetCString(), CString(u"b"));
  EXPECT_EQ(m_chosen.m_name.GetCString(), CString(u"Beta"));
  // The controls are closed before the destination leaves the window, and it leaves before the
  // fixture destroys it.
  m_host.reset();
  m_window.RemoveSubBlock(&m_chosen);
}

TEST_F(ComboTest, AReadOnlyComboKeepsItsOwnFieldReadOnlyInTheWindowColour) {
  AddComboItem(u"InfoBlock.Text");
  m_window.SetComboEditReadOnly(kCombo);
  m_window.SetComboEditText(kCombo, CString(u"typed"));
  CVOKDlgCtrlCombo* combo = MakeCombo(CBS_DROPDOWN);
  // A second, ordinary edit in the same dialog shows that read-only is applied to the combo box's
  // own field alone.
  m_host->Add<CVOKDlgCtrl>(u"Edit", 1003, 0);
  ASSERT_TRUE(m_host->Open());
  HWND window = combo->GetComboWnd().GetHwnd();
  HWND field = GetDlgItem(window, kComboEditId);
  ASSERT_NE(field, nullptr);
  EXPECT_NE(GetWindowLongW(field, GWL_STYLE) & ES_READONLY, 0);
  EXPECT_EQ(GetWindowLongW(GetDlgItem(m_host->GetDialogHwnd(), 1003), GWL_STYLE) & ES_READONLY, 0);
  char16_t text[32] = {};
  GetWindowTextW(window, text, 32);
  EXPECT_EQ(std::u16string(text), u"typed");

  // A read-only edit asks its parent for colours with WM_CTLCOLORSTATIC, and the field's parent is
  // the combo box, so the message is sent there. Once the combo box is disabled, the answer must
  // be another brush.
  HDC dc = GetDC(window);
  EXPECT_EQ(SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(field)),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  EnableWindow(window, FALSE);
  EXPECT_NE(SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(field)),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  ReleaseDC(window, dc);
}

TEST_F(ComboTest, AResetListIsFilledAgainFromTheCurrentSources) {
  m_folder.Add(u"a", u"Alpha");
  AddComboItem(u"");
  CVOKDlgCtrlCombo* combo = MakeCombo();
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(Entries(combo), (std::vector<std::u16string>{u"Alpha"}));
  // Added after the list was filled, so Beta stays out until ResetContent empties the list and the
  // next exchange reads the sources again.
  m_folder.Add(u"b", u"Beta");
  // A further exchange keeps the filled list; its maps are empty then.
  EXPECT_TRUE(m_host->UpdateData(FALSE));
  EXPECT_EQ(Entries(combo), (std::vector<std::u16string>{u"Alpha"}));
  EXPECT_EQ(combo->GetKeyMapCount(), 0);
  EXPECT_TRUE(combo->ResetContent());
  EXPECT_TRUE(m_host->UpdateData(FALSE));
  EXPECT_EQ(Entries(combo), (std::vector<std::u16string>{u"Beta", u"Alpha"}));
  EXPECT_EQ(combo->GetKeyMapCount(), 2);
}

}  // namespace
}  // namespace dialog_tests

namespace dialog_tests {
namespace {

// The host replaces a combo box's entries by control ID; another kind of
// control or an unknown ID is refused.
TEST_F(ComboTest, TheHostSetsAComboBoxsStringsByControlID) {
  m_folder.Add(u"a", u"Alpha");
  AddComboItem(u"");
  CVOKDlgCtrlCombo* combo = MakeCombo();
  ASSERT_TRUE(m_host->Open());
  CVOKArrayString strings;
  strings.Add(u"Two");
  strings.Add(u"One");
  // The given strings replace Alpha and keep their own order.
  ASSERT_TRUE(m_host->SetComboStrings(kCombo, strings));
  EXPECT_EQ(Entries(combo), (std::vector<std::u16string>{u"Two", u"One"}));
  EXPECT_FALSE(m_host->SetComboStrings(kCombo + 1, strings));
  // The list calls look for a list control, so they refuse this ID although a combo box has it.
  EXPECT_EQ(m_host->GetListCtrl(kCombo), nullptr);
  EXPECT_FALSE(m_host->HasListRows(kCombo));
  CVOKArrayPtr none;
  EXPECT_FALSE(m_host->AddListItems(kCombo, none));
}

}  // namespace
}  // namespace dialog_tests
