// The owning holder of LSA policy handles and the LSA status as a block's
// error.
#include <gtest/gtest.h>

#include "infoblock/errors/error_record.h"
#include "platform/security/accounts.h"
#include "platform/win32/paths.h"
#include "system/access/account_blocks.h"

namespace {

class LsaHolderTest : public ::testing::Test {
 protected:
  // A null system name opens the policy of the local machine. The caller owns the handle and must
  // see that it is closed.
  LSA_HANDLE Open() {
    LSA_OBJECT_ATTRIBUTES attributes{};
    LSA_HANDLE handle = nullptr;
    EXPECT_EQ(LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES, &handle), STATUS_SUCCESS);
    return handle;
  }
  // TRUE when the handle was still open (it is closed now).
  static bool WasOpen(LSA_HANDLE handle) { return LsaClose(handle) == STATUS_SUCCESS; }

  platform::ScopedMachineRoot m_root;
};

TEST_F(LsaHolderTest, AnOwnedHandleIsClosedWhenReplacedAndWhenTheHolderEnds) {
  const LSA_HANDLE first = Open();
  const LSA_HANDLE second = Open();
  {
    // The inner block ends the holder before the last check, so that its destructor has run by
    // then.
    CVOKNetworkLSAAutoCloseHandle holder;
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_TRUE(holder.GetOwns());
    holder.SetHandle(first);
    holder.SetHandle(first);  // the same handle again: still open
    holder.SetHandle(second);
    // WasOpen finds out by closing the handle, so it can be asked just once for each handle; a
    // second call would answer FALSE in any case.
    EXPECT_FALSE(WasOpen(first)) << "the first handle was closed when the second came";
    EXPECT_EQ(holder.Get(), second);
  }
  EXPECT_FALSE(WasOpen(second)) << "the holder closed its handle when it ended";
}

TEST_F(LsaHolderTest, AHandleNotOwnedIsLeftOpen) {
  const LSA_HANDLE first = Open();
  const LSA_HANDLE second = Open();
  {
    CVOKNetworkLSAAutoCloseHandle holder;
    // Ownership is turned off before the first handle goes in, so neither the change to the second
    // handle nor the end of the holder closes anything.
    holder.SetOwns(FALSE);
    holder.SetHandle(first);
    holder.SetHandle(second);
  }
  // These two calls also do the clean-up, as nobody else closes the handles here.
  EXPECT_TRUE(WasOpen(first));
  EXPECT_TRUE(WasOpen(second));
}

TEST_F(LsaHolderTest, AFilledHandleIsOwned) {
  LSA_OBJECT_ATTRIBUTES attributes{};
  LSA_HANDLE kept = nullptr;
  {
    CVOKNetworkLSAAutoCloseHandle holder;
    // LsaOpenPolicy writes straight into the holder's own handle, without SetHandle. The holder
    // owns by default, so it closes this handle too.
    ASSERT_EQ(LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES, holder.GetAddress()), STATUS_SUCCESS);
    kept = holder.Get();
    ASSERT_NE(kept, nullptr);
  }
  EXPECT_FALSE(WasOpen(kept));
}

TEST(LsaErrorTest, TheStatusIsRecordedAsItsWindowsError) {
  CVOKInfoBlock block;
  // The helper answers FALSE while it records the error. The NTSTATUS is translated first:
  // STATUS_ACCESS_DENIED, 0xC0000022, is stored as the Windows error 5.
  EXPECT_FALSE(VOKErrorFailLsa(block, STATUS_ACCESS_DENIED));
  ASSERT_GT(block.GetErrorCount(), 0);
  EXPECT_EQ(block.GetError(0)->GetCode(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(block.GetError(0)->GetCodeType(), 1u);
}

}  // namespace
