// Two workers (two assignments) open mail at once: the mail library and the
// application's session are made once and shared. Run it under the tsan
// preset as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mapiactions/tests/mail_open_fixture.h"

namespace {

using mail_open_test::Binary;

class MailOpenThreadsTest : public MailOpenFixture {};

TEST_F(MailOpenThreadsTest, TwoWorkersOpeningMailAtOnceShareOneLibraryAndOneSession) {
  constexpr int kWorkers = 2;
  CZIBVOKAppWideObjects& shared = m_application.GetAppWideObjects();
  const INT objectsBefore = shared.GetSubBlockCountDirect();

  // Both start by making sure of the library and of the shared session block.
  std::atomic<int> ready{0};
  std::vector<CVOKInfoBlock*> sessions(kWorkers, nullptr);
  std::vector<int> loaded(kWorkers, 0);
  {
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
      workers.emplace_back([&, i] {
        ++ready;
        while (ready.load() < kWorkers) std::this_thread::yield();
        CZAVOKMapiInit init;
        loaded[i] = init.Execute(nullptr) ? 1 : 0;
        sessions[i] = AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession));
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  for (int i = 0; i < kWorkers; ++i) {
    EXPECT_EQ(loaded[i], 1) << i;
    EXPECT_EQ(sessions[i], sessions[0]) << i;
  }
  EXPECT_EQ(shared.GetSubBlockCountDirect(), objectsBefore + 1) << "one session block, no second library";
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, sessions[0]);
  ASSERT_NE(session, nullptr);
  LogOn(*session);

  // Then each opens its own store through the shared session.
  std::vector<std::unique_ptr<CTestOpenStore>> stores;
  for (int i = 0; i < kWorkers; ++i) {
    stores.push_back(std::make_unique<CTestOpenStore>());
    stores.back()->m_entryId = Binary(m_storeId);
  }
  std::vector<std::string> errors(kWorkers);
  ready = 0;
  {
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
      workers.emplace_back([&, i] {
        ++ready;
        while (ready.load() < kWorkers) std::this_thread::yield();
        CZAVOKMapiObjectOpenInSessionApp open;
        if (!open.Run(stores[i].get(), FALSE)) errors[i] = mail_open_test::Codes(open) + "failed";
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  for (int i = 0; i < kWorkers; ++i) {
    EXPECT_EQ(errors[i], "") << i;
    EXPECT_NE(stores[i]->m_store.GetTyped(), nullptr) << i;
  }
  stores.clear();
  session->ClearInterface();
}

}  // namespace
