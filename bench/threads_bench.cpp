// Worker-thread start latency and cross-thread window messages.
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
