// Byte blocks, SIDs and rectangles: their hexadecimal text forms, assignment by
// kind, editing and tests, the XOR with a key, the string form of known SIDs,
// and the rectangle's operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/binary/binary.h"
#include "core/binary/rect.h"
#include "core/strings/ascii.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/values.h"
#include "platform/security/sid.h"
#include "platform/win32/memory.h"

namespace {

std::string U8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

CVOKBinary Of(std::vector<BYTE> bytes) {
  CVOKBinary out;
  out.SetData(bytes.data(), static_cast<INT_PTR>(bytes.size()));
  return out;
}

std::vector<BYTE> BytesOf(const CVOKBinary& b) { return std::vector<BYTE>(b.GetData(), b.GetData() + b.GetSize()); }

TEST(BinaryTest, HexTextForms) {
  struct Case {
    const char16_t* text;
    std::vector<BYTE> bytes;
  };
  const Case reads[] = {
      {u"", {}},
      {u"00FF", {0x00, 0xFF}},
      {u"f", {0x0F}},
      {u"ABC", {0x0A, 0xBC}},  // an odd count reads as if "0" stood in front
      {u"G1", {0x01}},         // G counts 0
      {u"ff80", {0xFF, 0x80}},
  };
  for (const Case& c : reads) {
    CVOKBinary b(CVOKString(u"77"));
    EXPECT_TRUE(b.LoadFromText(CVOKString(c.text)));
    EXPECT_EQ(BytesOf(b), c.bytes) << U8(CVOKString(c.text));
  }
  // Round trip of every byte value, written in upper case.
  std::vector<BYTE> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<BYTE>(i));
  const CVOKBinary block = Of(all);
  CVOKString text;
  ASSERT_TRUE(block.SaveToText(text));
  EXPECT_EQ(U8(text).substr(0, 8), "00010203");
  EXPECT_EQ(U8(text).substr(504), "FCFDFEFF");
  CVOKBinary back;
  EXPECT_TRUE(back.LoadFromText(text));
  EXPECT_TRUE(AreObjectsEqual(&block, &back));
  EXPECT_FALSE(block.GetDisplayText(text, CString()));  // no display text
}

TEST(BinaryTest, AssignmentByKind) {
  CVOKBinary b;
  const CVOKString wide(u"AB");
  EXPECT_TRUE(b.SetFrom(&wide));
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{0x41, 0, 0x42, 0, 0, 0}));
  const CVOKStringASCII narrow("AB");
  EXPECT_TRUE(b.SetFrom(&narrow));
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{0x41, 0x42, 0}));
  const CVOKStringUnicodeOrASCII either(&narrow);
  EXPECT_TRUE(b.SetFrom(&either));
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{0x41, 0x42, 0}));
  const CVOKBinary other = Of({1, 2, 3});
  EXPECT_TRUE(b.SetFrom(&other));
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_TRUE(b.SetFrom(&b));
  EXPECT_EQ(b.GetSize(), 3);
  const mDWORD number(7);
  EXPECT_FALSE(b.SetFrom(&number));
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.SetFrom(nullptr));

  // A SID is a byte block for assignment and equality.
  CVOKSID sid(&other);
  EXPECT_TRUE(sid.IsEqualData(other));
  EXPECT_TRUE(AreObjectsEqual(&other, &sid));
  EXPECT_FALSE(AreObjectsEqual(&sid, &other));  // the second must be of the first's kind
}

TEST(BinaryTest, EditingAndTests) {
  CVOKBinary b = Of({1, 2});
  EXPECT_EQ(b.Append(nullptr, 4), 0);
  EXPECT_EQ(b.Append(b.GetData(), 2), 2);  // appending its own bytes
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{1, 2, 1, 2}));
  b.Append(b);
  EXPECT_EQ(b.GetSize(), 8);
  EXPECT_EQ(b.AddByte(9), 8);
  b.SetSize(3);
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{1, 2, 1}));
  b.SetSize(5);
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{1, 2, 1, 0, 0}));
  EXPECT_EQ(b.GetLengthWithoutTrailingZeros(), 3);
  b.SetData(b.GetData() + 1, 2);  // from inside itself
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{2, 1}));
  b.SetData(nullptr, 3);
  EXPECT_TRUE(b.IsEmpty());

  struct SingleByte {
    std::vector<BYTE> bytes;
    BOOL single;
  };
  const SingleByte cases[] = {
      {{0x41, 0x42, 0, 0}, TRUE}, {{0x41, 0, 0x42}, FALSE}, {{}, TRUE}, {{0, 0, 0}, TRUE}, {{0, 1}, FALSE}};
  for (const SingleByte& c : cases) EXPECT_EQ(Of(c.bytes).IsSingleByteText(), c.single);
}

