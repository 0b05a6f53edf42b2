// Worker threads: the requested stack and identity, priorities (idle the lowest
// nice value, raising best effort), a suspended thread waiting for its resume,
// waits counting time on the installed clock, creation failures leaving
// nothing, and auto-delete releasing object and handle.
#include "platform/afx/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"

namespace {

struct Observed {
  std::atomic<bool> ran{false};
  size_t stack_size = 0;
  DWORD thread_id = 0;
  CWinThread* current = nullptr;
  int nice_value = 0;
};

UINT Observe(LPVOID parameter) {
  auto* observed = static_cast<Observed*>(parameter);
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &observed->stack_size);
    pthread_attr_destroy(&attributes);
  }
  observed->thread_id = GetCurrentThreadId();
  observed->current = AfxGetThread();
  errno = 0;
  observed->nice_value = getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()));
  observed->ran = true;
  return 42;
}

// Starts Observe without auto-delete and waits for its end.
CWinThread* RunObserved(Observed& observed, int priority, UINT stack, DWORD flags = 0) {
  CWinThread* thread = AfxBeginThread(Observe, &observed, priority, stack, flags | CREATE_SUSPENDED);
  if (thread == nullptr) return nullptr;
  thread->m_bAutoDelete = FALSE;
  if ((flags & CREATE_SUSPENDED) == 0) thread->ResumeThread();
  return thread;
}

TEST(WorkerThread, RunsOnTheRequestedStackWithItsIdentity) {
  Observed observed;
  CWinThread* thread = RunObserved(observed, THREAD_PRIORITY_NORMAL, 0x200000);
  ASSERT_NE(thread, nullptr);
  DWORD exit_code = 0;
  ASSERT_TRUE(platform::WaitForThreadEnd(thread->m_hThread, 10000, &exit_code));
  EXPECT_EQ(exit_code, 42u);
  EXPECT_TRUE(observed.ran);
  EXPECT_GE(observed.stack_size, 0x200000u);
  EXPECT_LT(observed.stack_size, 0x200000u + 0x10000u);
  EXPECT_EQ(observed.thread_id, thread->m_nThreadID);
  EXPECT_NE(observed.thread_id, GetCurrentThreadId());
  EXPECT_EQ(observed.current, thread);
  EXPECT_EQ(AfxGetThread(), nullptr);  // the test thread was not started by AfxBeginThread
  delete thread;
}

TEST(WorkerThread, IdlePriorityIsTheLowestNiceValue) {
  Observed observed;
  CWinThread* thread = RunObserved(observed, THREAD_PRIORITY_IDLE, 0x200000);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(platform::WaitForThreadEnd(thread->m_hThread, 10000));
  EXPECT_EQ(observed.nice_value, 19);
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_IDLE);
  delete thread;
}

TEST(WorkerThread, RaisingThePriorityIsBestEffort) {
  // Without the privilege to raise priorities the thread still runs, at its
  // old priority.
  Observed observed;
  CWinThread* thread = RunObserved(observed, THREAD_PRIORITY_TIME_CRITICAL, 0);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(platform::WaitForThreadEnd(thread->m_hThread, 10000));
  EXPECT_TRUE(observed.ran);
  EXPECT_TRUE(observed.nice_value == -20 || observed.nice_value == getpriority(PRIO_PROCESS, 0));
  delete thread;
}

