// The associated-objects array as an array of records with values: the table
// form with processing records, the version-7 rows form, find-or-add.
#include <gtest/gtest.h>

#include "infoblock/associated/associated.h"
#include "infoblock/classes.h"

namespace {

// A record kind that comes with its processing record, as the kinds of the
// processing layers are made.
class CTestProcessedRecord : public CVOKInfoBlockAssociatedKey {
  DECLARE_DYNCREATE(CTestProcessedRecord)

 public:
  CTestProcessedRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
  CVOKInfoBlockAssociatedProcessing* Processing() const {
    return static_cast<CVOKInfoBlockAssociatedProcessing*>(GetProcessing());
  }
};

IMPLEMENT_DYNCREATE(CTestProcessedRecord, CVOKInfoBlockAssociated)

class AssociatedTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    list.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CTestProcessedRecord));
  }
  CTestProcessedRecord* Add(const char16_t* key, const char16_t* name, DWORD status) {
    auto* record = static_cast<CTestProcessedRecord*>(list.AddNewAssociated());
    record->m_key = key;
    record->m_displayName = name;
    record->Processing()->m_status.SetValue(status);
    record->Processing()->m_reportFile = CString(u"r\uE646\uE219") + key;  // separators inside a value
    return record;
  }
  CVOKInfoBlocksAssociated list;
};

TEST_F(AssociatedTableTest, TheArrayIsOfTheRecordsWithValuesFamily) {
  CVOKArrayInfoBlockAssociated& records = list.GetRecords();
  EXPECT_TRUE(records.IsKindOf(RUNTIME_CLASS(CVOKArrayObjectWithValues)));
  EXPECT_EQ(records.GetElementClass(), RUNTIME_CLASS(CTestProcessedRecord));
  EXPECT_TRUE(records.IsValueName(u"displayname"));
  EXPECT_EQ(records.GetValueClass(u"UniqueKey"), RUNTIME_CLASS(CVOKString));
  // Like every array of records, it keeps the root's answer to IsEmpty;
  // emptiness is told by the count.
  EXPECT_TRUE(records.IsEmpty());
  Add(u"b", u"Bee", 0);
  Add(u"a", u"Ay", 1);
  EXPECT_TRUE(records.IsEmpty());
  EXPECT_EQ(records.GetCount(), 2);
  ASSERT_TRUE(records.SortByValue(u"UniqueKey", FALSE));
  EXPECT_EQ(list.GetAt(0)->m_displayName.GetCString(), CString(u"Ay"));
  EXPECT_EQ(list.GetAt(1)->GetOwnerList(), &list);
}

TEST_F(AssociatedTableTest, TableFormRoundTripKeepsProcessingRecords) {
  Add(u"k1", u"One", 1);
  Add(u"k2", u"", 4)->Processing()->m_removed.SetValue(TRUE);
  CVOKString text;
  ASSERT_TRUE(list.GetRecords().SaveToText(text));
  EXPECT_EQ(text.GetCString().Left(2), CString(u"9\uE646"));
  EXPECT_GE(text.GetCString().Find(u"\uE219InfoBlockAssociatedProcessing\uE646"), 0);

  CVOKInfoBlocksAssociated other;
  other.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CTestProcessedRecord));
  ASSERT_TRUE(other.GetRecords().LoadFromText(text));
  ASSERT_EQ(other.GetCount(), 2);
  for (INT i = 0; i < 2; ++i) {
    auto* mine = static_cast<CTestProcessedRecord*>(list.GetAt(i));
    auto* read = static_cast<CTestProcessedRecord*>(other.GetAt(i));
    EXPECT_EQ(read->m_key.GetCString(), mine->m_key.GetCString());
    EXPECT_EQ(read->m_displayName.GetCString(), mine->m_displayName.GetCString());
    EXPECT_EQ(read->Processing()->m_status.GetValue(), mine->Processing()->m_status.GetValue());
    EXPECT_EQ(read->Processing()->m_reportFile.GetCString(), mine->Processing()->m_reportFile.GetCString());
    EXPECT_EQ(read->Processing()->m_removed.GetValue(), mine->Processing()->m_removed.GetValue());
    EXPECT_EQ(read->GetOwnerList(), &other);
  }
  // Written again, the same text.
  CVOKString again;
  ASSERT_TRUE(other.GetRecords().SaveToText(again));
  EXPECT_EQ(again.GetCString(), text.GetCString());
  // The empty list is the empty text, and reads back empty.
  list.RemoveAllSubBlocks();
  ASSERT_TRUE(list.GetRecords().SaveToText(text));
  EXPECT_TRUE(text.GetCString().IsEmpty());
  ASSERT_TRUE(other.GetRecords().LoadFromText(text));
  EXPECT_EQ(other.GetCount(), 0);
}

TEST_F(AssociatedTableTest, VersionSevenTextIsReadThroughTheTableReader) {
  // Pinned: "7", then one row per record, its values in the order of the
  // record's value names (UniqueKey, DisplayName, paths), each ending at U+E291.
  const CVOKString text(u"7\uE646k1\uE291First\uE291ext\\a.xml\uE291a.xml\uE291\uE646k2\uE291Second\uE291\uE291\uE291");
  CVOKArrayInfoBlockAssociated& records = list.GetRecords();
  ASSERT_TRUE(records.LoadFromText(text));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(static_cast<CTestProcessedRecord*>(list.GetAt(0))->m_key.GetCString(), CString(u"k1"));
  EXPECT_EQ(list.GetAt(0)->m_displayName.GetCString(), CString(u"First"));
  EXPECT_EQ(list.GetAt(0)->m_externalPath.GetCString(), CString(u"ext\\a.xml"));
  EXPECT_EQ(list.GetAt(0)->m_externalMainFile.GetCString(), CString(u"a.xml"));
  EXPECT_EQ(list.GetAt(1)->m_displayName.GetCString(), CString(u"Second"));
  EXPECT_EQ(list.GetAt(1)->GetOwnerList(), &list);
  // Directly too; other arrays of the family refuse the form.
  ASSERT_TRUE(records.ReadVersion7Text(text));
  EXPECT_EQ(list.GetCount(), 2);
  CVOKEventLogItems lines;
  EXPECT_FALSE(lines.LoadFromText(text));
  // A row with more values than the record has names is refused.
  EXPECT_FALSE(records.ReadVersion7Text(CVOKString(u"7\uE646a\uE291b\uE291c\uE291d\uE291e\uE291")));
}

TEST_F(AssociatedTableTest, FindOrAddProcessing) {
  CVOKArrayInfoBlockAssociated& records = list.GetRecords();
  const CVOKString key(u"K1");
  EXPECT_EQ(records.FindOrAddProcessing(&key, FALSE), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  // A block with that key makes the new record.
  CVOKString blockKey(u"K1");
  CVOKInfoBlock block;
  block.SetUniqueKeyDataItem(&blockKey, CVOKInfoBlock::kItemSaved);
  CVOKInfoBlockAssociated* added = records.FindOrAddProcessing(&block, TRUE);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(added->GetOwnerList(), &list);
  EXPECT_EQ(records.FindOrAddProcessing(&key, TRUE), added);
  const CVOKString lower(u"k1");
  EXPECT_EQ(records.FindOrAddProcessing(&lower, FALSE), added);  // text keys ignore case
  // An object the record cannot be assigned from leaves nothing behind.
  const mDWORD number(5);
  EXPECT_EQ(records.FindOrAddProcessing(&number, TRUE), nullptr);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(records.FindOrAddProcessing(nullptr, TRUE), nullptr);
}

}  // namespace
