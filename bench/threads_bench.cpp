// Worker-thread start latency (AfxBeginThread with and without its defaults,
// against std::thread) and cross-thread window messages, on the real clock.
// These are measurements, not tests, and assert nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/afx/thread.h"
#include "platform/ui/window.h"

namespace {

UINT SignalStarted(LPVOID parameter) {
  static_cast<std::atomic<bool>*>(parameter)->store(true, std::memory_order_release);
  return 0;
}

// From AfxBeginThread (2 MB stack, idle priority) until the new thread runs.
void BM_BeginThreadUntilRunning(benchmark::State& state) {
  for (auto _ : state) {
    std::atomic<bool> started{false};
    CWinThread* thread = AfxBeginThread(SignalStarted, &started, THREAD_PRIORITY_IDLE, 0x200000, CREATE_SUSPENDED);
    if (thread == nullptr) {
      state.SkipWithError("thread creation failed");
      break;
    }
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    while (!started.load(std::memory_order_acquire)) std::this_thread::yield();
    state.PauseTiming();
    platform::WaitForThreadEnd(thread->m_hThread, INFINITE);
    delete thread;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BeginThreadUntilRunning)->UseRealTime();

// The same with AfxBeginThread's defaults (normal priority, running at once).
void BM_BeginThreadRunningAtOnce(benchmark::State& state) {
  for (auto _ : state) {
    std::atomic<bool> started{false};
    CWinThread* thread = AfxBeginThread(SignalStarted, &started, THREAD_PRIORITY_NORMAL, 0x200000, 0);
    if (thread == nullptr) {
      state.SkipWithError("thread creation failed");
      break;
    }
    // The thread deletes its object when it ends.
    while (!started.load(std::memory_order_acquire)) std::this_thread::yield();
  }
}
BENCHMARK(BM_BeginThreadRunningAtOnce)->UseRealTime();

// The peer: std::thread with a 2 MB stack is not offered, so the default one.
void BM_StdThreadUntilRunning(benchmark::State& state) {
  for (auto _ : state) {
    std::atomic<bool> started{false};
    std::thread thread([&] { started.store(true, std::memory_order_release); });
    while (!started.load(std::memory_order_acquire)) std::this_thread::yield();
    state.PauseTiming();
    thread.join();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StdThreadUntilRunning)->UseRealTime();

LRESULT Echo(HWND, UINT, WPARAM wparam, LPARAM) { return static_cast<LRESULT>(wparam); }

// A send to a window of another thread that pumps its queue.
void BM_SendMessageAcrossThreads(benchmark::State& state) {
  std::promise<HWND> created;
  std::thread owner([&] {
    created.set_value(platform::CreateHeadlessWindow(Echo));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  HWND hwnd = created.get_future().get();
  WPARAM value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(hwnd, WM_APP + 1, ++value, 0));
  PostMessageW(hwnd, WM_QUIT, 0, 0);
  owner.join();
}
BENCHMARK(BM_SendMessageAcrossThreads)->UseRealTime();

}  // namespace
