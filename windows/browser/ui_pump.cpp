// Runs work on the thread of the windows: the thread that made the pump owns a
// hidden window, and work handed to the pump from any thread runs in that
// window's procedure, so it runs inside whatever message loop the thread is in
// (its main loop, or the modal loop of a dialog it shows). Each piece of work
// is one posted message, so work that opens a dialog does not hold up the work
// after it: that runs inside the dialog's loop.
//
// This file defines what ui_pump.h declares.
#include "windows/browser/ui_pump.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/lock.h"
#include "platform/ui/window.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/threads.h"

namespace browser {

namespace {

// The message that runs one piece of work; the window is the pump's own, so
// the number meets no other window's private messages.
constexpr UINT kRunWork = WM_APP + 0x70;

}  // namespace

struct UiPump::Queue {
  struct Job {
    std::function<void()> work;
    // Guards done. A leaf.
    CVOKLock mutex{kVOKLockLeaf, "UiPump::Queue::Job::mutex"};
    std::condition_variable_any ran;
    bool done = false;
  };

  // Guards the jobs. A leaf.
  CVOKLock mutex{kVOKLockLeaf, "UiPump::Queue::mutex"};
  std::deque<std::shared_ptr<Job>> jobs VOK_GUARDED_BY(mutex);

  std::shared_ptr<Job> Take() {
    const CVOKLockGuard lock(mutex);
    if (jobs.empty()) return nullptr;
    std::shared_ptr<Job> job = std::move(jobs.front());
    jobs.pop_front();
    return job;
  }
};

namespace {

LRESULT PumpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRunWork) return DefWindowProcW(window, message, wParam, lParam);
  auto* queue = reinterpret_cast<UiPump::Queue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (queue == nullptr) return 0;
  // One piece of work per message: work that enters a modal loop lets the
  // next message, and so the next piece, run inside that loop.
  std::shared_ptr<UiPump::Queue::Job> job = queue->Take();
  if (job == nullptr) return 0;
  job->work();
  job->work = nullptr;
  {
    const CVOKLockGuard lock(job->mutex);
    job->done = true;
  }
  job->ran.notify_all();
  return 0;
}

}  // namespace

UiPump::UiPump() : m_queue(std::make_shared<Queue>()), m_thread(GetCurrentThreadId()) {
  m_window = platform::CreateHeadlessWindow(PumpProc, reinterpret_cast<LONG_PTR>(m_queue.get()));
}

UiPump::~UiPump() {
  if (m_window != nullptr) {
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
  }
  const CVOKLockGuard lock(m_queue->mutex);
  m_queue->jobs.clear();
}

bool UiPump::Post(std::function<void()> work) {
  auto job = std::make_shared<Queue::Job>();
  job->work = std::move(work);
  {
    const CVOKLockGuard lock(m_queue->mutex);
    m_queue->jobs.push_back(job);
  }
  if (m_window != nullptr && PostMessageW(m_window, kRunWork, 0, 0) != FALSE) return true;
  const CVOKLockGuard lock(m_queue->mutex);
  std::erase(m_queue->jobs, job);
  return false;
}

bool UiPump::Run(std::function<void()> work, DWORD wait_ms) {
  if (GetCurrentThreadId() == m_thread) {
    work();
    return true;
  }
  auto job = std::make_shared<Queue::Job>();
  job->work = std::move(work);
  {
    const CVOKLockGuard lock(m_queue->mutex);
    m_queue->jobs.push_back(job);
  }
  if (m_window == nullptr || PostMessageW(m_window, kRunWork, 0, 0) == FALSE) {
    const CVOKLockGuard lock(m_queue->mutex);
    std::erase(m_queue->jobs, job);
    return false;
  }
  CVOKLockGuard lock(job->mutex);
  // The work is real work of another thread: a longer real look each step,
  // so a test's virtual clock does not run out while it runs.
  return platform::WaitOnClock(
      job->ran, lock, wait_ms, [&] { return job->done; }, std::chrono::milliseconds(20));
}

}  // namespace browser
