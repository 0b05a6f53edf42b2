// The system's lock: it locks, waits with a condition, and in debug builds
// stops a thread that takes locks out of their order, naming both.
#include "core/lock.h"
#include "core/containers/infoblock_lock.h"
#include "core/containers/object_lock.h"
#include "core/shared_lock.h"
#include "platform/win32/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <string>
#include <thread>

namespace {

// Takes the lock twice on this thread (left out of the thread-safety
// analysis, which does not follow re-entrant locks).
template <class Lock>
void TakeTwice(Lock& lock, CVOKLock* then) VOK_NO_THREAD_SAFETY_ANALYSIS {
  CVOKLockGuard outer(lock);
  CVOKLockGuard inner(lock);
  if (then != nullptr) {
    CVOKLockGuard last(*then);
    EXPECT_TRUE(vok_lock_order::IsHeld(then) || !VOK_LOCK_ORDER_CHECKS);
  }
}

TEST(LockTest, GuardsAcrossThreadsAndWaitsOnACondition) {
  CVOKLock lock{kVOKLockLeaf, "test lock"};
  std::condition_variable_any changed;
  int count = 0;
  std::thread other([&] {
    for (int i = 0; i < 1000; ++i) {
      CVOKLockGuard guard(lock);
      ++count;
    }
    changed.notify_all();
  });
  {
    CVOKLockGuard guard(lock);
    changed.wait(guard, [&] { return count == 1000; });
    EXPECT_EQ(count, 1000);
  }
  other.join();
}

TEST(LockTest, LocksTakenInOrderAndReentrantLockNest) {
  CVOKLock component{kVOKLockComponent, "component"};
  CVOKLock component2{kVOKLockComponent, "second component"};
  CVOKRecursiveLock table{kVOKLockTable, "table"};
  CVOKLock leaf{kVOKLockLeaf, "leaf"};
  CVOKLockGuard first(component);
  CVOKLockGuard second(component2);
  TakeTwice(table, &leaf);
}

TEST(LockTest, GivenBackLocksNoLongerCount) {
  CVOKLock leaf{kVOKLockLeaf, "leaf"};
  CVOKLock table{kVOKLockTable, "table"};
  { CVOKLockGuard guard(leaf); }
  CVOKLockGuard guard(table);
  EXPECT_FALSE(vok_lock_order::IsHeld(&leaf));
}

// Readers hold the shared lock together: the second one does not wait for
// the first to give it back. A writer waits for both, and its change is
// seen whole by the readers after it.
TEST(LockTest, SharedLockHasReadersTogetherAndOneWriter) {
  CVOKSharedLock lock{kVOKLockInnermost, "shared test lock"};
  std::atomic<bool> readerIn{false};
  std::atomic<bool> release{false};
  std::thread reader([&] {
    CVOKSharedLockGuard shared(lock);
    EXPECT_TRUE(vok_lock_order::IsHeld(&lock) || !VOK_LOCK_ORDER_CHECKS);
    readerIn = true;
    while (!release) std::this_thread::yield();
  });
  while (!readerIn) std::this_thread::yield();
  {
    // Taken while the other reader holds it, so never a wait for the release.
    CVOKSharedLockGuard shared(lock);
    release = true;
  }
  reader.join();
  int value = 0;
  std::thread writer([&] {
    CVOKLockGuard exclusive(lock);
    value = 7;
  });
  writer.join();
  CVOKSharedLockGuard shared(lock);
  EXPECT_EQ(value, 7);
}

// A busy flag counts among the thread's locks while its lock object holds
// it, between the levels' locks it nests with; a flag handed over with Keep
// (its block on its way out) leaves the list, given back or not.
TEST(LockTest, ABusyFlagCountsAsALockOfTheBlocksLevelWhileHeld) {
  CVOKLock component{kVOKLockComponent, "component"};
  CVOKLock blocks{kVOKLockBlocks, "blocks"};
  CVOKLock table{kVOKLockTable, "table"};
  std::atomic<LONG> flag{0};
  std::atomic<LONG> kept{0};
  {
    CVOKLockGuard outer(component);
    CVOKInfoBlockLock busy(&flag);
    EXPECT_TRUE(vok_lock_order::IsHeld(&flag) || !VOK_LOCK_ORDER_CHECKS);
    CVOKLockGuard sameLevel(blocks);
    CVOKInfoBlockLock other;
    EXPECT_TRUE(other.Lock(&kept, 1));
    other.Keep();
    EXPECT_FALSE(vok_lock_order::IsHeld(&kept));
    // An object's lock and a busy flag nest either way.
    int object = 0;
    CVOKObjectLock objectLock(&object);
    EXPECT_TRUE(vok_lock_order::IsHeld(&object) || !VOK_LOCK_ORDER_CHECKS);
    std::atomic<LONG> underObject{0};
    CVOKInfoBlockLock busyUnderObject(&underObject);
    CVOKLockGuard inner(table);
  }
  EXPECT_FALSE(vok_lock_order::IsHeld(&flag));
  EXPECT_EQ(flag.load(), 0);
  EXPECT_EQ(kept.load(), 1);
}

// Asked again with a time-out, a flag the thread holds only waits the
// time-out out and answers FALSE; the checker says so and goes on. Other
// order faults of a bounded wait still stop.
TEST(LockTest, ABusyFlagAskedAgainWithATimeOutAnswersFalseAfterIt) {
  platform::ScopedVirtualClock clock;
  std::atomic<LONG> flag{0};
  for (const DWORD seconds : {1u, 3u}) {
    CVOKInfoBlockLock first(&flag);
    ASSERT_TRUE(first.IsLocked());
    const ULONGLONG before = clock.clock().TotalSleptMs();
    CVOKInfoBlockLock second;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.Lock(&flag, seconds)) << seconds;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(clock.clock().TotalSleptMs() - before, 1000ull * seconds);
    EXPECT_FALSE(second.IsLocked());
    EXPECT_EQ(flag.load(), 1);
    EXPECT_TRUE(vok_lock_order::IsHeld(&flag) || !VOK_LOCK_ORDER_CHECKS);
    if (VOK_LOCK_ORDER_CHECKS) {
      EXPECT_NE(said.find("asking again for \"an info block's busy flag\""), std::string::npos) << said;
    }
    second.Unlock();  // it took nothing, so it gives nothing back
    EXPECT_EQ(flag.load(), 1);
  }
  EXPECT_EQ(flag.load(), 0);
  EXPECT_FALSE(vok_lock_order::IsHeld(&flag));
}

