// File records: their values by name, clearing, comparison, the table form,
// creation by class ID.
#include <gtest/gtest.h>

#include <memory>

#include "core/seams.h"
#include "infoblock/classes.h"
#include "infoblock/associated/file_records.h"
#include "registry/binding.h"

namespace {

// A file record with a text key, as the kinds of other layers have.
class CTestKeyedFile : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CTestKeyedFile)

 public:
  // Returns the member's address, so this key is never a null pointer. A record whose key was not
  // set hands out an empty string instead, and the first comparison below shows that two empty
  // keys do not count as a match.
  const CVOKObject* GetUniqueKey() const override { return &m_key; }
  CVOKString m_key;
};

IMPLEMENT_DYNCREATE(CTestKeyedFile, CZIBVOKFileAssociated)

CString Names(const CVOKObjectWithValues& record) {
  // Each name is followed by a semicolon, the last one too, so one string comparison checks count,
  // order and spelling. An expected text must therefore end in a semicolon.
  CVOKArrayString names;
  record.GetValueNames(names);
  CString joined;
  for (INT i = 0; i < names.GetCount(); ++i) joined += names.GetAt(i).GetCString() + u";";
  return joined;
}

TEST(FileRecordsTest, ValuesByName) {
  CZIBVOKFileAssociated file;
  // The list is compared with exact letter case, while the lookups below find "fullpath" and
  // "SIZE" in any case. GetValue hands out the address of the member itself, so writing through it
  // changes the record.
  EXPECT_EQ(Names(file), CString(u"Size;CreationTime;LastModified;ExtraData;FullPath;Name;"
                                 u"DisplayName;ExternalConfigFileRelativePath;ExternalMainObjectFilename;"));
  EXPECT_EQ(file.GetValue(u"fullpath"), &file.m_fullPath);
  EXPECT_EQ(file.GetValue(u"Name"), &file.m_name);
  EXPECT_EQ(file.GetValue(u"SIZE"), &file.m_size);
  EXPECT_EQ(file.GetValue(u"CreationTime"), &file.m_creationTime);
  EXPECT_EQ(file.GetValue(u"LastModified"), &file.m_lastModified);
  EXPECT_EQ(file.GetValue(u"ExtraData"), &file.m_extraData);
  EXPECT_EQ(file.GetValue(u"DisplayName"), &file.m_displayName);
  EXPECT_EQ(file.GetValue(u"Path"), nullptr);
  EXPECT_EQ(file.m_size.GetValue(), 0u);
  EXPECT_EQ(file.m_extraData.GetValue(), 0u);

  CZIBVOKFileObjectAssociated object;
  // This record lists the five path and name values; the file record above lists its own four
  // first and then the same five in the same order.
  EXPECT_EQ(Names(object),
            CString(u"FullPath;Name;DisplayName;ExternalConfigFileRelativePath;ExternalMainObjectFilename;"));
  EXPECT_EQ(object.GetValue(u"Size"), nullptr);
}

TEST(FileRecordsTest, ClearAssignAndTableForm) {
  CZIBVOKFileAssociated file;
  file.m_displayName = u"report.txt";
  file.m_fullPath = u"C:\\data\\report.txt";
  file.m_name = u"report.txt";
  file.m_size.SetValue(4096);
  file.m_extraData.SetValue(7);
  file.m_lastModified.SetDateTime(2024, 5, 17, 10, 30, 0);

  CZIBVOKFileAssociated copy;
  // The source values differ from those of a new record (4096 against 0, 7 against 0), so a field
  // that was not carried over would show.
  ASSERT_TRUE(copy.SetFrom(&file));
  EXPECT_EQ(copy.m_fullPath.GetCString(), file.m_fullPath.GetCString());
  EXPECT_EQ(copy.m_size.GetValue(), 4096u);
  EXPECT_EQ(copy.m_extraData.GetValue(), 7u);

  CVOKString text;
  ASSERT_TRUE(file.SaveToText(text));
  CZIBVOKFileAssociated read;
  ASSERT_TRUE(read.LoadFromText(text));
  EXPECT_EQ(read.m_name.GetCString(), CString(u"report.txt"));
  EXPECT_EQ(read.m_fullPath.GetCString(), file.m_fullPath.GetCString());
  EXPECT_EQ(read.m_size.GetValue(), 4096u);
  // The date numbers are compared exactly, without a tolerance, so the text form must bring back
  // the very same value.
  EXPECT_EQ(read.m_lastModified.GetDate(), file.m_lastModified.GetDate());
  EXPECT_EQ(read.m_lastModified.GetYear(), 2024);

  // Clearing comes last because the checks above compare the copy and the loaded record with this
  // one.
  ASSERT_TRUE(file.Clear());
  EXPECT_TRUE(file.m_fullPath.GetCString().IsEmpty());
  EXPECT_TRUE(file.m_name.GetCString().IsEmpty());
  EXPECT_TRUE(file.m_displayName.GetCString().IsEmpty());
  EXPECT_EQ(file.m_size.GetValue(), 0u);
  EXPECT_EQ(file.m_extraData.GetValue(), 0u);
  EXPECT_EQ(file.m_lastModified.GetDate(), 0.0);
}

