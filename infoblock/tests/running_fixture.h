// A test fixture for running actions and processes: the info-block library
// set up, a fake application, the virtual clock, and the test's thread
// registered as the main thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/rules/action_thread.h"
#include "platform/win32/clock.h"
#include "platform/win32/threads.h"

class RunningFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    VOKSetMainThreadInfo(GetCurrentThreadId(), &m_mainInfo);
  }
  void TearDown() override { VOKSetMainThreadInfo(0, nullptr); }

  // Sleeps on the virtual clock until the condition holds, for at most 30
  // seconds of real time: the worker's progress is real work.
  template <class Condition>
  static bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Sleep(1);
    }
    return true;
  }

  platform::ScopedVirtualClock m_clock;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CZIBVOKThreadInfo m_mainInfo;
};
