// The strong random source: a draw stays within its bound (inclusive) and
// reaches every value of a small range, a bound of 0 gives 0, and a filled
// buffer does not stay as it was.
#include "platform/win32/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

TEST(StrongRandomTest, StaysWithinTheBoundAndReachesItsEnds) {
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t value = platform::StrongRandom(9);
    ASSERT_LE(value, 9u);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 10u);  // 2000 draws leave no value of ten out
  EXPECT_EQ(platform::StrongRandom(0), 0u);

  unsigned char bytes[64] = {};
  ASSERT_TRUE(platform::FillRandomBytes(bytes, sizeof bytes));
  int zeros = 0;
  for (unsigned char b : bytes) zeros += b == 0 ? 1 : 0;
  EXPECT_LT(zeros, 16);  // not left as it was
  EXPECT_TRUE(platform::FillRandomBytes(bytes, 0));
}

}  // namespace