TEST(FileRecordsTest, CompareByKeyThenByPath) {
  CTestKeyedFile a;
  CTestKeyedFile b;
  // The return value tells whether a comparison was possible, and outcome holds the answer: 1 for
  // equal, 0 for different. Minus one is neither, so it shows that a refused comparison left
  // outcome alone.
  int outcome = -1;
  // Neither keys nor paths: not comparable.
  EXPECT_FALSE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, -1);
  // Paths differing in letter case only are equal.
  a.m_fullPath = u"C:\\Data\\A.TXT";
  b.m_fullPath = u"c:\\data\\a.txt";
  ASSERT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 1);
  b.m_fullPath = u"c:\\data\\b.txt";
  ASSERT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 0);
  // Equal keys win over different paths; different keys over equal paths.
  a.m_key = u"id";
  b.m_key = u"id";
  ASSERT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 1);
  b.m_key = u"other";
  b.m_fullPath = a.m_fullPath;
  ASSERT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 0);
  // A plain file-object record compares too (by path: it has no key).
  CZIBVOKFileObjectAssociated object;
  object.m_fullPath = u"C:\\DATA\\a.txt";
  // The other side does have a key ("id"), but one key alone is not enough, so the paths decide,
  // again ignoring case.
  ASSERT_TRUE(object.Compare(&a, outcome));
  EXPECT_EQ(outcome, 1);
  // Another kind of object is refused.
  CVOKInfoBlockAssociated entry;
  outcome = -1;
  EXPECT_FALSE(a.Compare(&entry, outcome));
  EXPECT_FALSE(a.Compare(nullptr, outcome));
  EXPECT_EQ(outcome, -1);
}

TEST(FileRecordsTest, TheRegistryCreatesThemByID) {
  InitInfoBlockLibrary();
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords};
  RegisterAllClasses(libraries);
  EXPECT_EQ(ClassRegistryGetClass(13000403), RUNTIME_CLASS(CZIBVOKFileObjectAssociated));
  EXPECT_EQ(ClassRegistryGetClass(13000405), RUNTIME_CLASS(CZIBVOKFileAssociated));
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CZIBVOKFileAssociated)->CreateObject());
  EXPECT_TRUE(made != nullptr && made->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated)));
  // Registration is process-wide, so it is run again without a list once the checks are done;
  // otherwise the short list above would stay in force for later tests.
  RegisterAllClasses();
}

}  // namespace

namespace {

TEST(FileRecordsTest, AListOfFileRecords) {
  InitInfoBlockLibrary();
  CVOKInfoBlocksAssociated list;
  // The second class decides what AddNewAssociated creates, and the static_cast below relies on it
  // being the file record.
  list.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CZIBVOKFileAssociated));
  auto* file = static_cast<CZIBVOKFileAssociated*>(list.AddNewAssociated());
  ASSERT_NE(file, nullptr);
  file->m_fullPath = u"C:\\data\\a.txt";
  file->m_size.SetValue(12);
  EXPECT_EQ(list.GetFileAssociatedAt(0), file);
  EXPECT_EQ(list.GetFileAssociatedAt(1), nullptr);

  CVOKString text;
  ASSERT_TRUE(list.GetRecords().SaveToText(text));
  CVOKInfoBlocksAssociated other;
  // The receiving list gets the same classes before it loads, so that the loaded entries can be
  // reached as file records.
  other.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CZIBVOKFileAssociated));
  ASSERT_TRUE(other.GetRecords().LoadFromText(text));
  ASSERT_EQ(other.GetCount(), 1);
  ASSERT_NE(other.GetFileAssociatedAt(0), nullptr);
  EXPECT_EQ(other.GetFileAssociatedAt(0)->m_fullPath.GetCString(), CString(u"C:\\data\\a.txt"));
  EXPECT_EQ(other.GetFileAssociatedAt(0)->m_size.GetValue(), 12u);

  // The new class applies to the next entry added. Index 1 then exists, unlike in the earlier
  // check, and still gives null because of its kind.
  list.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  list.AddNewAssociated();
  EXPECT_EQ(list.GetFileAssociatedAt(1), nullptr);  // not a file record
}

}  // namespace
