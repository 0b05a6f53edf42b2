// Headless windows and messages: sends on the own thread and to another
// thread's owner, senders answering each other while waiting, windows of an
// ended thread gone, sends ending when the owner ends or timing out on the
// clock, and only the owner destroying a window.
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/threads.h"

namespace {

constexpr UINT kStatusChanged = WM_APP + 1;  // 0x8001
constexpr UINT kRefresh = WM_APP + 4;        // 0x8004

// What a test window saw; the window's user data points to one of these.
struct Seen {
  std::vector<UINT> messages;
  std::vector<WPARAM> params;
  DWORD last_thread = 0;
  HWND forward_to = nullptr;  // a kStatusChanged is sent on to this window
};

LRESULT CALLBACK_Record(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (seen == nullptr || message == WM_CREATE) return 0;
  seen->messages.push_back(message);
  seen->params.push_back(wparam);
  seen->last_thread = GetCurrentThreadId();
  if (message == WM_CLOSE) {
    DestroyWindow(hwnd);
    PostQuitMessage(7);
  }
  if (message == kStatusChanged && seen->forward_to != nullptr) {
    return SendMessageW(seen->forward_to, kRefresh, wparam, lparam) + 1;
  }
  return static_cast<LRESULT>(wparam) * 2 + lparam;
}

// A thread that owns one window and pumps its messages until WM_QUIT.
class Owner {
 public:
  explicit Owner(Seen* seen) {
    std::promise<HWND> created;
    auto window = created.get_future();
    thread_ = std::thread([this, seen, &created] {
      HWND hwnd = platform::CreateHeadlessWindow(CALLBACK_Record, reinterpret_cast<LONG_PTR>(seen));
      thread_id_ = GetCurrentThreadId();
      created.set_value(hwnd);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      exit_code_ = static_cast<int>(msg.wParam);
    });
    hwnd_ = window.get();
  }
  ~Owner() {
    if (thread_.joinable()) {
      PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      thread_.join();
    }
  }
  HWND hwnd() const { return hwnd_; }
  DWORD thread_id() const { return thread_id_; }
  int Close() {
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    thread_.join();
    return exit_code_;
  }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD thread_id_ = 0;
  int exit_code_ = -1;
};

TEST(HeadlessWindow, NullWindowIsANoOp) {
  EXPECT_FALSE(PostMessageW(nullptr, kStatusChanged, 1, 2));
  EXPECT_EQ(SendMessageW(nullptr, kStatusChanged, 1, 2), 0);
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_FALSE(DestroyWindow(nullptr));
  MSG msg{};
  EXPECT_EQ(DispatchMessageW(&msg), 0);
}

TEST(HeadlessWindow, OwnThreadSendsDirectlyAndPumpsPostedMessages) {
  Seen seen;
  HWND hwnd = platform::CreateHeadlessWindow(CALLBACK_Record, reinterpret_cast<LONG_PTR>(&seen));
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());

  EXPECT_EQ(SendMessageW(hwnd, kStatusChanged, 5, 1), 11);
  ASSERT_EQ(seen.messages.size(), 1u);

  EXPECT_TRUE(PostMessageW(hwnd, WM_USER, 1, 0));
  EXPECT_TRUE(PostMessageW(hwnd, kRefresh, 2, 0));
  EXPECT_EQ(seen.messages.size(), 1u);  // posting does not run the procedure

  MSG msg;
  // The filter picks the later message first; PM_NOREMOVE leaves it queued.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, kRefresh, kRefresh, PM_NOREMOVE));
  EXPECT_EQ(msg.message, kRefresh);
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  DispatchMessageW(&msg);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kRefresh);
  DispatchMessageW(&msg);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(seen.messages, (std::vector<UINT>{kStatusChanged, WM_USER, kRefresh}));

  // Destroying sends WM_DESTROY and drops what is still queued.
  EXPECT_TRUE(PostMessageW(hwnd, WM_USER, 3, 0));
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(seen.messages.back(), WM_DESTROY);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
}

