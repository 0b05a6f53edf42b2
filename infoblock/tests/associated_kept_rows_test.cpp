// A list that keeps its entries' rows between saves (an interval log's)
// writes exactly the table a list without kept rows writes, whatever changed
// in between: one entry's processing record, a path in case only, entries
// added, removed, reordered or read back, a processing record replaced or
// dropped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "infoblock/associated/associated.h"
#include "infoblock/classes.h"
#include "infoblock/associated/file_records.h"

namespace {

// The constructor attaches the processing record, so an entry made through its runtime class
// already has one and ProcessingOf returns an object the tests can write to.
class CKeptFileRecord : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CKeptFileRecord)

 public:
  CKeptFileRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
};
IMPLEMENT_DYNCREATE(CKeptFileRecord, CZIBVOKFileAssociated)

CVOKInfoBlockAssociatedProcessing* ProcessingOf(CVOKInfoBlockAssociated* entry) {
  // The cast is unchecked and passes a null on, so an entry whose processing record was dropped
  // needs a new one before a caller writes through the result.
  return static_cast<CVOKInfoBlockAssociatedProcessing*>(entry->GetProcessing());
}

class AssociatedKeptRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    m_list.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CKeptFileRecord));
    m_list.SetKeepRows(TRUE);
    for (int i = 0; i < 5; ++i) Add(i);
  }
  // The digit is computed as u'0' + i, so i must stay within 0 to 9. For i = 4 the entry gets path
  // C:\Files\F4, size 4000, creation day 5 May, status 4 % 3 = 1 and start 09:04.
  CKeptFileRecord* Add(int i) {
    auto* entry = static_cast<CKeptFileRecord*>(m_list.AddNewAssociated());
    entry->m_fullPath = CString(u"C:\\Files\\F") + CString(std::u16string(1, static_cast<char16_t>(u'0' + i)));
    entry->m_size.SetValue(static_cast<ULONGLONG>(i) * 1000);
    entry->m_creationTime = CVOKTime(2024, 5, 1 + i, 8, 0, 0);
    ProcessingOf(entry)->m_status.SetValue(static_cast<DWORD>(i % 3));
    ProcessingOf(entry)->m_start = CVOKTime(2024, 6, 1, 9, i, 0);
    return entry;
  }
  // Row keeping is switched back on before returning, so the next change is made to a list that
  // keeps rows, whichever way this save ran. The save is checked with EXPECT_TRUE because the
  // ASSERT macros cannot be used in a function that returns a value.
  std::u16string Saved(BOOL keep) {
    m_list.SetKeepRows(keep);
    CVOKString text;
    EXPECT_TRUE(m_list.GetRecords().SaveToText(text));
    m_list.SetKeepRows(TRUE);
    return std::u16string(text.GetCString().view());
  }

  CVOKInfoBlocksAssociated m_list;
};

TEST_F(AssociatedKeptRowsTest, SavedTextIsTheTextSavedWithoutKeptRows) {
  struct Step {
    const char* name;
    std::function<void()> apply;
  };
  // The steps build on each other, and each index means the position at that moment. After the add
  // and the two removals the entries are F1, F3, F4 and F7, with sizes 1000, 3000, 4000 and 7000,
  // which is what the sort starts from.
  const std::vector<Step> steps = {
      {"nothing changed", [] {}},
      {"an entry started",
       [&] {
         ProcessingOf(m_list.GetAt(1))->m_status.SetValue(3);
         ProcessingOf(m_list.GetAt(1))->m_start = CVOKTime(2024, 6, 2, 10, 0, 0);
       }},
      {"an entry ended",
       [&] {
         ProcessingOf(m_list.GetAt(1))->m_status.SetValue(1);
         ProcessingOf(m_list.GetAt(1))->m_end = CVOKTime(2024, 6, 2, 10, 0, 1);
       }},
      {"a report file with separators", [&] { ProcessingOf(m_list.GetAt(2))->m_reportFile = u"r\uE646\uE219.htm"; }},
      {"an entry marked removed", [&] { ProcessingOf(m_list.GetAt(3))->m_removed.SetValue(TRUE); }},
      {"a path in case only", [&] { static_cast<CKeptFileRecord*>(m_list.GetAt(0))->m_fullPath = u"C:\\FILES\\F0"; }},
      {"an entry added", [&] { Add(7); }},
      {"an entry removed", [&] { ASSERT_TRUE(m_list.RemoveAssociated(m_list.GetAt(2))); }},
      {"the first entry removed", [&] { ASSERT_TRUE(m_list.RemoveAssociated(m_list.GetAt(0))); }},
      {"entries reordered", [&] { ASSERT_TRUE(m_list.GetRecords().SortByValue(u"Size", TRUE)); }},
      {"a processing record replaced",
       [&] {
         auto* processing = new CVOKInfoBlockAssociatedProcessing;
         processing->m_status.SetValue(4);
         m_list.GetAt(1)->SetProcessing(processing);
       }},
      {"the first entry without a processing record", [&] { m_list.GetAt(0)->SetProcessing(nullptr); }},
      {"entries read back from the saved text",
       [&] {
         // The step before left this entry without a processing record, and the status write below
         // would go through a null pointer.
         m_list.GetAt(0)->SetProcessing(new CVOKInfoBlockAssociatedProcessing);
         // The text is taken before the status changes to 2, so the load has to bring back the
         // earlier state over an entry that has been modified since.
         const CVOKString text(CString(Saved(FALSE)));
         ProcessingOf(m_list.GetAt(0))->m_status.SetValue(2);
         ASSERT_TRUE(m_list.GetRecords().LoadFromText(text));
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // An ASSERT that fails inside a step leaves only that lambda; the comparisons below still run,
    // and the trace names the step.
    step.apply();
    const std::u16string without = Saved(FALSE);
    // Two saves with kept rows are compared: the first follows the change, the second follows a
    // save with nothing changed in between.
    EXPECT_EQ(Saved(TRUE), without);
    EXPECT_EQ(Saved(TRUE), without);
  }
}

}  // namespace