TEST(WorkerThread, SuspendedThreadWaitsForResume) {
  Observed observed;
  CWinThread* thread = RunObserved(observed, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(thread->m_nThreadID, 0u);
  EXPECT_FALSE(platform::WaitForThreadEnd(thread->m_hThread, 20));
  EXPECT_EQ(GetLastError(), WAIT_TIMEOUT);
  EXPECT_FALSE(observed.ran);
  EXPECT_EQ(thread->ResumeThread(), 1u);
  EXPECT_TRUE(platform::WaitForThreadEnd(thread->m_hThread, 10000));
  EXPECT_TRUE(observed.ran);
  EXPECT_EQ(thread->ResumeThread(), 0u);
  delete thread;
}

// The waits count their time on the installed clock: under a virtual clock
// a time-out passes in virtual time, faster than in real time, and a thread
// that ends is seen at once.
TEST(WorkerThread, WaitsCountTimeOnTheInstalledClock) {
  platform::ScopedVirtualClock clock;
  Observed observed;
  CWinThread* thread = RunObserved(observed, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(thread->m_nThreadID, 0u);
  const ULONGLONG before = GetTickCount64();
  const auto realStart = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::WaitForThreadEnd(thread->m_hThread, 8000));
  EXPECT_EQ(GetLastError(), WAIT_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
  EXPECT_GE(GetTickCount64() - before, 8000u);
  EXPECT_FALSE(observed.ran);
  thread->ResumeThread();
  EXPECT_TRUE(platform::WaitForThreadEnd(thread->m_hThread, INFINITE));
  EXPECT_TRUE(observed.ran);
  delete thread;
}

// A thread started to run at once takes its priority and identity itself.
TEST(WorkerThread, ThreadStartedAtOnceRunsWithItsPriority) {
  Observed observed;
  CWinThread* thread = AfxBeginThread(Observe, &observed, THREAD_PRIORITY_IDLE, 0x200000, 0);
  ASSERT_NE(thread, nullptr);
  // The object deletes itself when the thread ends: wait on the observation.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!observed.ran && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(observed.ran);
  EXPECT_EQ(observed.nice_value, platform::NiceValueForThreadPriority(THREAD_PRIORITY_IDLE));
  EXPECT_NE(observed.thread_id, 0u);
  EXPECT_NE(observed.current, nullptr);
}

TEST(WorkerThread, CreationFailureIsReportedAndLeavesNothing) {
  const size_t handles = platform::OpenHandleCount();
  Observed observed;
  platform::FailNextThreadCreations(1);
  SetLastError(0);
  EXPECT_EQ(AfxBeginThread(Observe, &observed, THREAD_PRIORITY_IDLE, 0x200000), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(platform::OpenHandleCount(), handles);
  // Only the one creation fails.
  CWinThread* thread = RunObserved(observed, THREAD_PRIORITY_NORMAL, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(platform::WaitForThreadEnd(thread->m_hThread, 10000));
  EXPECT_TRUE(observed.ran);
  delete thread;
  EXPECT_EQ(platform::OpenHandleCount(), handles);
}

TEST(WorkerThread, AutoDeleteReleasesObjectAndHandle) {
  const size_t handles = platform::OpenHandleCount();
  Observed observed;
  CWinThread* thread = AfxBeginThread(Observe, &observed);
  ASSERT_NE(thread, nullptr);
  // The thread deletes its object when it ends; wait (bounded) for its handle
  // to go.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (platform::OpenHandleCount() != handles && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(platform::OpenHandleCount(), handles);
  EXPECT_TRUE(observed.ran);
}

TEST(WorkerThread, WaitForThreadEndRefusesOtherHandles) {
  EXPECT_FALSE(platform::WaitForThreadEnd(nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ThreadIds, AreStableNonZeroAndDistinct) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

TEST(ThreadPriorities, MapToNiceValues) {
  const struct {
    int priority;
    int nice;
  } cases[] = {{THREAD_PRIORITY_IDLE, 19},
               {-20, 19},
               {THREAD_PRIORITY_LOWEST, 10},
               {-7, 10},
               {THREAD_PRIORITY_BELOW_NORMAL, 5},
               {THREAD_PRIORITY_NORMAL, 0},
               {THREAD_PRIORITY_ABOVE_NORMAL, -5},
               {THREAD_PRIORITY_HIGHEST, -10},
               {7, -10},
               {THREAD_PRIORITY_TIME_CRITICAL, -20}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NiceValueForThreadPriority(c.priority), c.nice) << c.priority;
  }
}

}  // namespace
