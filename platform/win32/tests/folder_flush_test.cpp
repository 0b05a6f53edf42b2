// Deferred folder flushes: failures of the deferred flushes show where the
// waiting flushes are made.
#include "platform/win32/folder_flush.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

// A folder that cannot be flushed fails at once outside a batch, and inside
// one at the point that flushes what waits: a deferred flush never turns a
// failure into success. Only the batch's own thread defers.
TEST(FolderFlushTest, DeferredFailuresShowWhereTheWaitingFlushesAreMade) {
  const std::string missing = (std::filesystem::temp_directory_path() / "vok-folder-flush-missing-x9").string();
  std::filesystem::remove_all(missing);
  const std::string present = std::filesystem::temp_directory_path().string();

  EXPECT_TRUE(platform::FlushFolder(present));
  EXPECT_FALSE(platform::FlushFolderOrDefer(missing));
  EXPECT_TRUE(platform::FlushDeferredFolders());
  {
    const platform::FolderFlushBatch outer;
    {
      const platform::FolderFlushBatch inner;
      EXPECT_TRUE(platform::FlushFolderOrDefer(missing));
      EXPECT_TRUE(platform::FlushFolderOrDefer(present));
    }
    bool elsewhere = true;
    std::thread([&] { elsewhere = platform::FlushFolderOrDefer(missing); }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(platform::FlushDeferredFolders());
    EXPECT_TRUE(platform::FlushDeferredFolders());
    EXPECT_TRUE(platform::FlushFolderOrDefer(present));
  }
  EXPECT_TRUE(platform::FlushDeferredFolders());
}

}  // namespace
