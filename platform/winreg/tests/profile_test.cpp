// The profile calls: both encodings read ignoring case, writes keeping the
// encoding and the other lines, new files, and refused names.
#include "platform/winreg/profile.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"

namespace {

// Runs the profile calls against one file, C:\app.ini, inside a temporary machine root. Put and
// Bytes work on the raw bytes under the root's drive_c directory, while Get and the write calls go
// through the Windows path, so the tests rely on both naming the same file. A test puts down exact
// bytes, makes its calls and compares values or the complete file, which also shows changes to
// lines that should have stayed.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0); }

  std::string Bytes() const { return platform_test::ReadAll(root_.Path() + "/drive_c/app.ini"); }
  void Put(const std::string& bytes) const { platform_test::WriteAll(root_.Path() + "/drive_c/app.ini", bytes); }
  // A missing key shows up as "-" unless the test passes its own fallback. The string is built
  // from the answered count, so a wrong count fails the comparison too.
  static std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* fallback = u"-") {
    char16_t buffer[256];
    const DWORD count = GetPrivateProfileStringW(section, key, fallback, buffer, 256, kFile);
    return std::u16string(buffer, count);
  }
  static std::string Utf16(const std::u16string& text) { return platform_test::Utf16WithMark(text); }

  static constexpr const char16_t* kFile = u"C:\\app.ini";
  platform::ScopedMachineRoot root_;
};

TEST_F(ProfileTest, ReadsBothEncodingsIgnoringCase) {
  const std::u16string text =
      u"; comment\r\n[Main]\r\nName = Caf\u00e9 \r\nQuoted=\"  spaced  \"\r\n[Other]\r\nName=2\r\n";
  std::string latin;
  for (const char16_t ch : text) latin.push_back(static_cast<char>(ch));
  for (const std::string& bytes : {latin, Utf16(text)}) {
    Put(bytes);
    EXPECT_EQ(Get(u"MAIN", u"name"), u"Caf\u00e9");
    EXPECT_EQ(Get(u"main", u"QUOTED"), u"  spaced  ");
    EXPECT_EQ(Get(u"other", u"Name"), u"2");
    EXPECT_EQ(Get(u"Main", u"Missing", u"fallback  "), u"fallback");
    EXPECT_EQ(Get(u"Nowhere", u"Name"), u"-");
  }
  char16_t list[64];
  const DWORD count = GetPrivateProfileStringW(nullptr, nullptr, nullptr, list, 64, kFile);
  // The length is given because the text holds zeros: 4 + 1 + 5 + 1 = 11. The list's second zero
  // is not counted.
  EXPECT_EQ(std::u16string(list, count), std::u16string(u"Main\0Other\0", 11));
  char16_t small[4];
  // The value has four characters, so a buffer of 4 holds three and the zero.
  EXPECT_EQ(GetPrivateProfileStringW(u"Main", u"Name", nullptr, small, 4, kFile), 3u);
  EXPECT_EQ(std::u16string(small), u"Caf");
}

TEST_F(ProfileTest, WritesKeepTheEncodingAndTheOtherLines) {
  const std::u16string text = u"; keep me\r\n[Main]\r\nOld=1\r\n\r\n[Tail]\r\nX=y\r\n";
  std::string latin;
  for (const char16_t ch : text) latin.push_back(static_cast<char>(ch));
  Put(latin);
  ASSERT_TRUE(WritePrivateProfileStringW(u"MAIN", u"old", u"2", kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(u"main", u"New", u"\u00e9t\u00e9", kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Added", u"K", u"v", kFile));
  // The replaced line takes the new spelling "old", "New" lands before the blank line that ends
  // its section, and the added section goes to the end.
  EXPECT_EQ(Bytes(), "; keep me\r\n[Main]\r\nold=2\r\nNew=\xE9t\xE9\r\n\r\n[Tail]\r\nX=y\r\n[Added]\r\nK=v\r\n");
  // A text an ISO 8859-1 file cannot hold is refused; the file stays.
  EXPECT_FALSE(WritePrivateProfileStringW(u"Main", u"Greek", u"\u03b1", kFile));
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(Get(u"Main", u"Greek"), u"-");

  Put(Utf16(u"[Main]\r\nA=1\r\n"));
  // The same character is accepted here because the file now starts with FF FE.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Main", u"Greek", u"\u03b1", kFile));
  EXPECT_EQ(Bytes(), Utf16(u"[Main]\r\nA=1\r\nGreek=\u03b1\r\n"));

  // Removing a key and a section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Main", u"A", nullptr, kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Gone", u"K", u"v", kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Gone", nullptr, nullptr, kFile));
  EXPECT_EQ(Bytes(), Utf16(u"[Main]\r\nGreek=\u03b1\r\n"));
}

TEST_F(ProfileTest, NewFilesAndRefusedNames) {
  // No file exists yet, and the text has no character above 0xFF, so the file is written without a
  // mark.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"v", kFile));
  EXPECT_EQ(Bytes(), "[S]\r\nK=v\r\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  };
  const Case refused[] = {
      {u"S]\r\n[Evil", u"K", u"v"}, {u"S", u"K=x", u"v"}, {u"S", u"K\n", u"v"},
      {u"S", u"K", u"v\r\n[X]"},    {u"S", u"  ", u"v"},  {nullptr, u"K", u"v"},
  };
  for (const Case& c : refused) {
    // Cleared so that an error left by the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, kFile));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The refused calls left the file as the first write made it.
  EXPECT_EQ(Bytes(), "[S]\r\nK=v\r\n");
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"v", u"relative.ini"));
}

}  // namespace
