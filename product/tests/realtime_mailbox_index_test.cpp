// The mailboxes of a real-time thread are found by their DN through an
// index, ignoring the case of the letters as the directory compares DNs, so
// that the processor's look-up for each record of an assignment stays cheap
// with ten thousand watched mailboxes; where their walks stand is written
// to the store's state file and read back.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <string>

#include "directory/exchange/exchange_blocks.h"
#include "product/assignments/assignments_realtime.h"
#include "product/tests/product_fixture.h"

namespace realtime_mailbox_index_tests {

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
    if (mailbox != nullptr) {
      EXPECT_EQ(mailbox->GetDN().GetCString().CompareNoCase(CString::FromUtf8(c.key)), 0);
    }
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

TEST_F(RealTimeMailboxIndexTest, TheWalkingStateReadsBackAsItWasWritten) {
  using Thread = CZPQJAssignmentsProcessorThreadMailboxRealTime;
  const CVOKTime received(2025, 1, 6, 9, 0, 0);
  ASSERT_TRUE(received.IsValid());
  VOKRealTimeStoreState state;
  VOKRealTimeMailboxState& walked = state[Thread::IndexKey(CString(u"CN=Zoë Øster 009,OU=Users,DC=example,DC=test"))];
  walked.lastProcessed = received;
  walked.processed[std::string("\x00\x01\xff\n M", 6)] = received;
  walked.processed["no time"] = CVOKTime();
  walked.waiting["failed"] = received;
  walked.waiting["failed, no time"] = CVOKTime();
  state[Thread::IndexKey(CString(u"CN=Never walked,DC=example,DC=test"))];

  const std::string bytes = VOKRealTimeStateBytes(state);
  VOKRealTimeStoreState back;
  ASSERT_TRUE(VOKReadRealTimeState(bytes.data(), bytes.size(), back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(VOKRealTimeStateBytes(back), bytes);
  const VOKRealTimeMailboxState& read =
      back[Thread::IndexKey(CString(u"cn=zoë Øster 009,ou=users,dc=example,dc=test"))];
  EXPECT_TRUE(read.lastProcessed.IsValid());
  EXPECT_FALSE(read.lastProcessed.IsBefore(received) || read.lastProcessed.IsAfter(received));
  ASSERT_EQ(read.processed.size(), 2u);
  EXPECT_EQ(read.processed.count(std::string("\x00\x01\xff\n M", 6)), 1u);
  ASSERT_EQ(read.waiting.size(), 2u) << "the messages that wait";
  EXPECT_TRUE(read.waiting.at("failed").IsValid());
  EXPECT_FALSE(read.waiting.at("failed, no time").IsValid());

  // A key with an unpaired surrogate reads back under itself, apart from
  // the key that holds a replacement character in its place.
  VOKRealTimeStoreState odd;
  const std::u16string lone = Thread::IndexKey(CString(u"cn=a" + std::u16string(1, char16_t{0xD800}) + u"b,dc=test"));
  odd[lone].lastProcessed = received;
  odd[lone].processed["entry"] = received;
  odd[Thread::IndexKey(CString(u"cn=a\uFFFDb,dc=test"))];
  const std::string oddBytes = VOKRealTimeStateBytes(odd);
  VOKRealTimeStoreState oddBack;
  ASSERT_TRUE(VOKReadRealTimeState(oddBytes.data(), oddBytes.size(), oddBack));
  ASSERT_EQ(oddBack.size(), 2u);
  ASSERT_EQ(oddBack.count(lone), 1u);
  EXPECT_TRUE(oddBack[lone].lastProcessed.IsValid());
  EXPECT_EQ(oddBack[lone].processed.count("entry"), 1u);

  // Damaged lines are passed over; a message line before any mailbox line
  // and a key that is not kept folded belong to no mailbox.
  const std::string header = bytes.substr(0, bytes.find('\n') + 1);
  const std::string damaged =
      header + "P 00 \nM 434e3d41 \nP 01 \n" + bytes.substr(header.size()) + "M zz \nP 0 \nX 00 \nM 63 not a time\n";
  VOKRealTimeStoreState again;
  ASSERT_TRUE(VOKReadRealTimeState(damaged.data(), damaged.size(), again));
  EXPECT_EQ(VOKRealTimeStateBytes(again), bytes);
  // The digits read in either case: a file written with lowercase digits
  // reads to the same state.
  std::string lower = bytes;
  for (size_t line = header.size(); line < lower.size(); line = lower.find('\n', line) + 1) {
    // "<kind> <digits> <time>": the digits lie between the first two spaces.
    for (size_t at = line + 2; at < lower.size() && lower[at] != ' ' && lower[at] != '\n'; ++at) {
      if (lower[at] >= 'A' && lower[at] <= 'F') lower[at] = static_cast<char>(lower[at] - 'A' + 'a');
    }
  }
  ASSERT_NE(lower, bytes);
  VOKRealTimeStoreState fromLower;
  ASSERT_TRUE(VOKReadRealTimeState(lower.data(), lower.size(), fromLower));
  EXPECT_EQ(VOKRealTimeStateBytes(fromLower), bytes);
  // Another file's bytes are not read.
  EXPECT_FALSE(VOKReadRealTimeState("other\n", 6, again));
  EXPECT_TRUE(again.empty());
}

}  // namespace realtime_mailbox_index_tests
