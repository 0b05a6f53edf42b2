// Streams: a memory stream reading, writing, seeking and counting, and a file
// stream whose writes reach the file on Commit only.
#include "platform/com/stream.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ole/taskmem.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"

namespace {

// Checks memory streams and file streams through IStream, comparing what was written with what
// reads back. Content is drained from the current position, so the tests seek before reading
// again. The file test also looks at the file on disk, which separates writes still pending in the
// stream from committed ones.
LARGE_INTEGER Offset(LONGLONG value) {
  LARGE_INTEGER offset;
  offset.QuadPart = value;
  return offset;
}

// Reads until a call succeeds with 0 bytes, leaving the position at the end. The 3-byte chunk
// makes longer content cross several reads, and resetting the count each round ends the loop if a
// call fails without storing one.
std::string ReadAll(IStream* stream) {
  std::string bytes;
  char chunk[3];
  for (;;) {
    ULONG read = 0;
    EXPECT_EQ(stream->Read(chunk, sizeof(chunk), &read), S_OK);
    if (read == 0) return bytes;
    bytes.append(chunk, read);
  }
}

TEST(StreamTest, MemoryStreamReadsWritesSeeksAndCounts) {
  IStream* stream = nullptr;
  ASSERT_EQ(platform::CreateMemoryStream("abcdefg", 7, &stream), S_OK);
  EXPECT_EQ(ReadAll(stream), "abcdefg");
  ULARGE_INTEGER position;
  // Two back from the end of 7 bytes is position 5.
  ASSERT_EQ(stream->Seek(Offset(-2), STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 5u);
  ULONG written = 0;
  // Replaces "fg" at positions 5 and 6 and adds one byte, so the size grows from 7 to 8.
  ASSERT_EQ(stream->Write("XYZ", 3, &written), S_OK);
  EXPECT_EQ(written, 3u);
  // A position before the start is refused.
  EXPECT_EQ(stream->Seek(Offset(-1), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  ASSERT_EQ(stream->Seek(Offset(0), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadAll(stream), "abcdeXYZ");
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 8u);
  EXPECT_EQ(stat.pwcsName, nullptr);

  // An empty stream reads 0 bytes with success.
  IStream* empty = nullptr;
  ASSERT_EQ(platform::CreateMemoryStream(nullptr, 0, &empty), S_OK);
  EXPECT_EQ(ReadAll(empty), "");
  EXPECT_EQ(empty->Release(), 0u);

  ISequentialStream* sequential = nullptr;
  ASSERT_EQ(stream->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&sequential)), S_OK);
  // Both interface pointers count on the same object, so one reference is left.
  EXPECT_EQ(stream->Release(), 1u);  // the sequential reference keeps it
  EXPECT_EQ(sequential->Release(), 0u);
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0); }
  // Goes round the stream to the disk, so pending writes do not show.
  std::string Contents() const { return platform_test::ReadAll(root_.Path() + "/drive_c/data.bin"); }
  platform::ScopedMachineRoot root_;
};

TEST_F(FileStreamTest, WritesReachTheFileOnCommitOnly) {
  IStream* stream = nullptr;
  EXPECT_EQ(platform::CreateFileStream(u"C:\\data.bin", STGM_READ, &stream), STG_E_FILENOTFOUND);
  // Write access alone does not create a missing file; STGM_CREATE does.
  EXPECT_EQ(platform::CreateFileStream(u"C:\\data.bin", STGM_WRITE, &stream), STG_E_FILENOTFOUND);
  ASSERT_EQ(platform::CreateFileStream(u"C:\\data.bin", STGM_WRITE | STGM_CREATE, &stream), S_OK);
  ASSERT_EQ(stream->Write("first", 5, nullptr), S_OK);
  ASSERT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(Contents(), "first");
  ASSERT_EQ(stream->Write(" second", 7, nullptr), S_OK);
  EXPECT_EQ(Contents(), "first");
  // Drops the pending " second", so the next Commit leaves "first" in place.
  ASSERT_EQ(stream->Revert(), S_OK);
  ASSERT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(Contents(), "first");
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"data.bin");
  // The name from Stat belongs to the caller, who frees it with the task allocator.
  CoTaskMemFree(stat.pwcsName);
  stream->Release();

  IStream* reader = nullptr;
  // The path differs from the created one in case only and must reach the same file.
  ASSERT_EQ(platform::CreateFileStream(u"c:\\DATA.BIN", STGM_READ, &reader), S_OK);
  EXPECT_EQ(ReadAll(reader), "first");
  EXPECT_EQ(reader->Write("x", 1, nullptr), STG_E_ACCESSDENIED);

  IStream* copy = nullptr;
  ASSERT_EQ(platform::CreateMemoryStream(nullptr, 0, &copy), S_OK);
  ASSERT_EQ(reader->Seek(Offset(1), STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER count;
  // An upper limit, not a demand: from position 1 of "first" only 4 bytes remain.
  count.QuadPart = 100;
  ULARGE_INTEGER read;
  ULARGE_INTEGER written;
  ASSERT_EQ(reader->CopyTo(copy, count, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 4u);
  EXPECT_EQ(written.QuadPart, 4u);
  // Copying left the target's position behind the written bytes.
  ASSERT_EQ(copy->Seek(Offset(0), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadAll(copy), "irst");
  copy->Release();
  reader->Release();
}

}  // namespace
