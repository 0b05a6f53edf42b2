// The store side of the directory's mailbox actions: a mailbox made on a
// store gets its Maildir on the store's server, which the mail library then
// opens; a mailbox taken away has its store moved aside whole, and a new
// mailbox of the same name starts empty. Names from the directory that
// cannot be a folder are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "directory/classes.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/mailboxes/mailbox_actions.h"
#include "directory/seams.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "mapiactions/kinds/mailbox_store_hooks.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "config/access/registry_access.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"

namespace {

namespace fs = std::filesystem;

std::string HookCodes(const CVOKErrors& block) {
  std::string text;
  for (INT i = 0; i < block.GetErrorCount(); ++i) text += std::to_string(block.GetError(i)->GetCode()) + " ";
  return text;
}

class CStoreHooksTestApp : public CVOKApp {
 protected:
  BOOL FindExecutablePath(CString& folder, CString& name) override {
    folder = CString(u"C:\\Program Files\\Mail Steward\\");
    name = CString(u"QKAdminMaster.exe");
    return TRUE;
  }
};

class MailboxStoreHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiActionsLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
        &ServiceClassRecords,   &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords};
    RegisterAllClasses(kLibraries);
    platform::RegisterAdsiModule();
    // A directory of its own: the test gives a user a mailbox and takes it.
    m_server = std::make_unique<testing_directory::DirectoryServer>(8);
    ASSERT_TRUE(m_server->Running());
    ASSERT_TRUE(m_server->PointMachineRoot());
    m_app = std::make_unique<CStoreHooksTestApp>();
    ASSERT_TRUE(m_app->GetAppWideObjects().Initialize());
    InstallManagementObjects();
    m_rolf = CString::FromUtf8(m_server->Expect("REMOTE_USER_DN"));
    m_rolf.Replace(u"Rita", u"Rolf");
    m_store1 = CString::FromUtf8(m_server->Expect("STORE1_DN"));
    m_mailbox = platform::MailboxStoreFolder(u"MAIL01", u"rolf");
    m_disconnected = platform::MailboxStoreFolder(u"MAIL01", u"@disconnected");
  }
  void TearDown() override {
    m_app.reset();
    m_server.reset();
  }

  // The registry keys by which the management objects count as installed.
  static void InstallManagementObjects() {
    CVOKRegistryKey progId;
    ASSERT_TRUE(progId.CreateKey(HKEY_CLASSES_ROOT, CString(u"ExAdmin.SystemMgr\\CLSID")));
    CVOKString clsid(CString(u"{5A2B0C10-1111-2222-3333-444455556666}"));
    ASSERT_TRUE(progId.SetValue(CString(), &clsid));
    CVOKRegistryKey server;
    ASSERT_TRUE(
        server.CreateKey(HKEY_CLASSES_ROOT, CString(u"CLSID\\{5A2B0C10-1111-2222-3333-444455556666}\\InProcServer32")));
    CVOKString path(CString(u"C:\\Program Files\\Exchange\\exadmin.dll"));
    ASSERT_TRUE(server.SetValue(CString(), &path));
  }

  BOOL Create(CZAVOKExchangeMailboxCreate& create) {
    CZIBVOKExchangeMailbox user;
    user.SetDN(m_rolf);
    CZIBVOKExchangeMailboxStore store;
    store.SetDN(m_store1);
    return create.RunWithSourceAndDestination(&user, &store);
  }
  BOOL Delete(CZAVOKExchangeMailboxDelete& remove) {
    CZIBVOKExchangeMailbox user;
    user.SetDN(m_rolf);
    return remove.Run(&user, FALSE);
  }

  static size_t InboxCount(const std::string& folder) {
    std::unique_ptr<platform::StoreBackend> store;
    if (FAILED(platform::OpenMaildirStore(folder, platform::StoreKind::kMailbox, false, &store))) return SIZE_MAX;
    std::vector<platform::MessageInfo> messages;
    if (FAILED(store->ListMessages(store->InboxFolder(), &messages))) return SIZE_MAX;
    return messages.size();
  }

  platform::ScopedMachineRoot m_root;
  std::unique_ptr<testing_directory::DirectoryServer> m_server;
  std::unique_ptr<CStoreHooksTestApp> m_app;
  CString m_rolf;
  CString m_store1;
  std::string m_mailbox;
  std::string m_disconnected;
};

