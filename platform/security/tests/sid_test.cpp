// Security identifiers: the text form of well-known SIDs in both directions,
// and malformed input refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/security/sid.h"
#include "platform/win32/errors.h"
#include "platform/win32/memory.h"

namespace {

// Failure gives a marker that no SID text can equal, so it shows up in the comparison. The text is
// copied before its buffer is freed.
std::u16string ToText(const std::vector<BYTE>& sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(const_cast<BYTE*>(sid.data()), &text)) return u"<failed>";
  std::u16string result(text);
  LocalFree(text);
  return result;
}

// Failure gives an empty vector, which no valid SID has, since even the fixed part takes 8 bytes.
std::vector<BYTE> FromText(const char16_t* text) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(text, &sid)) return {};
  const auto* bytes = static_cast<const BYTE*>(sid);
  std::vector<BYTE> result(bytes, bytes + GetLengthSid(sid));
  LocalFree(sid);
  return result;
}

struct KnownSid {
  const char16_t* text;
  std::vector<BYTE> bytes;
};

TEST(Sid, KnownSidsInBothDirections) {
  // The bytes are the revision, the number of sub-authorities, six bytes of authority with the
  // high byte first, then each sub-authority with the low byte first: 544 is 0x220, stored as 20
  // 02 00 00. An authority too large for 32 bits is written in hex, as in the last row.
  const std::vector<KnownSid> known = {
      {u"S-1-5-18", {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}},
      {u"S-1-5-32-544", {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0}},
      {u"S-1-1-0", {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {u"S-1-5-21-1004336348-1177238915-682003330-512",
       {1,    5,    0,    0,    0,    0,    0,    5,    21,   0,    0,    0,    0xDC, 0xF4,
        0xDC, 0x3B, 0x83, 0x3D, 0x2B, 0x46, 0x82, 0x8B, 0xA6, 0x28, 0x00, 0x02, 0x00, 0x00}},
      {u"S-1-0x123456789ABC-4294967295", {1, 1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const KnownSid& k : known) {
    SCOPED_TRACE(std::string(k.text, k.text + std::char_traits<char16_t>::length(k.text)));
    EXPECT_EQ(GetLengthSid(const_cast<BYTE*>(k.bytes.data())), k.bytes.size());
    EXPECT_EQ(ToText(k.bytes), k.text);
    EXPECT_EQ(FromText(k.text), k.bytes);
  }
  // Checked in one direction only: lower case and hex are accepted on input, but these bytes would
  // be written as S-1-5-18.
  EXPECT_EQ(FromText(u"s-1-5-0x12"), (std::vector<BYTE>{1, 1, 0, 0, 0, 0, 0, 5, 0x12, 0, 0, 0}));
}

TEST(Sid, MalformedInputIsRefused) {
  // Three texts sit just past a limit: 4294967296 is 2^32, 281474976710656 is 2^48, and the last
  // has 16 sub-authorities where 15 are allowed.
  for (const char16_t* text :
       {u"", u"S", u"S-", u"S-1", u"S-1-", u"S-2-5", u"S-1-5-", u"S-1-5--1", u"S-1-5-x", u"S-1-5-4294967296",
        u"X-1-5-18", u"S-1-281474976710656", u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"}) {
    // Starts non-null so that the call has to clear it, and the last error is reset so that an old
    // code cannot pass.
    PSID sid = reinterpret_cast<PSID>(1);
    SetLastError(0);
    EXPECT_FALSE(ConvertStringSidToSidW(text, &sid));
    EXPECT_EQ(sid, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
  }
  BYTE badRevision[12] = {2, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  // The count says 16 but no sub-authorities follow, so the refusal has to come from the header
  // alone.
  BYTE tooMany[8] = {1, 16, 0, 0, 0, 0, 0, 5};
  EXPECT_FALSE(IsValidSid(badRevision));
  EXPECT_EQ(GetLengthSid(tooMany), 0u);
  LPWSTR text = nullptr;
  EXPECT_FALSE(ConvertSidToStringSidW(badRevision, &text));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
  // A null SID gets a different error from a malformed one.
  EXPECT_FALSE(ConvertSidToStringSidW(nullptr, &text));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
