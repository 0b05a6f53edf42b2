// File records write their values into the file blocks they stand for, and only
// into blocks of their own kind.
#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "infoblock/associated/file_records.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"

namespace {

TEST(FileRecordsApplyTest, RecordsWriteIntoBlocksOfTheirKindOnly) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CZIBVOKFileAssociated record;
  record.m_fullPath = CString(u"C:\\data\\a.pst");
  record.m_size.SetValue(4096);
  record.m_creationTime.SetDateTime(2020, 5, 6, 7, 8, 9);
  record.m_lastModified.SetDateTime(2021, 1, 1, 0, 0, 0);

  CZIBVOKFile file;
  ASSERT_TRUE(record.SetFromInfoBlock(&file));
  EXPECT_EQ(file.GetFullPath().GetCString(), CString(u"C:\\data\\a.pst"));
  EXPECT_EQ(static_cast<const mSIZE*>(file.GetDataItem(u"Size"))->GetValue(), 4096u);
  EXPECT_EQ(static_cast<const CVOKTime*>(file.GetDataItem(u"CreationTime"))->GetYear(), 2020);
  // "LastModified" is not written.
  EXPECT_NE(static_cast<const CVOKTime*>(file.GetDataItem(u"LastModified"))->GetYear(), 2021);

  // A file-object record writes the path into any file-system object.
  CZIBVOKFileObjectAssociated object;
  object.m_fullPath = CString(u"C:\\other");
  ASSERT_TRUE(object.SetFromInfoBlock(&file));
  EXPECT_EQ(file.GetFullPath().GetCString(), CString(u"C:\\other"));

  // The wrong kind of block, or none: FALSE and nothing written.
  CZIBVOKFileObject folder;
  folder.SetFullPath(u"C:\\kept");
  EXPECT_FALSE(record.SetFromInfoBlock(&folder));
  EXPECT_EQ(folder.GetFullPath().GetCString(), CString(u"C:\\kept"));
  CVOKInfoBlock plain;
  EXPECT_FALSE(object.SetFromInfoBlock(&plain));
  EXPECT_FALSE(object.SetFromInfoBlock(nullptr));
}

}  // namespace