TEST_F(MailboxStoreHooksTest, TheHooksAreInstalledAtStartUp) {
  EXPECT_EQ(MailboxStoreHooks().createMailboxStore, &VOKCreateMailboxStore);
  EXPECT_EQ(MailboxStoreHooks().releaseMailboxStore, &VOKReleaseMailboxStore);
}

// Made, written to, taken away (the mail kept aside) and made again empty.
TEST_F(MailboxStoreHooksTest, AMailboxStoreIsMadeAndMovedAsideWithItsMail) {
  ASSERT_FALSE(fs::exists(m_mailbox));
  CZAVOKExchangeMailboxCreate create;
  ASSERT_TRUE(Create(create)) << HookCodes(create);
  ASSERT_EQ(InboxCount(m_mailbox), 0u);

  // Mail delivered into the new store.
  {
    std::unique_ptr<platform::StoreBackend> store;
    ASSERT_EQ(platform::OpenMaildirStore(m_mailbox, platform::StoreKind::kMailbox, false, &store), S_OK);
    std::string name;
    ASSERT_EQ(store->WriteMessage(store->InboxFolder(), "Subject: kept\r\n\r\nbody\r\n", "S", "", &name), S_OK);
  }
  ASSERT_EQ(InboxCount(m_mailbox), 1u);

  CZAVOKExchangeMailboxDelete remove;
  ASSERT_TRUE(Delete(remove)) << HookCodes(remove);
  EXPECT_FALSE(fs::exists(m_mailbox));
  std::vector<std::string> aside;
  for (const auto& item : fs::directory_iterator(m_disconnected)) aside.push_back(item.path().string());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(fs::path(aside[0]).filename().string().rfind("rolf-", 0), 0u);
  EXPECT_EQ(InboxCount(aside[0]), 1u) << "the mail of a mailbox taken away is kept";

  // A new mailbox of the same name starts empty; taking it away keeps both.
  CZAVOKExchangeMailboxCreate again;
  ASSERT_TRUE(Create(again)) << HookCodes(again);
  EXPECT_EQ(InboxCount(m_mailbox), 0u);
  CZAVOKExchangeMailboxDelete removeAgain;
  ASSERT_TRUE(Delete(removeAgain)) << HookCodes(removeAgain);
  size_t kept = 0;
  for (const auto& item : fs::directory_iterator(m_disconnected)) kept += item.is_directory();
  EXPECT_EQ(kept, 2u);
}

// A store whose name holds no server or a server that cannot be a folder is
// refused before anything is written; a user without a mailbox has nothing
// to let go.
TEST_F(MailboxStoreHooksTest, NamesThatCannotBeFoldersAreRefused) {
  CZIBVOKExchangeMailbox user;
  user.SetDN(m_rolf);
  CZIBVOKExchangeMailboxStore store;
  store.SetDN(CString(u"CN=Mailbox Store,CN=First Storage Group,CN=Elsewhere"));
  CVOKInfoBlock caller;
  EXPECT_FALSE(VOKCreateMailboxStore(&caller, &user, &store));
  EXPECT_TRUE(caller.HasErrorCode(16000115));
  CString parent = m_store1;
  parent.Replace(u"CN=MAIL01,", u"CN=..,");
  store.SetDN(parent);
  CVOKInfoBlock dotted;
  EXPECT_FALSE(VOKCreateMailboxStore(&dotted, &user, &store));
  EXPECT_TRUE(dotted.HasErrorCode(16000115));
  EXPECT_FALSE(fs::exists(platform::MailboxStoreFolder(u"MAIL01", u"rolf")));
  CVOKInfoBlock none;
  EXPECT_FALSE(VOKCreateMailboxStore(&none, nullptr, &store));

  // Rolf has no mailbox yet: nothing to let go, nothing moved or made.
  CVOKInfoBlock released;
  EXPECT_TRUE(VOKReleaseMailboxStore(&released, &user)) << HookCodes(released);
  EXPECT_FALSE(fs::exists(m_disconnected));
}

}  // namespace
