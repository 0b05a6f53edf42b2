// The class library's file object: creation and share flags, reading, writing
// and seeking with their errors, and the file closed when the object goes.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/afx/file.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"

namespace {

// Put into the last-error slot just before an Open, so a test can tell an Open that sets the code
// from one that leaves it alone. A plain successful Open has to replace it with ERROR_SUCCESS.
constexpr DWORD kJunkError = 0xDEAD;

// Gives each test its own machine root holding an empty drive_c, which the C: paths resolve into,
// and checks that no handle outlives the test. The root is a member, so it exists before SetUp and
// is removed only after TearDown.
class CFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count is taken as a baseline rather than assumed to be zero, so handles already open in
    // the process don't matter.
    open_at_start_ = platform::OpenHandleCount();
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
  }
  // Runs after the locals of the test body are gone, so a CFile that a test leaves to its
  // destructor counts as closed here.
  void TearDown() override { EXPECT_EQ(platform::OpenHandleCount(), open_at_start_) << "a test left a file open"; }

  // Returns void because ASSERT_TRUE needs that; a failed assertion leaves only this helper, not
  // the test that called it. The file closes on return, so the caller can open the same path with
  // any share flags.
  static void Put(const char16_t* path, const std::string& bytes) {
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) << GetLastError();
    ASSERT_TRUE(file.Write(bytes.data(), static_cast<UINT>(bytes.size())));
  }

  // Answers "<missing>" for any failed Open, a sharing refusal included, so callers close their
  // own exclusive file first.
  static std::string Get(const char16_t* path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return "<missing>";
    std::string content;
    // Kept tiny so that longer content takes several reads: the six bytes "a\r\nb\nc" arrive as 5,
    // then 1, and a successful read of 0 ends the loop.
    char buffer[5];
    UINT read = 0;
    while (file.Read(buffer, sizeof(buffer), read) && read > 0) content.append(buffer, read);
    return content;
  }

  platform::ScopedMachineRoot root_;
  size_t open_at_start_ = 0;
};

