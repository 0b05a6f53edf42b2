// A mailbox folder's place copied into an archive file: the folder is the
// source, the store the destination; the folders of its path are made in the
// archive, the ones there already are reused, and the other order is
// refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/folders/folder_actions.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/sessions/session_stores.h"
#include "mapiactions/stores/store_actions.h"
#include "mapiactions/tests/mapi_store_fixture.h"
#include "platform/mapi/store/store_backend.h"
#include "system/files/pst_files.h"

namespace {

// Copies the place of a nested mailbox folder into an archive file twice and checks that the
// second run reuses what the first one made. SetUp logs one session on to a mailbox profile and
// another on to Copy.pst, then opens the archive's one store. The test makes two nested folders
// below the mailbox's Inbox and hands the deeper one to the copy action as source, with the store
// as destination. At the end it drops the archive session and reads the file through the storage
// backend, so the last checks count stored folders and not blocks in memory.
class FolderStructureCopyTest : public mapi_store_test::MapiStoreFixture {
 protected:
  void SetUp() override {
    MapiStoreFixture::SetUp();
    MakeMailboxProfile(u"Mailbox", u"user001", u"MAIL01");
    m_mailbox = std::make_unique<CZIBVOKMapiSession>();
    m_mailbox->GetProfile().GetDisplayName() = CString(u"Mailbox");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(m_mailbox.get())) << mapi_store_test::Codes(logon);

    m_archive = std::make_unique<CZIBVOKMapiSession>();
    CZIBVOKPSTFile file;
    file.SetFullPath(CString(u"C:\\Archives\\Copy.pst"));
    CZAVOKMapiSessionLogonPST archiveLogon;
    ASSERT_TRUE(archiveLogon.RunWithSourceAndDestination(&file, m_archive.get()))
        << mapi_store_test::Codes(archiveLogon);
    CZAVOKMapiSessionStoresGet stores;
    ASSERT_TRUE(stores.Execute(m_archive.get())) << mapi_store_test::Codes(stores);
    ASSERT_EQ(m_archive->GetStores().GetStoreCount(), 1);
    m_target = m_archive->GetStores().GetStore(0);
    CZAVOKMapiStoreOpen open;
    ASSERT_TRUE(open.Execute(m_target)) << mapi_store_test::Codes(open);
  }
  void TearDown() override {
    m_mailbox.reset();
    m_archive.reset();
    MapiStoreFixture::TearDown();
  }

  // Makes (or opens) the named subfolder below the folder in its store.
  static CZIBVOKMapiFolder* MakeSubfolder(CZIBVOKMapiFolder* parent, const char16_t* name) {
    CZIBVOKMapiFolders& list = parent->GetSubfolders();
    // The block is made as a member of the parent's own list, which gives it its place in the
    // tree: folder, list, parent folder. The pointer returned is borrowed from that list.
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, list.CreateSubBlock(list.GetSubBlockClass(), 0, CString(), -1));
    if (folder == nullptr) return nullptr;
    const CVOKString text(name);
    // The name has to be set before the create action runs, because the action is given nothing
    // else that says what the new folder is called.
    folder->GetDisplayNameItem().SetFrom(&text);
    CZAVOKMapiFolderSubfolderCreate create;
    return create.RunWithSourceAndDestination(folder, parent) ? folder : nullptr;
  }

  static std::u16string NameOf(CZIBVOKMapiFolder* folder) {
    CVOKString text;
    folder->GetDisplayNameItem().GetDisplayText(text);
    return std::u16string(text.GetString());
  }

  std::unique_ptr<CZIBVOKMapiSession> m_mailbox;
  std::unique_ptr<CZIBVOKMapiSession> m_archive;
  // Borrowed from the store list of m_archive: null until SetUp has run, and not to be used once
  // that session is reset.
  CZIBVOKMapiStore* m_target = nullptr;
};

TEST_F(FolderStructureCopyTest, AMailboxFoldersPlaceIsMadeInTheArchiveAndReusedTheNextTime) {
  // The lookup starts at the session block and follows the dotted path down. The downcast gives
  // null when the path ends at a block of another class.
  auto* inbox = DYNAMIC_DOWNCAST(
      CZIBVOKMapiFolder,
      VOKFindByLookup(m_mailbox.get(), CVOKLookup(CString(u"MailStores.DefaultStore.MailFolderInbox")), TRUE));
  ASSERT_NE(inbox, nullptr) << mapi_store_test::Codes(*m_mailbox);
  CZIBVOKMapiFolder* projects = MakeSubfolder(inbox, u"Projects");
  ASSERT_NE(projects, nullptr);
  // The name has the form of a placeholder, so a copy that expanded texts would give the archive
  // folder another name.
  CZIBVOKMapiFolder* year = MakeSubfolder(projects, u"2024 <%Application.Name%>");
  ASSERT_NE(year, nullptr);

  // The store as source and the folder as destination is refused, and
  // nothing is made.
  CZAVOKMapiFolderStructureCopy reversed;
  EXPECT_FALSE(reversed.RunWithSourceAndDestination(m_target, year));
  EXPECT_TRUE(reversed.HasErrorCode(16000115)) << mapi_store_test::Codes(reversed);
  EXPECT_EQ(reversed.GetResult().GetTyped(), nullptr);

  CZAVOKMapiFolderStructureCopy copy;
  ASSERT_TRUE(copy.RunWithSourceAndDestination(year, m_target)) << mapi_store_test::Codes(copy);
  auto* made = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, copy.GetResult().GetTyped());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(NameOf(made), u"2024 <%Application.Name%>") << "a name from the mailbox stays literal";
  EXPECT_TRUE(made->IsOpen());

  // A second copy finds every folder there and makes nothing new.
  CZAVOKMapiFolderStructureCopy again;
  ASSERT_TRUE(again.RunWithSourceAndDestination(year, m_target)) << mapi_store_test::Codes(again);
  auto* found = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, again.GetResult().GetTyped());
  ASSERT_NE(found, nullptr);
  // The same pointer, not just an equal name: the second run answers with the block the first one
  // left in the store's tree.
  EXPECT_EQ(found, made);

  // The archive file holds Inbox\Projects\2024..., once each.
  m_archive.reset();
  std::unique_ptr<platform::StoreBackend> archive;
  ASSERT_EQ(platform::OpenArchiveStore(m_root.Path() + "/drive_c/Archives/Copy.pst", false, &archive), S_OK);
  platform::FolderId at = archive->TopFolder();
  for (const char16_t* name : {u"Inbox", u"Projects", u"2024 <%Application.Name%>"}) {
    std::vector<platform::FolderInfo> children;
    ASSERT_EQ(archive->ListFolders(at, &children), S_OK);
    // Counted in the listing, because finding a folder by name would succeed just as well if the
    // copy had made it twice.
    int same = 0;
    for (const platform::FolderInfo& child : children) {
      if (child.name == name) ++same;
    }
    EXPECT_EQ(same, 1) << CString(name).ToUtf8();
    // The folder found becomes the parent for the next name, so the loop goes down from the top to
    // Inbox, then Projects, then the year.
    ASSERT_EQ(archive->FindFolder(at, name, &at), S_OK) << CString(name).ToUtf8();
  }
}

}  // namespace
