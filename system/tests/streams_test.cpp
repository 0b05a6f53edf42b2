// Stream blocks and their read, write, commit and copy actions over memory
// and file streams.
#include "system/access/streams.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "infoblock/rules/input.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"
#include "system/classes.h"

namespace {

// A memory stream that counts its reads and can refuse writes.
class CountingStream : public platform::ComObject<IStream> {
 public:
  explicit CountingStream(const std::string& bytes) {
    platform::CreateMemoryStream(bytes.data(), bytes.size(), &m_inner);
  }
  HRESULT Read(void* data, ULONG count, ULONG* read) override {
    // Counted before forwarding, so a read that returns no bytes still counts; the empty case in
    // the chunk test relies on this.
    ++reads;
    return m_inner->Read(data, count, read);
  }
  HRESULT Write(const void* data, ULONG count, ULONG* written) override {
    // Simulates a partial write: it returns S_OK but reports half the count, and nothing reaches
    // m_inner. A caller notices only by comparing written with count, here 2 against 4.
    if (shortWrites) {
      if (written != nullptr) *written = count / 2;
      return S_OK;
    }
    return m_inner->Write(data, count, written);
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return m_inner->Seek(move, origin, position);
  }
  HRESULT SetSize(ULARGE_INTEGER size) override { return m_inner->SetSize(size); }
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    return m_inner->CopyTo(target, count, read, written);
  }
  // Commit stays in this class and is not forwarded, so failCommit alone decides its result.
  HRESULT Commit(DWORD) override { return failCommit ? STG_E_MEDIUMFULL : S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG* stat, DWORD flags) override { return m_inner->Stat(stat, flags); }
  HRESULT Clone(IStream** stream) override { return m_inner->Clone(stream); }

  int reads = 0;
  bool shortWrites = false;
  bool failCommit = false;

 protected:
  // Protected, so tests give the stream up through Release instead of deleting it; the inner
  // stream's reference goes with it.
  ~CountingStream() override { m_inner->Release(); }

 private:
  IStream* m_inner = nullptr;
};

class StreamsTest : public ::testing::Test {
 protected:
  // gtest runs this before each test, so both initialisers can run more than once in a process.
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
  }
  // A block holding the stream (the block takes the reference).
  static void Hold(CZIBVOKStream& block, IStream* stream, DWORD type) {
    block.GetType().SetValue(type);
    block.GetStreamHolder().Attach(stream);
  }
};

TEST_F(StreamsTest, ReadingGoesInChunksAndOnlyOnce) {
  struct Case {
    size_t size;
    int reads;
  };
  // The counts fit chunks of 64000 bytes, where a short read ends the loop: 10 bytes take one
  // read, 64001 take a full chunk plus one byte, and 64000 need a second read that returns nothing
  // to find the end.
  for (const Case c : {Case{0, 1}, Case{10, 1}, Case{64000, 2}, Case{64001, 2}, Case{128000, 3}}) {
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    auto* stream = new CountingStream(bytes);
    // The block takes over the reference from new; this second one keeps the counter readable
    // until the Release below.
    stream->AddRef();
    CZIBVOKStream block;
    Hold(block, stream, CZIBVOKStream::kTypeRead);
    CZAVOKStreamRead read;
    ASSERT_TRUE(read.Execute(&block)) << c.size;
    EXPECT_EQ(stream->reads, c.reads) << c.size;
    ASSERT_EQ(static_cast<size_t>(block.GetData().GetSize()), c.size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetData().GetData()), c.size), bytes);
    // Once the block holds data, a second Execute succeeds without touching the stream. The empty
    // case is left out of this check.
    if (c.size > 0) {
      ASSERT_TRUE(read.Execute(&block));  // read once
      EXPECT_EQ(stream->reads, c.reads);
    }
    stream->Release();
  }
}

TEST_F(StreamsTest, WritingNeedsAWritableTypeAndAFullWrite) {
  auto* stream = new CountingStream("");
  stream->AddRef();
  CZIBVOKStream block;
  Hold(block, stream, CZIBVOKStream::kTypeRead);
  const BYTE bytes[] = {1, 2, 3, 4};
  block.GetData().SetData(bytes, 4);
  CZAVOKStreamWrite write;
  // shortWrites is still off, so the read type alone causes this refusal.
  EXPECT_FALSE(write.Execute(&block));
  EXPECT_TRUE(write.HasErrorCode(VOK_ERROR_GENERAL));
  block.GetType().SetValue(CZIBVOKStream::kTypeWrite);
  stream->shortWrites = true;
  // Clears the first failure so that the code checked next comes from the short write.
  write.ClearErrors();
  EXPECT_FALSE(write.Execute(&block));
  EXPECT_TRUE(write.HasErrorCode(VOK_ERROR_NULL_OBJECT));
  stream->failCommit = true;
  CZAVOKStreamCommit commit;
  EXPECT_FALSE(commit.Execute(&block));
  // The stream's HRESULT is kept as the error value, under the Win32 code type.
  EXPECT_TRUE(commit.IsLastError(static_cast<DWORD>(STG_E_MEDIUMFULL), VOK_CODETYPE_WIN32));
  stream->Release();

  CZIBVOKStream empty;  // no interface
  // Data and a writable type are both set, leaving the absent stream as the reason for failure.
  empty.GetData().SetData(bytes, 4);
  empty.GetType().SetValue(CZIBVOKStream::kTypeWrite);
  CZAVOKStreamWrite refused;
  EXPECT_FALSE(refused.Execute(&empty));
  CZAVOKStreamRead wrongInput;
  // An action is passed where a stream block is expected; it must be refused at run time.
  EXPECT_FALSE(wrongInput.Execute(&write));
}

TEST_F(StreamsTest, CopyingWritesAndCommitsTheDestinationFile) {
  platform::ScopedMachineRoot root;
  // C: maps to drive_c under the root, so the folder must exist before the file stream is created.
  ASSERT_EQ(mkdir((root.Path() + "/drive_c").c_str(), 0777), 0);
  IStream* source = nullptr;
  ASSERT_EQ(platform::CreateMemoryStream("copied bytes", 12, &source), S_OK);
  IStream* target = nullptr;
  ASSERT_EQ(platform::CreateFileStream(u"C:\\out.bin", STGM_WRITE | STGM_CREATE, &target), S_OK);
  CZIBVOKStream from;
  Hold(from, source, CZIBVOKStream::kTypeRead);
  CZIBVOKStream to;
  // The create type has to count as writable too, not just kTypeWrite.
  Hold(to, target, CZIBVOKStream::kTypeCreate);
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&from);
  pair.SetDestination(&to);
  CZAVOKStreamCopy copy;
  ASSERT_TRUE(copy.Execute(&pair));
  // The copy goes through the source block, which still holds the 12 bytes afterwards.
  EXPECT_EQ(from.GetData().GetSize(), 12);
  // Checked while the destination block is still alive, so the bytes must reach the file without
  // waiting for its destruction.
  EXPECT_EQ(platform_test::ReadAll(root.Path() + "/drive_c/out.bin"), "copied bytes");
  EXPECT_FALSE(copy.Execute(&from));  // not a pair
}

}  // namespace