TEST(HeadlessWindow, MessagesToAnotherThreadRunOnTheOwner) {
  Seen seen;
  Owner owner(&seen);
  ASSERT_NE(owner.hwnd(), nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(owner.hwnd(), nullptr), owner.thread_id());

  EXPECT_TRUE(PostMessageW(owner.hwnd(), WM_USER, 1, 0));
  EXPECT_TRUE(PostMessageW(owner.hwnd(), WM_USER, 2, 0));
  // The send waits until the owner has run the procedure; the owner takes
  // sent messages before posted ones.
  EXPECT_EQ(SendMessageW(owner.hwnd(), kStatusChanged, 20, 2), 42);
  EXPECT_EQ(owner.Close(), 7);
  EXPECT_EQ(seen.last_thread, owner.thread_id());
  EXPECT_FALSE(IsWindow(owner.hwnd()));
  std::vector<UINT> sent_and_posted(seen.messages.begin(), seen.messages.end());
  EXPECT_EQ(std::count(sent_and_posted.begin(), sent_and_posted.end(), WM_USER), 2);
  EXPECT_EQ(std::count(sent_and_posted.begin(), sent_and_posted.end(), kStatusChanged), 1);
  EXPECT_EQ(sent_and_posted.back(), WM_DESTROY);
}

TEST(HeadlessWindow, SendersAnswerEachOtherWhileWaiting) {
  // The owner's procedure sends back to a window of the waiting sender; the
  // sender handles it inside its own send.
  Seen mine;
  HWND local = platform::CreateHeadlessWindow(CALLBACK_Record, reinterpret_cast<LONG_PTR>(&mine));
  Seen theirs;
  theirs.forward_to = local;
  Owner owner(&theirs);
  EXPECT_EQ(SendMessageW(owner.hwnd(), kStatusChanged, 3, 0), 7);  // (3 * 2 + 0) + 1
  ASSERT_EQ(mine.messages.size(), 1u);
  EXPECT_EQ(mine.messages[0], kRefresh);
  EXPECT_EQ(mine.last_thread, GetCurrentThreadId());
  owner.Close();
  DestroyWindow(local);
}

TEST(HeadlessWindow, WindowsOfAnEndedThreadAreGone) {
  Seen seen;
  HWND hwnd = nullptr;
  std::thread([&] {
    hwnd = platform::CreateHeadlessWindow(CALLBACK_Record, reinterpret_cast<LONG_PTR>(&seen));
  }).join();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 1, 0), 0);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 1, 0));
  // Only the ending thread's own WM_DESTROY reached the procedure.
  EXPECT_EQ(seen.messages, std::vector<UINT>{WM_DESTROY});
}

TEST(HeadlessWindow, SendEndsWhenTheOwnerEndsWithoutPumping) {
  Seen seen;
  std::promise<HWND> created;
  std::atomic<bool> sending{false};
  std::thread owner([&] {
    created.set_value(platform::CreateHeadlessWindow(CALLBACK_Record, reinterpret_cast<LONG_PTR>(&seen)));
    while (!sending) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Ends without ever looking at its queue.
  });
  HWND hwnd = created.get_future().get();
  sending = true;
  EXPECT_EQ(SendMessageW(hwnd, kStatusChanged, 1, 0), 0);
  owner.join();
  // Only the ending thread's own WM_DESTROY reached the procedure.
  EXPECT_EQ(seen.messages, std::vector<UINT>{WM_DESTROY});
}