TEST_F(CFileTest, CreationFlags) {
  struct Case {
    UINT flags;
    bool exists;
    BOOL opens;
    DWORD error;
    const char* content_after;
  };
  // An Open can succeed and still report ERROR_ALREADY_EXISTS, which tells the caller that
  // modeCreate found a file. That file is emptied unless modeNoTruncate is given: "old" becomes ""
  // without it and stays "old" with it.
  const Case cases[] = {
      {CFile::modeRead, false, FALSE, ERROR_FILE_NOT_FOUND, "<missing>"},
      {CFile::modeRead, true, TRUE, ERROR_SUCCESS, "old"},
      {CFile::modeWrite, false, FALSE, ERROR_FILE_NOT_FOUND, "<missing>"},
      {CFile::modeWrite, true, TRUE, ERROR_SUCCESS, "old"},
      {CFile::modeCreate | CFile::modeWrite, false, TRUE, ERROR_SUCCESS, ""},
      {CFile::modeCreate | CFile::modeWrite, true, TRUE, ERROR_ALREADY_EXISTS, ""},
      {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, false, TRUE, ERROR_SUCCESS, ""},
      {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, true, TRUE, ERROR_ALREADY_EXISTS, "old"},
      {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary,
       true, TRUE, ERROR_ALREADY_EXISTS, "old"},
      {CFile::modeNoInherit | CFile::modeRead, true, TRUE, ERROR_SUCCESS, "old"},
      // Access bits 3 are not a mode.
      {3, true, FALSE, ERROR_INVALID_PARAMETER, "old"},
      {CFile::modeCreate | 3, false, FALSE, ERROR_INVALID_PARAMETER, "<missing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // Clears what the previous case left. The result is ignored because there may be no file to
    // delete.
    DeleteFileW(u"C:\\f.txt");
    if (c.exists) Put(u"C:\\f.txt", "old");
    CFile file;
    // Has to follow Put, whose own Open and Write may change the last error.
    SetLastError(kJunkError);
    EXPECT_EQ(file.Open(u"C:\\f.txt", c.flags), c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(file.IsOpen(), c.opens);
    EXPECT_EQ(file.GetFilePath(), c.opens ? CString(u"C:\\f.txt") : CString());
    // Also runs after a refused Open, where it must do no harm. After the shareExclusive case it
    // is required, or Get below would be refused and answer "<missing>".
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
    EXPECT_EQ(Get(u"C:\\f.txt"), c.content_after);
  }
  CFile file;
  EXPECT_FALSE(file.Open(nullptr, CFile::modeRead));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Creating a file does not create its directory, and the error names the path rather than the
  // file.
  EXPECT_FALSE(file.Open(u"C:\\missing\\f.txt", CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(CFileTest, ShareFlags) {
  Put(u"C:\\s", "x");
  struct Case {
    UINT first;
    UINT second;
    bool second_opens;
  };
  const Case cases[] = {
      // Compatibility and exclusive share nothing.
      {CFile::modeRead | CFile::shareCompat, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyNone, CFile::modeWrite | CFile::shareExclusive, false},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareCompat, false},
      // Any two sharing openers get along (sharing is emulated coarsely).
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone, true},
      {CFile::modeRead | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyWrite, true},
      {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    CFile first;
    ASSERT_TRUE(first.Open(u"C:\\s", c.first));
    CFile second;
    SetLastError(kJunkError);
    // The second name differs in case only, so the conflict must be found by file and not by
    // spelling.
    EXPECT_EQ(second.Open(u"C:\\S", c.second) != FALSE, c.second_opens);
    if (!c.second_opens) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      first.Close();
      // Reuses the object whose Open has just failed, so a refusal must leave it fit for another
      // try.
      EXPECT_TRUE(second.Open(u"C:\\s", c.second)) << "still refused after the first closed";
    }
  }
}

TEST_F(CFileTest, ReadWriteSeekAndErrors) {
  CFile file;
  // Starts non-zero so the check below proves that a failed Read clears the count.
  UINT read = 5;
  char buffer[16] = {};
  ULONGLONG length = 9;
  // No file open.
  EXPECT_FALSE(file.Read(buffer, 4, read));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(read, 0u);
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(file.GetLength(length));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(file.Seek(0, CFile::begin));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Unlike the calls above, flushing with no file open succeeds, as there is nothing to write.
  EXPECT_TRUE(file.Flush());
  file.Close();

  // Text mode writes the bytes as they are.
  ASSERT_TRUE(file.Open(u"C:\\t.txt", CFile::modeCreate | CFile::modeReadWrite | CFile::typeText));
  EXPECT_TRUE(file.Write("a\r\nb\n", 5));
  EXPECT_TRUE(file.Flush());
  ASSERT_TRUE(file.GetLength(length));
  EXPECT_EQ(length, 5u);
  ULONGLONG position = 99;
  ASSERT_TRUE(file.Seek(1, CFile::begin, &position));
  EXPECT_EQ(position, 1u);
  // Asks for 16 bytes with 4 left: a short read is a success, and it leaves the position at 5.
  ASSERT_TRUE(file.Read(buffer, sizeof(buffer), read));
  EXPECT_EQ(std::string(buffer, read), "\r\nb\n");
  ASSERT_TRUE(file.Seek(-2, CFile::current, &position));
  EXPECT_EQ(position, 3u);
  // From position 3 this would land at -1, which is refused.
  EXPECT_FALSE(file.Seek(-4, CFile::current));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_FALSE(file.Seek(0, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(file.SeekToEnd(&position));
  EXPECT_EQ(position, 5u);
  EXPECT_TRUE(file.Write("c", 1));
  // The file now has 6 bytes, so one before the end is 5.
  ASSERT_TRUE(file.Seek(-1, CFile::end, &position));
  EXPECT_EQ(position, 5u);
  // A null buffer is accepted when the length is zero.
  EXPECT_TRUE(file.Write(nullptr, 0));
  file.Close();
  EXPECT_EQ(Get(u"C:\\t.txt"), "a\r\nb\nc");

  // Access follows the mode.
  ASSERT_TRUE(file.Open(u"C:\\t.txt", CFile::modeRead));
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(file.Open(u"C:\\t.txt", CFile::modeWrite)) << "Open closes the file open before";
  // One handle above the baseline, not two, shows that the reading handle was released by the
  // second Open.
  EXPECT_EQ(platform::OpenHandleCount(), open_at_start_ + 1);
  EXPECT_FALSE(file.Read(buffer, 4, read));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The file open for writing is closed even though the new Open fails, so the count falls back to
  // the baseline.
  EXPECT_FALSE(file.Open(u"C:\\none", CFile::modeRead));
  EXPECT_FALSE(file.IsOpen()) << "a failed Open leaves nothing open";
  EXPECT_EQ(platform::OpenHandleCount(), open_at_start_);
}

TEST_F(CFileTest, DestructionClosesTheFile) {
  {
    CFile file;
    ASSERT_TRUE(file.Open(u"C:\\d", CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    CFile other;
    EXPECT_FALSE(other.Open(u"C:\\d", CFile::modeRead | CFile::shareExclusive));
  }
  // Declared outside the block, so both earlier objects are destroyed by now. Its exclusive Open
  // succeeds only if the first one's destructor gave up its claim on the file.
  CFile again;
  EXPECT_TRUE(again.Open(u"C:\\d", CFile::modeRead | CFile::shareExclusive));
}

}  // namespace
