// Every looping text operation ends, whatever empty or one-character
// arguments it is given, and answers positions inside the text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/strings/split_internal.h"
#include "core/strings/string.h"

namespace {

// Runs a fixed set of short texts against nested loops of short arguments, through the counting,
// finding, splitting, replacing and pattern operations, to show that each call returns. The checks
// are loose on purpose: a count is not negative and a position lies in range, while exact answers
// are not compared. Before a call or group of calls, the test hands its name to a watchdog thread,
// which prints that name and aborts if the sweep outlasts its limit.
std::string StringSweepU8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

// Aborts the test program, naming the call, when the sweep does not finish:
// a hang must fail the run rather than stall it.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : m_thread([this, limit] {
          std::unique_lock<std::mutex> lock(m_mutex);
          // The wait releases the mutex, so Enter can take it meanwhile, and holds it again on
          // return, so m_current is read without a race. The predicate makes a spurious wake-up
          // harmless.
          if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
            std::fprintf(stderr, "string sweep hangs in: %s\n", m_current.c_str());
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      // Set under the mutex, so the change cannot fall between the thread's check of the flag and
      // its wait, where the notification would be lost.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
  }
  void Enter(std::string call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_current = std::move(call);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  std::string m_current;
  // Declared last because members are constructed in this order: the thread uses the others as
  // soon as it starts.
  std::thread m_thread;
};

const char16_t* const kTexts[] = {u"",   u"a",  u"A",      u"aa",      u"aaa",    u"ab",   u"a,b",
                                  u",",  u",,", u"\"",     u"\"a\",b", u"\"\"",   u"<a>",  u"<<a>>",
                                  u"<",  u">",  u"><",     u"\r\n",    u"a\r\nb", u"*",    u"a*b",
                                  u"**", u"\\", u"a\\b\\", u"<%a%>",   u"%",      u"aAaA", u"a,\"b"};
const char16_t* const kArguments[] = {u"", u"a", u"A", u",", u"\"", u"<", u">", u"\n", u"*", u"\\", u"%", u"b"};

void ExpectPosition(int position, const CVOKString& text) {
  // -1 stands for not found, and the length itself is allowed: a text of length 3 accepts -1 to 3.
  EXPECT_GE(position, -1);
  EXPECT_LE(position, text.GetLength());
}

TEST(StringSweep, LoopingOperationsEnd) {
  // The 60 seconds cover the whole sweep; Enter changes the name but does not restart the time.
  Watchdog watchdog(std::chrono::seconds(60));
  for (const char16_t* textValue : kTexts) {
    const CVOKString text(textValue);
    for (const char16_t* first : kArguments) {
      const CVOKString a(first);
      const std::string where = "'" + StringSweepU8(text) + "' with '" + StringSweepU8(a) + "'";
      for (const BOOL flag : {FALSE, TRUE}) {
        watchdog.Enter("CountOccurrences " + where);
        EXPECT_GE(text.CountOccurrences(a, flag), 0);
        watchdog.Enter("FindLast " + where);
        ExpectPosition(text.FindLast(a, -1, flag), text);
        ExpectPosition(text.FindLast(a, 1, flag), text);

        watchdog.Enter("Split " + where);
        CVOKString work(text);
        CArray<CString> items;
        SplitText(work, flag, a, FALSE, items);
        // Put back so that the second mode splits the same input, whatever the first call left in
        // work.
        work = text;
        SplitText(work, flag, a, TRUE, items);
      }
      watchdog.Enter("FindSecondLast " + where);
      ExpectPosition(text.FindSecondLast(a), text);

      for (const char16_t* second : kArguments) {
        const CVOKString b(second);
        const std::string both = where + " and '" + StringSweepU8(b) + "'";
        for (const BOOL flag : {FALSE, TRUE}) {
          for (const BOOL skip : {FALSE, TRUE}) {
            watchdog.Enter("Replace " + both);
            CVOKString edited(text);
            EXPECT_GE(edited.Replace(a, flag, b, skip), 0);
          }
          watchdog.Enter("FindMatchingClose " + both);
          // Starts one outside each end are included: for "ab" these are -1, 0, 1, 2 and 3.
          for (int start = -1; start <= text.GetLength() + 1; ++start) {
            ExpectPosition(text.FindMatchingClose(a, b, flag, start), text);
          }
          watchdog.Enter("MatchPattern " + both);
          // The answers are ignored, since only the return matters here.
          text.MatchPattern(b, a, flag);
          a.MatchPattern(text, b, flag);
        }
        for (const char16_t* third : kArguments) {
          const CVOKString c(third);
          watchdog.Enter("SplitBracketed " + both + " and '" + StringSweepU8(c) + "'");
          CArray<CString> items;
          SplitTextBracketed(text, a, b, c, items);
        }
      }
    }
  }
}

}  // namespace
