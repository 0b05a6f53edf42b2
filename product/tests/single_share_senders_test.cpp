// Which senders the single-share service obeys: its master and every service
// registered with that master (a scheduler whose server's installation names
// the same master), never a service of another master, of a server outside
// the suite, or of a kind that does not register with that master.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/winreg/machine_db.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_thread.h"
#include "product/tests/product_fixture.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_peers.h"
#include "service/install/master_name.h"

namespace single_share_senders_tests {

constexpr char16_t kMaster[] = u"23000110MAIL01steward";

class SingleShareSendersTest : public product_test::ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    ASSERT_TRUE(platform::SetLocalComputerName(u"SS01"));
    ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(m_root.Path(), CString(kMaster)));
    // The other servers of the one-host suite: MAIL01 installed by the same
    // master, MAIL02 by another, MAIL03 by none.
    Server(u"MAIL01", kMaster);
    Server(u"MAIL02", u"23000110MAIL09steward");
    Server(u"MAIL03", nullptr);
  }

  void Server(const char16_t* name, const char16_t* master) {
    const std::string root = m_root.Path() + "/servers/" + CString(name).ToUtf8();
    std::filesystem::create_directories(root);
    if (master != nullptr) {
      ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(root, CString(master)));
    }
    ASSERT_TRUE(platform::AddKnownComputer(name, root));
  }

  static CZPVOKCommunicationsProcessor* ProcessorOf(CZIBVOKService* service) {
    const CVOKArrayPtrInfoBlock& children = service->GetChildProcesses();
    for (INT i = 0; i < children.GetCount(); ++i) {
      if (auto* processor =
              DYNAMIC_DOWNCAST(CZPVOKCommunicationsProcessor, static_cast<CVOKInfoBlock*>(children.GetAt(i))))
        return processor;
    }
    return nullptr;
  }

  static BOOL Obeys(CZPVOKCommunicationsProcessor* processor, const char16_t* sender) {
    CZIBVOKCommunicationsInfoPing record;
    record.SetInSenderUniqueKey(CString(sender));
    return VOKCommunicationsSenderKnown(*processor, record);
  }
};

TEST_F(SingleShareSendersTest, TheServiceObeysTheServicesRegisteredWithItsMasterAndNoOthers) {
  CZIBQJSingleShareServer server;
  CZPVOKCommunicationsProcessor* processor = ProcessorOf(server.GetService());
  ASSERT_NE(processor, nullptr);
  EXPECT_TRUE(server.GetService()->GetObeysServicesOfMaster());
  struct Case {
    const char16_t* sender;
    BOOL obeyed;
  };
  const Case cases[] = {
      {kMaster, TRUE},                         // the master itself
      {u"23000029MAIL01svc-sched", TRUE},      // the mailbox scheduler of a server of the same master
      {u"23000157SS01svc-sched", FALSE},       // a record class, no service kind
      {u"23000029SS01steward", TRUE},          // a scheduler on this server
      {u"23000029MAIL02svc-sched", FALSE},     // a server installed by another master
      {u"23000029MAIL03svc-sched", FALSE},     // a server that names no master
      {u"23000029MAIL04svc-sched", FALSE},     // a server outside the suite
      {u"23000029MAIL01", FALSE},              // no account
      {u"23000110MAIL01other", FALSE},         // a master kind: it registers with the enterprise master
      {u"99999999MAIL01svc-sched", FALSE},     // no class of the suite
      {u"MAIL01svc-sched", FALSE},             // no class at all
      {u"99999999999MAIL01svc-sched", FALSE},  // a number too large for a class
      {u"", FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Obeys(processor, c.sender), c.obeyed) << CString(c.sender).ToUtf8();
  }

  // A scheduler's processor obeys its master only.
  CZIBQJServiceSchedulerMailbox scheduler;
  CZPVOKCommunicationsProcessor* schedulerProcessor = ProcessorOf(&scheduler);
  ASSERT_NE(schedulerProcessor, nullptr);
  EXPECT_FALSE(scheduler.GetObeysServicesOfMaster());
  EXPECT_FALSE(Obeys(schedulerProcessor, u"23000029MAIL01svc-sched"));

  // Installed under another master, the service obeys that master's
  // services instead.
  ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(m_root.Path(), CString(u"23000110MAIL09steward")));
  EXPECT_FALSE(Obeys(processor, u"23000029MAIL01svc-sched"));
  EXPECT_FALSE(Obeys(processor, kMaster));
  EXPECT_TRUE(Obeys(processor, u"23000029MAIL02svc-sched"));
}

}  // namespace single_share_senders_tests
