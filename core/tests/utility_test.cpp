// Check points, task memory, random numbers (in range, and different sequences
// on threads started together) and the scoped value guard putting its variable
// back.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "core/scoped_value.h"
#include "core/utility.h"

namespace {

TEST(CheckPoints, PointersAndConditionsPassThrough) {
  int value = 0;
  EXPECT_EQ(IsValidPointer(nullptr), FALSE);
  EXPECT_EQ(IsValidPointer(&value), TRUE);
  EXPECT_EQ(VerifyCondition(0), 0);
  EXPECT_EQ(VerifyCondition(5), 5);
  EXPECT_EQ(VerifyCondition(FALSE), FALSE);
  static_assert(VerifyCondition(7u) == 7u);
}

TEST(TaskMemory, ZeroFilledBlocksAndNullIgnored) {
  auto* block = static_cast<BYTE*>(AllocateCoTaskMem(10));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(FreeCoTaskMem(block), block);
  EXPECT_EQ(FreeCoTaskMem(nullptr), nullptr);
}

TEST(RandomNumbers, StayInRange) {
  for (DWORD n : {0u, 1u, 2u, 7u, 9999u, 32767u, 100000u, 0xFFFFFFFFu}) {
    std::set<DWORD> values;
    for (int i = 0; i < 3000; ++i) {
      DWORD r = GetRandomNumber(n);
      ASSERT_LE(r, n) << n;
      values.insert(r);
    }
    // The draws spread over the range (the top value needs the top draw).
    if (n >= 2 && n < 100) {
      EXPECT_GE(values.size(), static_cast<size_t>(n)) << n;
    }
  }
  std::set<DWORD> seen;
  for (int i = 0; i < 1000; ++i) {
    DWORD r = GenerateRandomNumber();
    ASSERT_LE(r, 99999999u);
    seen.insert(r);
  }
  EXPECT_GT(seen.size(), 990u);
}

TEST(RandomNumbers, ThreadsStartedTogetherDrawDifferentSequences) {
  // Identifiers made on threads started in the same second must not collide.
  constexpr int kThreads = 4;
  constexpr int kDraws = 16;
  std::vector<std::vector<DWORD>> sequences(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&sequences, t] {
      for (int i = 0; i < kDraws; ++i) sequences[t].push_back(GenerateRandomNumber());
    });
  }
  for (auto& th : threads) th.join();
  std::set<DWORD> all;
  for (const auto& s : sequences) all.insert(s.begin(), s.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kDraws));
  for (int t = 1; t < kThreads; ++t) EXPECT_NE(sequences[0], sequences[t]);
}

TEST(ScopedValue, RestoresTheVariable) {
  INT flag = 0;
  {
    flag = 1;
    CVOKScopedValue guard(&flag, 0);
    EXPECT_EQ(flag, 1);
  }
  EXPECT_EQ(flag, 0);
  {
    CVOKScopedValue guard(nullptr, 5);  // nothing to restore
  }
  CObject* created = CVOKScopedValue::GetThisClass()->CreateObject();
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CVOKObject)));
  delete created;
}

}  // namespace
