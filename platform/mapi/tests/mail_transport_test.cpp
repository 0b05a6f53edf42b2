// The transport between mail hosts: a recipient's mailbox is found on this
// machine or on a computer listed in its configuration (its own machine
// root), by the address's domain or by being the only mailbox of that name,
// and the message is delivered whole into that Maildir's new/, where the
// mailbox's new-mail watch notices it.
#include <dirent.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/mapi_types.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "testsupport/test_files.h"

namespace mail_transport_tests {

using namespace platform;

std::vector<std::string> Entries(const std::string& folder) { return platform_test::FolderEntries(folder); }

// Makes the mailbox's Maildir (cur, new, tmp) under the current machine root.
std::string MakeMailbox(std::u16string_view server, std::u16string_view mailbox) {
  const std::string folder = MailboxStoreFolder(server, mailbox);
  std::unique_ptr<StoreBackend> store;
  EXPECT_EQ(OpenMaildirStore(folder, StoreKind::kMailbox, true, &store), S_OK);
  return folder;
}

constexpr HRESULT kAmbiguous = static_cast<HRESULT>(0x80040700u);

// Two servers on one host: FS2's machine root holds the mailboxes "svc2"
// and "shared" on its mail server MAIL2; this machine (FS1) holds "svc1"
// and "shared" on MAIL1, and lists FS2 in its configuration.
class MailTransportTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_remoteSvc = MakeMailbox(u"MAIL2", u"svc2");
    m_remoteShared = MakeMailbox(u"MAIL2", u"shared");
    MakeMailbox(u"MAIL2", u"twin");
    MakeMailbox(u"MAIL3", u"twin");
    m_local = std::make_unique<ScopedMachineRoot>();
    ASSERT_TRUE(SetLocalComputerName(u"FS1"));
    m_localSvc = MakeMailbox(u"MAIL1", u"svc1");
    m_localShared = MakeMailbox(u"MAIL1", u"shared");
    ASSERT_TRUE(AddKnownComputer(u"FS2", m_remote.Path()));
  }
  void TearDown() override { m_local.reset(); }

  ScopedMachineRoot m_remote;  // FS2: current until SetUp makes FS1's root
  std::unique_ptr<ScopedMachineRoot> m_local;
  std::string m_remoteSvc, m_remoteShared, m_localSvc, m_localShared;
};

TEST_F(MailTransportTest, AddressesFindTheirMailboxOnThisMachineOrAListedOne) {
  struct Case {
    const char16_t* address;
    HRESULT code;
    std::string MailTransportTest::*folder;
  };
  const Case cases[] = {
      // This machine's own mailbox, with or without a domain that names it.
      {u"svc1@MAIL1", S_OK, &MailTransportTest::m_localSvc},
      {u"SVC1@example.test", S_OK, &MailTransportTest::m_localSvc},
      // Found only on the listed computer.
      {u"svc2@example.test", S_OK, &MailTransportTest::m_remoteSvc},
      {u"svc2@MAIL2", S_OK, &MailTransportTest::m_remoteSvc},
      // A name on both: this machine's, unless the domain names the other
      // server folder, the other computer or its first label.
      {u"shared@example.test", S_OK, &MailTransportTest::m_localShared},
      {u"shared@mail2", S_OK, &MailTransportTest::m_remoteShared},
      {u"shared@FS2", S_OK, &MailTransportTest::m_remoteShared},
      {u"shared@fs2.example.test", S_OK, &MailTransportTest::m_remoteShared},
      {u"shared@FS1", S_OK, &MailTransportTest::m_localShared},
      // Two server folders of the listed computer: only the domain tells.
      {u"twin@MAIL3", S_OK, nullptr},
      {u"twin@example.test", kAmbiguous, nullptr},
      // No such mailbox anywhere, or no mailbox name at all.
      {u"nobody@FS2", MAPI_E_NOT_FOUND, nullptr},
      {u"@FS2", MAPI_E_NOT_FOUND, nullptr},
      {u"..@FS2", MAPI_E_NOT_FOUND, nullptr},
      {u"svc2", MAPI_E_NOT_FOUND, nullptr},
  };
  for (const Case& entry : cases) {
    const std::u16string address(entry.address);
    SCOPED_TRACE(std::string(address.begin(), address.end()));
    std::string folder;
    EXPECT_EQ(FindMailboxOfAddress(address, &folder), entry.code);
    if (entry.folder != nullptr) {
      EXPECT_EQ(folder, this->*entry.folder);
    }
    if (entry.code != S_OK) {
      EXPECT_TRUE(folder.empty());
    }
  }
  std::string folder;
  ASSERT_EQ(FindMailboxOfAddress(u"twin@MAIL3", &folder), S_OK);
  EXPECT_EQ(folder, m_remote.Path() + "/mail/MAIL3/twin");
}

