// The per-object lock and the owned slot: a second thread waits for the
// first and sees its whole result, threads on different objects do not
// wait, a thread nests on its own object, a wait that could never end is
// refused, and a slot's wait ends on the clock.
#include "core/containers/object_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "platform/win32/clock.h"

namespace {

TEST(ObjectLockTest, ASecondThreadWaitsForTheFirstAndSeesItsResult) {
  int object = 0;
  std::latch holding(1);
  std::latch release(1);
  std::atomic<bool> secondIn{false};
  int seen = -1;
  std::thread first([&] {
    CVOKObjectLock lock(&object);
    ASSERT_TRUE(lock.IsLocked());
    holding.count_down();
    release.wait();
    object = 42;
  });
  holding.wait();
  std::thread second([&] {
    CVOKObjectLock lock(&object);
    EXPECT_TRUE(lock.IsLocked());
    secondIn = true;
    seen = object;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(secondIn.load());
  release.count_down();
  first.join();
  second.join();
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(CVOKObjectLock::LockedCount(), 0u);
}

TEST(ObjectLockTest, ThreadsOnDifferentObjectsDoNotWaitAndAThreadNests) {
  int one = 0;
  int other = 0;
  CVOKObjectLock outer(&one);
  ASSERT_TRUE(outer.IsLocked());
  {
    CVOKObjectLock inner(&one);  // the same thread again
    EXPECT_TRUE(inner.IsLocked());
  }
  std::atomic<bool> took{false};
  std::thread elsewhere([&] {
    CVOKObjectLock lock(&other);
    took = lock.IsLocked() != FALSE;
  });
  elsewhere.join();
  EXPECT_TRUE(took.load());
  EXPECT_EQ(CVOKObjectLock::LockedCount(), 1u);  // the inner lock gave nothing back early
  CVOKObjectLock none(nullptr);
  EXPECT_FALSE(none.IsLocked());
}

TEST(ObjectLockTest, AWaitThatClosesACycleIsRefused) {
  int x = 0;
  int y = 0;
  std::latch bHoldsY(1);
  std::atomic<bool> aGotY{false};
  std::thread a([&] {
    CVOKObjectLock holdX(&x);
    bHoldsY.wait();
    CVOKObjectLock wantY(&y);  // waits for b
    aGotY = wantY.IsLocked() != FALSE;
  });
  BOOL bGotX = TRUE;
  std::thread b([&] {
    CVOKObjectLock holdY(&y);
    bHoldsY.count_down();
    // Until a waits for y, b's ask for x would be an ordinary wait.
    while (CVOKObjectLock::WaitingCount() == 0) std::this_thread::yield();
    CVOKObjectLock wantX(&x);
    bGotX = wantX.IsLocked();
  });
  b.join();
  a.join();
  EXPECT_FALSE(bGotX);
  EXPECT_TRUE(aGotY.load());
  EXPECT_EQ(CVOKObjectLock::LockedCount(), 0u);
}

TEST(OwnedSlotTest, ASecondThreadWaitsUntilTheOwnerGivesItBack) {
  CVOKOwnedSlot slot;
  ASSERT_TRUE(slot.Take(0));
  EXPECT_TRUE(slot.IsOwnedByCaller());
  std::atomic<bool> taken{false};
  std::thread other([&] {
    EXPECT_FALSE(slot.IsOwnedByCaller());
    taken = slot.Take(INFINITE) != FALSE;
    EXPECT_TRUE(slot.IsOwnedByCaller());
    slot.Give();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(taken.load());
  slot.Give();
  other.join();
  EXPECT_TRUE(taken.load());
  EXPECT_FALSE(slot.IsOwnedByCaller());
}

TEST(OwnedSlotTest, TheWaitEndsAfterItsTimeOutOnTheClock) {
  CVOKOwnedSlot slot;
  ASSERT_TRUE(slot.Take(0));
  platform::ScopedVirtualClock clock;
  std::thread other([&] {
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(slot.Take(60000));
    EXPECT_GE(GetTickCount64() - start, 60000u);
  });
  other.join();
  EXPECT_TRUE(slot.IsOwnedByCaller());
  slot.Give();
}

}  // namespace
