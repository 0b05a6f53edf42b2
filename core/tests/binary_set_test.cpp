// Sets of fixed-size byte blocks, GUID sets, arrays of byte blocks and SIDs,
// and byte arrays as sources of byte blocks and GUIDs.
#include <gtest/gtest.h>

#include <vector>

#include "core/binary/binary_set.h"
#include "core/containers/array.h"

namespace {

// Tests containers of byte blocks: sets that keep elements of one fixed size in a single data
// block, and arrays whose elements may differ in length. Adding checks the class or size of the
// element, and removal shifts later elements down, so the expected indexes depend on the order of
// the calls. The last test feeds byte arrays into a block and a GUID.
CVOKBinary BinaryOf(std::vector<BYTE> bytes) {
  CVOKBinary out;
  out.SetData(bytes.data(), static_cast<INT_PTR>(bytes.size()));
  return out;
}

TEST(BinarySetTest, ElementsOfFixedSize) {
  CVOKBinarySet set(2);
  const CVOKBinary a = BinaryOf({1, 2});
  const CVOKBinary b = BinaryOf({3, 4});
  EXPECT_TRUE(set.Add(&a));
  EXPECT_TRUE(set.Add(&b));
  // Equal elements are kept, so the set now holds a, b, a.
  EXPECT_TRUE(set.Add(&a));
  EXPECT_EQ(set.GetCount(), 3);
  const CVOKBinary wrongSize = BinaryOf({1, 2, 3});
  EXPECT_FALSE(set.Add(&wrongSize));
  const mDWORD number(1);
  EXPECT_FALSE(set.Add(&number));
  EXPECT_EQ(set.IndexOf(b), 1);
  EXPECT_TRUE(set.Contains(&b));
  EXPECT_FALSE(set.Contains(nullptr));
  EXPECT_TRUE(set.Remove(&a));  // the first equal element only
  EXPECT_EQ(set.GetCount(), 2);
  // Removing the first a moved b to 0 and the other a to 1.
  EXPECT_EQ(set.IndexOf(a), 1);

  CVOKString text;
  set.SaveToText(text);
  EXPECT_EQ(text.GetCString(), CString(u"03040102"));
  CVOKBinarySet loaded(2);
  // The text carries no element size; the reader's own size of 2 splits the four bytes into two
  // elements.
  EXPECT_TRUE(loaded.LoadFromText(text));
  EXPECT_EQ(loaded.GetCount(), 2);

  // Growing from 2 to 3 elements of 2 bytes gives 6 bytes, and 3 becomes the first invalid index.
  EXPECT_TRUE(set.SetCount(3));
  EXPECT_EQ(set.GetDataBlock().GetSize(), 6);
  EXPECT_FALSE(set.RemoveAt(3));
  EXPECT_TRUE(set.RemoveAt(0));
  // Index 0 held b, so a moves into its place.
  EXPECT_EQ(set.IndexOf(a), 0);

  CVOKBinarySet other(4);
  EXPECT_FALSE(other.SetFrom(&set));  // another element size
  EXPECT_TRUE(other.IsEmpty());
  CVOKBinarySet same(2);
  EXPECT_TRUE(same.SetFrom(&set));
  EXPECT_EQ(same.GetCount(), 2);

  CVOKBinarySet sizeless;
  EXPECT_EQ(sizeless.GetCount(), 0);
  EXPECT_EQ(sizeless.AddElement(CVOKBinary()), 0);
}

TEST(BinarySetTest, GuidSets) {
  CVOKGUIDBinarySet set;
  const CVOKGUID g(0x11111111u, 0x22223333u, 0x44445555u, 0x66667777u);
  EXPECT_TRUE(set.Add(&g));
  EXPECT_TRUE(set.Add(&g));
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_TRUE(set.Remove(&g));
  EXPECT_EQ(set.GetCount(), 1);
  EXPECT_TRUE(set.Find(&g));
  EXPECT_TRUE(set.GetGUIDAt(0).IsEqual(g));
  // An index past the end gives the null GUID instead of failing.
  EXPECT_TRUE(set.GetGUIDAt(5).IsEmpty());
  // The size fits a GUID, so only the class of the value can cause the refusal.
  const CVOKBinary sixteen = BinaryOf(std::vector<BYTE>(16, 1));
  EXPECT_FALSE(set.Add(&sixteen));  // GUID values only
  EXPECT_FALSE(set.Find(&sixteen));
}

TEST(BinarySetTest, ArraysOfBlocksAndSids) {
  CVOKArraySBinary blocks;
  const CVOKBinary a = BinaryOf({1, 2, 3});
  const CVOKSID sid(&a);
  EXPECT_TRUE(blocks.Add(&a));
  EXPECT_TRUE(blocks.Add(&sid));  // any byte block is taken, as a copy of its bytes
  EXPECT_TRUE(blocks.Find(&sid));
  ULONG count = 0;
  const VOKBinaryEntry* entries = blocks.GetEntries(count);
  // Stops the test before entries[1] is read if fewer than two entries came back.
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(entries[1].cb, 3u);
  EXPECT_EQ(entries[1].lpb[2], 3);

  CVOKArrayBinary copy;
  EXPECT_TRUE(copy.SetFrom(&blocks));
  EXPECT_EQ(copy.GetCount(), 2);
  CVOKArraySBinary back;
  EXPECT_TRUE(back.SetFrom(&copy));
  EXPECT_EQ(back.GetEntries(count)[0].cb, 3u);
  const mDWORD number(1);
  EXPECT_FALSE(copy.SetFrom(&number));
  // A refused source also empties the array, which held two blocks before.
  EXPECT_EQ(copy.GetCount(), 0);

  CVOKArraySID sids;
  // This block has the same bytes as sid, so the refusal depends on the class and not on the
  // content.
  EXPECT_FALSE(sids.Add(&a));  // the element class is the SID
  EXPECT_TRUE(sids.Add(&sid));
  EXPECT_TRUE(sids.GetSIDAt(0).IsEqualData(a));
  EXPECT_TRUE(sids.GetSIDAt(1).IsEmpty());
  EXPECT_TRUE(sids.Remove(&sid));
  EXPECT_EQ(sids.GetCount(), 0);
}

TEST(BinarySetTest, ByteArraysAsSources) {
  CVOKArrayBYTE bytes;
  // Multiples of 17 repeat a hex digit: 1 gives 0x11 and 15 gives 0xFF, so the first four bytes
  // read as 0x00112233.
  for (int i = 0; i < 16; ++i) bytes.AppendElement(static_cast<BYTE>(i * 17));
  CVOKBinary block;
  EXPECT_TRUE(block.SetFrom(&bytes));
  EXPECT_EQ(block.GetSize(), 16);
  EXPECT_EQ(block.GetAt(15), 255);
  CVOKGUID guid;
  EXPECT_TRUE(guid.SetFrom(&bytes));
  EXPECT_EQ(guid.GetGUID().Data1, 0x00112233u);
  // A seventeenth byte makes the array unfit for a GUID, and the value read before is cleared.
  bytes.AppendElement(1);
  EXPECT_FALSE(guid.SetFrom(&bytes));
  EXPECT_TRUE(guid.IsEmpty());
  CVOKArrayBYTE none;
  // Copying from an empty array empties the block, which held 16 bytes.
  block.CopyElements(none);
  EXPECT_TRUE(block.IsEmpty());
}

}  // namespace