// What no mailbox here takes goes to the mail transfer agent only when its
// domain names none of the mail hosts: an unknown mailbox of a known host
// stays an error.
TEST_F(MailTransportTest, OnlyAddressesOfOtherDomainsAreOutsideAddresses) {
  struct Case {
    const char16_t* address;
    bool outside;
  };
  const Case cases[] = {
      {u"carol@example.org", true}, {u"carol@mail2.example.org", true},  // a server folder is named by the whole domain
      {u"nobody@FS1", false},       {u"nobody@localhost", false},
      {u"nobody@FS2", false},       {u"nobody@fs2.example.test", false},
      {u"nobody@MAIL1", false},     {u"nobody@mail2", false},
      {u"nobody", false},           {u"@example.org", false},
      {u"carol@", false},
  };
  for (const Case& entry : cases) {
    const std::u16string address(entry.address);
    SCOPED_TRACE(std::string(address.begin(), address.end()));
    EXPECT_EQ(IsOutsideAddress(address), entry.outside);
  }
}

TEST_F(MailTransportTest, MailForAListedComputerIsDeliveredIntoItsMaildir) {
  std::string folder;
  ASSERT_EQ(FindMailboxOfAddress(u"svc2@FS2", &folder), S_OK);
  // The recipient's new-mail watch of its Inbox notices the delivery.
  std::unique_ptr<StoreBackend> recipient;
  ASSERT_EQ(OpenMaildirStore(folder, StoreKind::kMailbox, false, &recipient), S_OK);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> noticed;
  ULONG connection = 0;
  ASSERT_EQ(recipient->Watch(
                recipient->InboxFolder(),
                [&](FolderId, const std::string& name) {
                  std::lock_guard<std::mutex> lock(mutex);
                  noticed.push_back(name);
                  changed.notify_all();
                },
                &connection),
            S_OK);
  const std::string bytes = "From: svc1@MAIL1\r\nTo: svc2@FS2\r\nSubject: Ping\r\n\r\nHello.\r\n";
  ASSERT_EQ(DeliverToMaildir(folder, bytes), S_OK);
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return !noticed.empty(); });
    EXPECT_EQ(noticed.size(), 1u);
  }
  ASSERT_EQ(recipient->Unwatch(connection), S_OK);
  const std::vector<std::string> delivered = Entries(m_remoteSvc + "/new");
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(Entries(m_remoteSvc + "/tmp").empty());
  std::ifstream in(m_remoteSvc + "/new/" + delivered.front(), std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  EXPECT_EQ(read.str(), bytes);
  // Nothing went to this machine's mailbox of a like name.
  EXPECT_TRUE(Entries(m_localSvc + "/new").empty());
}

TEST_F(MailTransportTest, AComputerListedWithoutMailHostsNothing) {
  ScopedMachineRoot empty;
  // The new root is current now: it lists a computer whose root has no mail
  // folder, and one that does not exist.
  ASSERT_TRUE(AddKnownComputer(u"FS3", empty.Path() + "/none"));
  ASSERT_TRUE(AddKnownComputer(u"FS2", m_remote.Path()));
  std::string folder;
  EXPECT_EQ(FindMailboxOfAddress(u"svc2@FS2", &folder), S_OK);
  EXPECT_EQ(FindMailboxOfAddress(u"svc1@FS3", &folder), MAPI_E_NOT_FOUND);
}

}  // namespace mail_transport_tests
