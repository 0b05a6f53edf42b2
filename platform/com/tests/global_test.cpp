// Global memory and its stream: a stream writing into a block and growing it,
// bad handles refused, and owned blocks going with their stream.
#include "platform/com/global.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"

namespace {

TEST(GlobalMemoryTest, AStreamWritesIntoTheBlockAndGrowsIt) {
  HGLOBAL block = GlobalAlloc(GHND, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 4u);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  const char16_t text[] = u"node";
  ULONG written = 0;
  ASSERT_EQ(stream->Write(text, sizeof(text), &written), S_OK);
  EXPECT_EQ(written, sizeof(text));
  HGLOBAL under = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream, &under), S_OK);
  EXPECT_EQ(under, block);
  stream->Release();  // the block stays
  ASSERT_EQ(GlobalSize(block), sizeof(text));
  EXPECT_EQ(std::memcmp(GlobalLock(block), text, sizeof(text)), 0);
  GlobalUnlock(block);

  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  char16_t back[5] = {};
  ULONG read = 0;
  ASSERT_EQ(stream->Read(back, sizeof(back), &read), S_OK);
  EXPECT_EQ(read, sizeof(text));
  EXPECT_EQ(std::u16string(back), u"node");
  stream->Release();
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, BadHandlesAreRefusedAndOwnedBlocksGoWithTheStream) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
  ASSERT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);  // freed: no longer followed
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), E_INVALIDARG);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, nullptr), E_INVALIDARG);

  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);  // a new block, freed with the stream
  HGLOBAL owned = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream, &owned), S_OK);
  EXPECT_EQ(GlobalSize(owned), 0u);
  ASSERT_EQ(stream->Write("abc", 3, nullptr), S_OK);
  EXPECT_EQ(GlobalSize(owned), 3u);
  stream->Release();
  EXPECT_EQ(GlobalFree(owned), owned);  // already gone
}

}  // namespace
