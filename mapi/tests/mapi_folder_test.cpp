// Folder blocks: the image a folder shows for its container class, the
// folder lists' classes, and the records that name folders.
#include "mapi/folders/mapi_folder.h"

#include <gtest/gtest.h>

#include "mapi/classes.h"

namespace {

constexpr DWORD kTagContainerClass = 0x3613001F;  // PR_CONTAINER_CLASS_W

TEST(MapiFolderTest, TheImageFollowsTheContainerClassIgnoringCase) {
  InitMapiLibrary();
  const struct {
    const char16_t* containerClass;  // null: the folder has none
    int image;
  } cases[] = {
      {u"IPF.Appointment", 44}, {u"ipf.contact", 48}, {u"IPF.Task", 43}, {u"IPF.JOURNAL", 46},
      {u"IPF.StickyNote", 45},  {u"IPF.Note", 0},     {u"", 0},          {nullptr, 0},
  };
  for (const auto& entry : cases) {
    CZIBVOKMapiFolder folder;
    if (entry.containerClass != nullptr) {
      CZIBVOKMapiPropAssociated* cached = folder.GetPropCache().FindByTag(kTagContainerClass, TRUE);
      ASSERT_NE(cached, nullptr);
      cached->m_value.HoldObject(new CVOKString(entry.containerClass), TRUE);
    }
    EXPECT_EQ(folder.GetImageIndex(FALSE), entry.image)
        << (entry.containerClass != nullptr ? CString(entry.containerClass).ToUtf8() : std::string("none"));
    // A class that cannot be read records nothing.
    EXPECT_EQ(folder.GetErrorCount(), 0);
  }
}

TEST(MapiFolderTest, PublicFoldersHoldPublicFoldersAndTheirRecordsShowNoImage) {
  InitMapiLibrary();
  CZIBVOKMapiFolder folder;
  EXPECT_EQ(folder.GetSubfolders().GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKMapiFolder));
  CZIBVOKMapiPublicFolder publicFolder;
  EXPECT_EQ(publicFolder.GetSubfolders().GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKMapiPublicFolder));
  CZIBVOKMapiPublicFolders publicList;
  EXPECT_EQ(publicList.GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKMapiPublicFolder));

  // A folder is named by its entry ID in the records.
  CZIBVOKMapiFoldersAssociated records;
  const BYTE id[] = {1, 2, 3, 4};
  folder.GetEntryID().SetData(id, sizeof id);
  CVOKInfoBlockAssociated* record = records.AddAssociated(&folder);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiFolderAssociated)));
  EXPECT_TRUE(static_cast<CZIBVOKMapiFolderAssociated*>(record)->m_entryId.IsEqualData(folder.GetEntryID()));
  CZIBVOKMapiPublicFoldersAssociated publicRecords;
  EXPECT_EQ(publicRecords.GetImageIndex(FALSE), 0);
}

}  // namespace
