// The class library's array: growth by an eighth within 4 and 1024 elements
// through long appends, a grow-by set by the caller winning, and the editing
// operations.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/afx/carray.h"
#include "platform/afx/cstring.h"

namespace {

TEST(CArrayTest, GrowsByAnEighthWithinFourAnd1024) {
  struct Case {
    INT_PTR count;        // elements before the append
    INT_PTR expectedMax;  // allocation after the append
  };
  // With the default grow-by, an array that is full grows by count / 8,
  // at least 4 and at most 1024 elements.
  const Case cases[] = {{0, 4}, {4, 8}, {40, 45}, {8000, 9000}, {16000, 17024}};
  for (const Case& c : cases) {
    CArray<int> a;
    ASSERT_TRUE(a.SetSize(c.count));
    a.FreeExtra();
    ASSERT_EQ(a.GetAllocatedSize(), c.count);
    ASSERT_EQ(a.Add(1), c.count);
    EXPECT_EQ(a.GetAllocatedSize(), c.expectedMax) << "count " << c.count;
  }
}

// The storage underneath grows geometrically, but the allocation the array
// answers follows the rule at every step of a long run of appends, and
// copies and FreeExtra answer exactly their elements.
TEST(CArrayTest, AllocationFollowsTheRuleThroughLongAppends) {
  CArray<int> a;
  INT_PTR allocated = a.GetAllocatedSize();
  for (int i = 0; i < 40000; ++i) {
    const INT_PTR count = a.GetSize();
    ASSERT_EQ(a.Add(i), count);
    if (a.GetAllocatedSize() != allocated) {
      ASSERT_EQ(count, allocated) << "grew before it was full";
      ASSERT_EQ(a.GetAllocatedSize(), allocated + std::min<INT_PTR>(1024, std::max<INT_PTR>(4, count / 8))) << count;
      allocated = a.GetAllocatedSize();
    }
  }
  EXPECT_EQ(a[39999], 39999);
  const CArray<int> copy(a);
  EXPECT_EQ(copy.GetAllocatedSize(), copy.GetSize());
  a.FreeExtra();
  EXPECT_EQ(a.GetAllocatedSize(), 40000);
  a.Add(1);
  EXPECT_EQ(a.GetAllocatedSize(), 40000 + 1024);
}

TEST(CArrayTest, GrowBySetByTheCallerWins) {
  CArray<int> a;
  a.SetSize(0, 100);
  a.Add(1);
  EXPECT_EQ(a.GetAllocatedSize(), 100);
  EXPECT_EQ(a.GetGrowBy(), 100);
  // A request larger than the step takes exactly what is asked.
  a.SetSize(500);
  EXPECT_EQ(a.GetAllocatedSize(), 500);
}

TEST(CArrayTest, EditingOperations) {
  CArray<CString> a;
  EXPECT_EQ(a.Add(u"a"), 0);
  EXPECT_EQ(a.Add(u"c"), 1);
  EXPECT_TRUE(a.InsertAt(1, u"b"));
  ASSERT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a[1], u"b");
  EXPECT_TRUE(a.InsertAt(5, u"z"));  // beyond the end pads with empty texts
  ASSERT_EQ(a.GetSize(), 6);
  EXPECT_TRUE(a[3].IsEmpty());
  EXPECT_EQ(a[5], u"z");
  a.RemoveAt(3, 100);  // clipped at the end
  EXPECT_EQ(a.GetSize(), 3);
  a.RemoveAt(-1);
  a.RemoveAt(7);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_TRUE(a.SetAtGrow(4, u"e"));
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_FALSE(a.SetAtGrow(-1, u"x"));

  // Adding an element of the array itself survives the reallocation.
  CArray<CString> b;
  b.Add(u"first");
  for (int i = 0; i < 100; ++i) b.Add(b[0]);
  EXPECT_EQ(b[100], u"first");
  EXPECT_EQ(b.Append(b), 101);
  EXPECT_EQ(b.GetSize(), 202);

  CArray<CString> c;
  EXPECT_TRUE(c.Copy(a));
  EXPECT_EQ(c.GetSize(), a.GetSize());
  EXPECT_TRUE(c.Copy(c));
  EXPECT_FALSE(c.SetSize(-1));
  c.RemoveAll();
  EXPECT_TRUE(c.IsEmpty());
}

}  // namespace
