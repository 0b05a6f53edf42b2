// The interval-log windows: one log lists its objects with their state in
// four columns; the list of logs needs the class of its logs.
#include "engine/assignment_interval_log.h"
#include "engine/assignment_interval_logs.h"
#include "platform/ui/controls/listview.h"
#include "config/files/file_blocks.h"
#include "testsupport/shipped_texts.h"
#include "windows/engine/interval_log_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Adds no state of its own: deriving gives these tests their own suite name, and gtest builds a
// fresh fixture for each of them.
class IntervalLogWindowsTest : public WindowsTest {};

TEST_F(IntervalLogWindowsTest, OneLogListsItsObjectsWithTheirState) {
  CZIBVOKAssignmentIntervalLogPSTFiles log;
  for (const char16_t* path : {u"C:\\Mail\\a.pst", u"C:\\Mail\\b.pst"}) {
    CZIBVOKFile file;
    file.SetFullPath(CString(path));
    // The file lives for one pass of the loop, while the record made from it stays in the log and
    // is still counted after the dialog has closed.
    CVOKInfoBlockAssociated* record = log.GetObjects().AddAssociatedFrom(&file);
    ASSERT_NE(record, nullptr) << ErrorsOf(log.GetObjects());
    record->m_displayName = CString(path);
  }
  CZWIBVOKAssignmentIntervalLogPSTFiles window;
  EXPECT_TRUE(window.IsKeepOwnBlock());
  // The log lives in memory here: there is no file to read it from.
  window.SetNoRead(TRUE);
  // The lambda runs against the open dialog and has to close it itself; the OK click at its end is
  // what the TRUE result below stands for.
  const BOOL result = ShowDriven(window, &log, CZWIBVOKAssignmentIntervalLog::kTemplate, [&](HWND dialog) {
    HWND list = Control(dialog, CZWIBVOKAssignmentIntervalLog::kObjectList);
    // EXPECT rather than ASSERT: a failed ASSERT would return from the lambda before the click on
    // OK and leave the dialog open.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    automation::Click(Control(dialog, IDOK));
  });
  EXPECT_TRUE(result) << ErrorsOf(window);
  EXPECT_EQ(log.GetObjects().GetCount(), 2);
  // The downcast gives null for a missing item as well as for one of another class, so the one
  // assertion below covers both. The columns belong to the item object, so they can be read after
  // the dialog is gone.
  CZZVOKWindowList* list =
      DYNAMIC_DOWNCAST(CZZVOKWindowList, window.GetItem(CZWIBVOKAssignmentIntervalLog::kObjectList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetColumns().GetSubBlockCount(), 4);
}

TEST_F(IntervalLogWindowsTest, TheListOfLogsNeedsTheClassOfItsLogs) {
  CZIBVOKAssignmentIntervalLogs logs;
  CZWIBVOKAssignmentIntervalLogs window;
  window.SetNoRead(TRUE);
  window.SetShownBlock(&logs);
  ASSERT_TRUE(window.ReadListedConfigs(&logs, nullptr)) << ErrorsOf(window);
  // The second read is deliberate. If each read appended its columns, the count checked below
  // would be 8 instead of 4.
  ASSERT_TRUE(window.ReadListedConfigs(&logs, nullptr)) << ErrorsOf(window);
  EXPECT_EQ(window.GetItems().GetSubBlockCount(), 3);
  // The logs name the list's columns, once however often it is read: the
  // state, the start and end, and how many objects.
  auto* list = DYNAMIC_DOWNCAST(CZZVOKWindowList, window.GetItem(CZWIBVOKAssignmentIntervalLogs::kLogList));
  ASSERT_NE(list, nullptr);
  CVOKWindowColumns& columns = list->GetColumns();
  ASSERT_EQ(columns.GetColumnCount(), 4);
  // Three headings stand against four types because the heading of the fourth column depends on
  // the kind of log. The loop therefore compares headings for indexes 0 to 2 and types for 0 to 3;
  // the next test covers the fourth heading.
  const DWORD headings[] = {15001199, 15001197, 15001198};
  const DWORD types[] = {1, 3, 3, 2};
  for (INT i = 0; i < 4; ++i) {
    if (i < 3) {
      EXPECT_EQ(columns.GetColumnAt(i)->GetHeadingID(), headings[i]) << i;
    }
    EXPECT_EQ(columns.GetColumnAt(i)->GetType(), types[i]) << i;
  }
  EXPECT_TRUE(columns.GetColumnAt(3)->GetLookup().IsEqualTo(CVOKLookup(CString(u"AssociatedObjects.SubBlocksTotal"))));
  window.SetShownBlock(nullptr);
  CVOKInfoBlock plain;
  // A second window is used so that the error code can come only from the refused read, not from
  // the two reads that succeeded before it.
  CZWIBVOKAssignmentIntervalLogs refusing;
  EXPECT_FALSE(refusing.ReadListedConfigs(&plain, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
}

TEST_F(IntervalLogWindowsTest, EachKindCountsItsObjectsUnderItsOwnHeading) {
  struct Case {
    CZIBVOKAssignmentIntervalLog* log;
    DWORD heading;
  };
  CZIBVOKAssignmentIntervalLogPSTFiles pst;
  CZIBVOKAssignmentIntervalLogExchangeMailboxes mailboxes;
  CZIBVOKAssignmentIntervalLogMapiPublicFolders folders;
  for (const Case& c : {Case{&pst, 15001208}, Case{&mailboxes, 15001206}, Case{&folders, 15001207}}) {
    // A new set of columns for each kind, so that 4 is what one call leaves. With a shared set the
    // later kinds would be measured on top of the earlier ones.
    CVOKWindowColumns columns;
    c.log->UpdateSummaryItems(&columns);
    ASSERT_EQ(columns.GetColumnCount(), 4);
    EXPECT_EQ(columns.GetColumnAt(3)->GetHeadingID(), c.heading);
    EXPECT_EQ(columns.GetColumnAt(3)->GetType(), 2u);
  }
}

// The headings of a list control as it shows them.
std::vector<std::u16string> Headings(HWND list) {
  std::vector<std::u16string> headings;
  // The loop has no upper limit; it ends when the control reports no column at the index. For a
  // list of four columns, 0 to 3 are read and 4 breaks out.
  for (int column = 0;; ++column) {
    // Cleared on each pass and 128 characters long with the terminator, so a heading of more than
    // 127 characters would come back cut.
    char16_t text[128] = {};
    LVCOLUMNW data{};
    data.mask = LVCF_TEXT;
    data.pszText = text;
    data.cchTextMax = 128;
    if (!SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&data))) break;
    headings.push_back(text);
  }
  return headings;
}

// Each kind's window of one log, in the words the product ships: its
// heading and list label name the kind, and the list's columns are the
// object, its state, start and end.
TEST_F(IntervalLogWindowsTest, EachKindOfLogShowsItsObjectsInTheShippedWords) {
  // The texts are loaded before the windows are made, because the headings, labels and column
  // names expected below are compared with these words.
  ASSERT_TRUE(shipped_texts::Load(m_app));
  CZIBVOKAssignmentIntervalLogPSTFiles pst;
  CZIBVOKAssignmentIntervalLogExchangeMailboxes mailboxes;
  CZIBVOKAssignmentIntervalLogMapiPublicFolders folders;
  CZWIBVOKAssignmentIntervalLogPSTFiles pstWindow;
  CZWIBVOKAssignmentIntervalLogExchangeMailboxes mailboxesWindow;
  CZWIBVOKAssignmentIntervalLogExchangePublicFolders foldersWindow;
  // The pointers own nothing: the logs and windows declared above must outlive the table.
  struct Case {
    CZIBVOKAssignmentIntervalLog* log;
    CZWIBVOKAssignmentIntervalLog* window;
    std::u16string heading;
    std::u16string label;
  };
  const Case cases[] = {
      {&pst, &pstWindow, u"Interval log of PST files", u"PST file"},
      {&mailboxes, &mailboxesWindow, u"Interval log of mailboxes", u"Mailbox"},
      {&folders, &foldersWindow, u"Interval log of public folders", u"Public folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.heading).ToUtf8());
    // The same file path serves for mailboxes and public folders too. The test needs one object in
    // the list, whatever its source, and compares the words around it.
    CZIBVOKFile file;
    file.SetFullPath(CString(u"C:\\Mail\\a.pst"));
    CVOKInfoBlockAssociated* record = c.log->GetObjects().AddAssociatedFrom(&file);
    ASSERT_NE(record, nullptr) << ErrorsOf(c.log->GetObjects());
    record->m_displayName = CString(u"First object");
    c.window->SetNoRead(TRUE);
    const BOOL shown = ShowDriven(*c.window, c.log, CZWIBVOKAssignmentIntervalLog::kTemplate, [&](HWND dialog) {
      EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKAssignmentIntervalLog::kHeadingLabel)), c.heading);
      EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKAssignmentIntervalLog::kListLabel)), c.label);
      HWND list = Control(dialog, CZWIBVOKAssignmentIntervalLog::kObjectList);
      // The inner parentheses keep the commas of the braced list from being taken as macro
      // arguments. The comparison covers order and number, so an extra column fails as well.
      EXPECT_EQ(Headings(list), (std::vector<std::u16string>{u"Name", u"Status", u"Started", u"Ended"}));
      EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
      automation::Click(Control(dialog, IDOK));
    });
    EXPECT_TRUE(shown) << ErrorsOf(*c.window);
  }
}

}  // namespace
}  // namespace windows_tests
