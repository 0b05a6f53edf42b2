// PST file blocks and their records: the password kept in the secret store
// when the block is saved, and in memory only in a list's records; active
// PST files known by their configuration IDs.
#include "system/files/pst_files.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"
#include "system/classes.h"
#include "system/filesystem/file_system.h"

namespace {

using platform_test::AnyFileHolds;

class PSTFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
  }
  platform::ScopedMachineRoot root_;
};

TEST_F(PSTFilesTest, APSTFileSavesItsPasswordOnlyAsAReference) {
  CZIBVOKPSTFile file;
  EXPECT_EQ(file.GetClassID(), 13000031u);
  EXPECT_EQ(file.GetImageIndex(FALSE), 5);
  CVOKString extension;
  ASSERT_TRUE(file.ReadNamedValue(u"ExtensionDefault", &extension));
  EXPECT_EQ(extension.GetCString(), CString(u"pst"));
  file.SetFullPath(u"C:\\\\Mail\\\\archive.pst");
  file.GetPassword() = CString(u"Pst-Secret-42");
  file.SetConfigID(7);

  CVOKFileSystem files;
  ASSERT_TRUE(files.SaveBlockFile(u"C:\\\\pst.dat", &file)) << files.GetErrorCount();
  const std::u16string clear = u"Pst-Secret-42";
  EXPECT_FALSE(AnyFileHolds(root_.Path(), "Pst-Secret-42"));
  EXPECT_FALSE(AnyFileHolds(root_.Path(), std::string(reinterpret_cast<const char*>(clear.data()), clear.size() * 2)));

  CZIBVOKPSTFile back;
  ASSERT_TRUE(files.LoadBlockFile(u"C:\\\\pst.dat", &back)) << files.GetErrorCount();
  EXPECT_EQ(back.GetPassword().GetCString(), CString(u"Pst-Secret-42"));
}

TEST_F(PSTFilesTest, RecordsKeepThePasswordInMemoryAndActiveFilesTheirConfigID) {
  CZIBVOKPSTFile file;
  file.SetFullPath(u"C:\\\\Mail\\\\a.pst");
  file.GetPassword() = CString(u"pw");
  CZIBVOKPSTFileAssociated record;
  ASSERT_TRUE(record.SetFrom(&file));
  const auto* kept = DYNAMIC_DOWNCAST(CVOKString, record.GetValue(CZIBVOKPSTFileAssociated::kPasswordValueName));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetCString(), CString(u"pw"));
  // The password is no value the record lists: its text never holds it.
  CVOKArrayString names;
  record.GetValueNames(names);
  for (INT i = 0; i < names.GetCount(); ++i) {
    EXPECT_NE(names.GetAt(i).GetCString(), CString(CZIBVOKPSTFileAssociated::kPasswordValueName));
  }
  CVOKString text;
  ASSERT_TRUE(record.SaveToText(text));
  EXPECT_EQ(text.GetCString().Find(u"pw\\uE219"), -1);
  EXPECT_FALSE(record.SetFrom(nullptr));

  // An active file: keyed by its ConfigID, which its record takes.
  CZIBVOKPSTFileActive active;
  active.SetFullPath(u"C:\\\\Mail\\\\b.pst");
  active.GetPassword() = CString(u"other");
  CZIBVOKPSTFileActiveAssociated activeRecord;
  EXPECT_FALSE(activeRecord.SetFrom(&active));  // no ConfigID yet
  active.SetConfigID(31);
  ASSERT_TRUE(activeRecord.SetFrom(&active));
  EXPECT_EQ(activeRecord.m_configId.GetValue(), 31u);
  EXPECT_TRUE(activeRecord.m_password.IsEmpty());  // an active file's password is not kept
  const mDWORDID key(31);
  EXPECT_TRUE(active.IsUniqueKeyEqual(&key));
  CZIBVOKPSTFileActiveAssociated copy;
  ASSERT_TRUE(copy.SetFrom(&activeRecord));
  EXPECT_EQ(copy.m_configId.GetValue(), 31u);
  EXPECT_FALSE(copy.SetFrom(&file));  // a plain PST file has no ConfigID to give

  // The lists declare their blocks and records.
  CZIBVOKPSTFilesAssociated list;
  EXPECT_EQ(list.GetSourceObject(), RUNTIME_CLASS(CZIBVOKPSTFile));
  EXPECT_EQ(list.GetRecordClass(), RUNTIME_CLASS(CZIBVOKPSTFileAssociated));
  CZIBVOKPSTFilesActiveAssociated activeList;
  EXPECT_EQ(activeList.GetSourceObject(), RUNTIME_CLASS(CZIBVOKPSTFileActive));
  EXPECT_EQ(activeList.GetRecordClass(), RUNTIME_CLASS(CZIBVOKPSTFileActiveAssociated));
  ASSERT_NE(activeList.AddAssociatedFrom(&active), nullptr);
  EXPECT_EQ(activeList.GetCount(), 1);

  CZIBVOKMapiSessionLogonSettings logon;
  EXPECT_EQ(logon.GetClassID(), 13000316u);
  EXPECT_EQ(logon.GetLogonType(), 2u);
  CZPVOKPSTFilesSelected selected;
  EXPECT_EQ(selected.GetClassID(), 12000010u);
  EXPECT_TRUE(selected.IsKindOf(RUNTIME_CLASS(CZPVOKInfoBlockSubBlocks)));
}

}  // namespace
