// The mailboxes of a real-time thread are found by their DN through an
// index, ignoring the case of the letters as the directory compares DNs, so
// that the processor's look-up for each record of an assignment stays cheap
// with ten thousand watched mailboxes.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <string>

#include "directory/exchange/exchange_blocks.h"
#include "product/assignments/assignments_realtime.h"
#include "product/tests/product_fixture.h"

namespace {

class RealTimeMailboxIndexTest : public product_test::ProductFixture {};

CString MailboxDN(int number) {
  const std::string text = "CN=User" + std::to_string(number) + ",OU=Mail,DC=corp,DC=example";
  return CString::FromUtf8(text);
}

TEST_F(RealTimeMailboxIndexTest, AMailboxIsFoundByItsDNInAnyCaseAmongTenThousand) {
  CZPQJAssignmentsProcessorThreadMailboxRealTime thread;
  constexpr int kMailboxes = 10000;
  {
    std::lock_guard work(thread.GetWorkLock());
    for (int i = 0; i < kMailboxes; ++i) {
      CZIBVOKExchangeMailboxAssociated record;
      record.m_dn = MailboxDN(i);
      ASSERT_NE(thread.AddMailbox(&record), nullptr) << i;
    }
  }
  ASSERT_EQ(thread.GetMailboxes().GetSubBlockCountDirect(), kMailboxes);

  std::lock_guard list(thread.GetMailboxLock());
  struct Case {
    const char* key;
    bool found;
  } const cases[] = {
      {"CN=User0,OU=Mail,DC=corp,DC=example", true},    {"cn=user9999,ou=mail,dc=CORP,dc=Example", true},
      {"CN=USER4711,OU=MAIL,DC=CORP,DC=EXAMPLE", true}, {"CN=User10000,OU=Mail,DC=corp,DC=example", false},
      {"CN=User1,OU=Other,DC=corp,DC=example", false},  {"", false},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    CZIBQJExchangeMailboxRealTime* mailbox = thread.FindMailboxLocked(CString::FromUtf8(c.key));
    EXPECT_EQ(mailbox != nullptr, c.found) << c.key;
    if (mailbox != nullptr) EXPECT_EQ(mailbox->GetDN().GetCString().CompareNoCase(CString::FromUtf8(c.key)), 0);
  }
  // Every mailbox once, each by its own DN.
  for (int i = 0; i < kMailboxes; ++i) {
    CZIBQJExchangeMailboxRealTime* mailbox = thread.FindMailboxLocked(MailboxDN(i));
    ASSERT_NE(mailbox, nullptr) << i;
    ASSERT_EQ(mailbox, thread.GetMailboxes().GetMailboxAt(i)) << i;
  }
  std::cout << "10006 look-ups among " << kMailboxes << " mailboxes: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
            << " ms\n";
}

}  // namespace