#if VOK_LOCK_ORDER_CHECKS

class LockOrderDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LockOrderDeathTest, ALowerLevelUnderAHigherOneStops) {
  CVOKLock table{kVOKLockTable, "g_someTableLock"};
  CVOKLock leaf{kVOKLockLeaf, "g_someLeafLock"};
  EXPECT_DEATH(
      {
        CVOKLockGuard first(leaf);
        CVOKLockGuard second(table);
      },
      "taking \"g_someTableLock\" \\(level 3\\) while holding \"g_someLeafLock\" \\(level 4\\)");
}

TEST_F(LockOrderDeathTest, TwoTablesOrTwoLeavesDoNotNest) {
  CVOKLock first{kVOKLockTable, "first table"};
  CVOKLock second{kVOKLockTable, "second table"};
  EXPECT_DEATH(
      {
        CVOKLockGuard a(first);
        CVOKLockGuard b(second);
      },
      "taking \"second table\" \\(level 3\\) while holding \"first table\"");
  CVOKLock leaf{kVOKLockLeaf, "one leaf"};
  CVOKLock leaf2{kVOKLockLeaf, "other leaf"};
  EXPECT_DEATH(
      {
        CVOKLockGuard a(leaf);
        CVOKLockGuard b(leaf2);
      },
      "taking \"other leaf\" \\(level 4\\) while holding \"one leaf\"");
}

TEST_F(LockOrderDeathTest, ALockTakenAgainByItsHolderStops) {
  CVOKLock lock{kVOKLockComponent, "own lock"};
  EXPECT_DEATH(TakeTwice(lock, nullptr), "taking \"own lock\" \\(level 0\\) while holding \"own lock\"");
}

// Asks for the shared lock whole while this thread reads under it.
void WriteWhileReading(CVOKSharedLock& lock) VOK_NO_THREAD_SAFETY_ANALYSIS {
  CVOKSharedLockGuard shared(lock);
  lock.lock();
}

TEST_F(LockOrderDeathTest, ASharedLockTakenAgainByItsReaderStops) {
  CVOKSharedLock lock{kVOKLockInnermost, "g_sharedTree"};
  EXPECT_DEATH(WriteWhileReading(lock), "taking \"g_sharedTree\" \\(level 5\\) while holding \"g_sharedTree\"");
}

// Waiting for a busy flag under a table's lock, or without limit for a flag
// the thread holds already, stops.
TEST_F(LockOrderDeathTest, ABusyFlagUnderATableLockOrTakenAgainStops) {
  CVOKLock table{kVOKLockTable, "g_tableLock"};
  std::atomic<LONG> flag{0};
  EXPECT_DEATH(
      {
        CVOKLockGuard guard(table);
        CVOKInfoBlockLock busy(&flag);
      },
      "taking \"an info block's busy flag\" \\(level 2\\) while holding \"g_tableLock\" \\(level 3\\)");
  EXPECT_DEATH(
      {
        CVOKInfoBlockLock first(&flag);
        CVOKInfoBlockLock second;
        second.Lock(&flag, 0);
      },
      "taking \"an info block's busy flag\" \\(level 2\\) while holding \"an info block's busy flag\"");
}

TEST_F(LockOrderDeathTest, ABoundedWaitForABusyFlagUnderATableLockStillStops) {
  CVOKLock table{kVOKLockTable, "g_tableLock"};
  std::atomic<LONG> flag{0};
  EXPECT_DEATH(
      {
        CVOKInfoBlockLock held(&flag);
        CVOKLockGuard guard(table);
        CVOKInfoBlockLock again;
        again.Lock(&flag, 1);
      },
      "taking \"an info block's busy flag\" \\(level 2\\) while holding \"g_tableLock\" \\(level 3\\)");
}

TEST_F(LockOrderDeathTest, AnObjectLockUnderALeafStops) {
  CVOKLock leaf{kVOKLockLeaf, "g_leafLock"};
  int object = 0;
  EXPECT_DEATH(
      {
        CVOKLockGuard guard(leaf);
        CVOKObjectLock objectLock(&object);
      },
      "taking \"an object's lock\" \\(level 1\\) while holding \"g_leafLock\" \\(level 4\\)");
}

TEST_F(LockOrderDeathTest, AnActionUnderATableLockStops) {
  CVOKLock table{kVOKLockTable, "g_tableLock"};
  VOKAssertNoTableLocksHeld("an action");
  EXPECT_DEATH(
      {
        CVOKLockGuard guard(table);
        VOKAssertNoTableLocksHeld("an action");
      },
      "an action runs while \"g_tableLock\" \\(level 3\\) is held");
}
#endif

}  // namespace