TEST(HeadlessWindow, SendToABusyOwnerTimesOutOnTheClock) {
  platform::ScopedVirtualClock clock;
  Seen seen;
  std::promise<HWND> created;
  std::promise<void> release;
  std::thread owner([&] {
    created.set_value(platform::CreateHeadlessWindow(CALLBACK_Record, reinterpret_cast<LONG_PTR>(&seen)));
    release.get_future().wait();  // busy: not pumping
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  });
  HWND hwnd = created.get_future().get();
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done) {
      clock.clock().Advance(1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const ULONGLONG before = clock.clock().MonotonicMs();
  SetLastError(0);
  EXPECT_EQ(SendMessageW(hwnd, kStatusChanged, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_GE(clock.clock().MonotonicMs() - before, platform::kSendMessageWaitMs);
  done = true;
  ticker.join();
  // The abandoned message never reaches the procedure.
  release.set_value();
  owner.join();
  // Only the ending thread's own WM_DESTROY reached the procedure.
  EXPECT_EQ(seen.messages, std::vector<UINT>{WM_DESTROY});
}

TEST(HeadlessWindow, UserDataAndCreationFailures) {
  EXPECT_EQ(platform::CreateHeadlessWindow(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  auto refuse = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_CREATE ? -1 : 0; };
  const size_t windows = platform::WindowCount();
  EXPECT_EQ(platform::CreateHeadlessWindow(refuse), nullptr);
  EXPECT_EQ(platform::WindowCount(), windows);

  HWND hwnd = platform::CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, 5);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 5);
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 9), 5);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 9);
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST(HeadlessWindow, OnlyTheOwnerDestroysAWindow) {
  Seen seen;
  Owner owner(&seen);
  EXPECT_FALSE(DestroyWindow(owner.hwnd()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(owner.hwnd()));
}

// A handler that must wait for its sender lets the sender go first: the
// sender is answered by ReplyMessage and goes on while the handler waits.
std::shared_future<void>* g_sender_went_on = nullptr;
bool g_in_send = false;

LRESULT CALLBACK_RepliesThenWaits(HWND, UINT message, WPARAM, LPARAM) {
  if (message != WM_USER) return 0;
  g_in_send = InSendMessage() != FALSE;
  ReplyMessage(5);
  g_sender_went_on->wait();  // waits on the sender
  return 6;                  // too late: the sender has its answer
}

TEST(HeadlessWindow, AHandlerThatWaitsOnItsSenderRepliesFirst) {
  std::promise<void> went_on;
  std::shared_future<void> went_on_future = went_on.get_future().share();
  g_sender_went_on = &went_on_future;
  std::promise<HWND> created;
  std::thread owner([&] {
    created.set_value(platform::CreateHeadlessWindow(CALLBACK_RepliesThenWaits));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  HWND hwnd = created.get_future().get();
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 5);
  went_on.set_value();
  EXPECT_TRUE(g_in_send);
  EXPECT_FALSE(InSendMessage());
  EXPECT_FALSE(ReplyMessage(1));  // nothing to answer on this thread
  EXPECT_TRUE(PostThreadMessageW(GetWindowThreadProcessId(hwnd, nullptr), WM_QUIT, 0, 0));
  owner.join();
  EXPECT_FALSE(IsWindow(hwnd));
}

// An owner that waits on its sender without taking messages: the send ends
// after its bound with ERROR_TIMEOUT, and the message never runs.
TEST(HeadlessWindow, SendWithATimeoutEndsOnTheClock) {
  platform::ScopedVirtualClock clock;
  Seen seen;
  std::promise<HWND> created;
  std::promise<void> sender_done;
  std::thread owner([&] {
    created.set_value(platform::CreateHeadlessWindow(CALLBACK_Record, reinterpret_cast<LONG_PTR>(&seen)));
    sender_done.get_future().wait();  // waits on the sender
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  });
  HWND hwnd = created.get_future().get();
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done) {
      clock.clock().Advance(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const ULONGLONG before = clock.clock().MonotonicMs();
  DWORD_PTR answer = 77;
  EXPECT_EQ(SendMessageTimeoutW(hwnd, kStatusChanged, 1, 0, SMTO_NORMAL, 500, &answer), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(answer, 0u);
  const ULONGLONG waited = clock.clock().MonotonicMs() - before;
  EXPECT_GE(waited, 500u);
  EXPECT_LT(waited, platform::kSendMessageWaitMs);
  done = true;
  ticker.join();
  // Nor is the busy owner ever idle.
  EXPECT_FALSE(platform::WaitForThreadIdle(GetWindowThreadProcessId(hwnd, nullptr), 200));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  sender_done.set_value();
  owner.join();
  EXPECT_EQ(seen.messages, std::vector<UINT>{WM_DESTROY});
}

TEST(HeadlessWindow, RunUntilIdleHandlesWhatIsQueued) {
  Seen seen;
  HWND hwnd = platform::CreateHeadlessWindow(CALLBACK_Record, reinterpret_cast<LONG_PTR>(&seen));
  PostMessageW(hwnd, WM_USER, 1, 0);
  PostMessageW(hwnd, WM_USER, 2, 0);
  PostQuitMessage(4);
  EXPECT_EQ(platform::RunUntilIdle(), 2u);
  EXPECT_EQ(seen.params, (std::vector<WPARAM>{1, 2}));
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), MAKELONG(QS_POSTMESSAGE, QS_POSTMESSAGE));  // the quit stays
  MSG msg;
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  DestroyWindow(hwnd);
}

}  // namespace