TEST(BinaryTest, XorWithKey) {
  const CVOKBinary original = Of({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90});
  const CVOKBinary key = Of({0x01, 0x02, 0x04});
  for (const BOOL everySecond : {FALSE, TRUE}) {
    CVOKBinary b(original);
    b.XorWithKey(key, everySecond);
    EXPECT_TRUE(b.IsNotEqualData(original));
    b.XorWithKey(key, everySecond);
    EXPECT_TRUE(b.IsEqualData(original));
  }
  // Passes use all key bytes but the last, then one fewer each time.
  CVOKBinary b(original);
  b.XorWithKey(key, FALSE);
  EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{0x11, 0x22, 0x31, 0x41, 0x52, 0x61, 0x71, 0x82, 0x91}));
  CVOKBinary every(original);
  every.XorWithKey(key, TRUE);
  EXPECT_EQ(BytesOf(every), (std::vector<BYTE>{0x11, 0x20, 0x32, 0x40, 0x51, 0x60, 0x71, 0x80, 0x92}));
  CVOKBinary one(original);
  one.XorWithKey(Of({0xFF}), FALSE);
  for (INT_PTR i = 0; i < one.GetSize(); ++i) EXPECT_EQ(one.GetAt(i), static_cast<BYTE>(original.GetAt(i) ^ 0xFF));
  CVOKBinary unchanged(original);
  unchanged.XorWithKey(CVOKBinary(), FALSE);
  EXPECT_TRUE(unchanged.IsEqualData(original));
  CVOKBinary self(original);
  self.XorWithKey(self, FALSE);  // the key may be the block itself
  EXPECT_EQ(self.GetSize(), original.GetSize());
}

TEST(SidTest, StringFormOfKnownSids) {
  for (const char16_t* text : {u"S-1-5-18", u"S-1-5-32-544", u"S-1-5-21-1004336348-1177238915-682003330-512"}) {
    PSID raw = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(text, &raw));
    CVOKSID sid;
    sid.SetFromSid(raw);
    LocalFree(raw);
    EXPECT_EQ(sid.GetStringSid().GetCString(), CString(text));
  }
  CVOKSID system;
  system.LoadFromText(CVOKString(u"010100000000000512000000"));
  EXPECT_EQ(U8(system.GetStringSid()), "S-1-5-18");
  CVOKString text;
  system.SaveToText(text);
  EXPECT_EQ(U8(text), "010100000000000512000000");

  // Bytes that do not hold a whole SID give the empty text, never a read
  // past the block.
  for (const char16_t* bad : {u"", u"0101000000000005", u"01020000000000051200000020", u"020100000000000512000000"}) {
    CVOKSID s;
    s.LoadFromText(CVOKString(bad));
    EXPECT_TRUE(s.GetStringSid().IsEmpty()) << U8(CVOKString(bad));
  }
  CVOKSID none;
  none.SetFromSid(nullptr);
  EXPECT_TRUE(none.IsEmpty());
}

TEST(RectTest, Operations) {
  CVOKRect r(1, 2, 3, 4);
  EXPECT_FALSE(r.IsEmpty());
  r.Clear();
  EXPECT_TRUE(r.IsEmpty());
  struct PlatformRect {
    LONG left, top, right, bottom;
  };
  r.SetRect(PlatformRect{10, 20, 110, 40});
  CVOKRect copy;
  copy.Copy(r);
  EXPECT_EQ(copy.GetRight(), 110);
  // Side by side: tops and bottoms within the tolerance, the gap small enough.
  EXPECT_TRUE(r.IsBeside(CVOKRect(115, 22, 200, 41), 3, 5));
  EXPECT_FALSE(r.IsBeside(CVOKRect(120, 22, 200, 41), 3, 5));
  EXPECT_FALSE(r.IsBeside(CVOKRect(115, 30, 200, 41), 3, 5));
  EXPECT_TRUE(r.IsBeside(CVOKRect(-100, 20, 8, 40), 0, 2));
}

}  // namespace
