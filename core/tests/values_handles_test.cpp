// The handle wrappers close what they own and only that: an owning wrapper
// closes when cleared, reassigned or destroyed, a plain one leaves the handle
// open, and a module is freed when its wrapper lets go.
#include <gtest/gtest.h>

#include <memory>

#include "core/strings/string.h"
#include "core/values.h"
#include "platform/win32/handles.h"

namespace {

using platform::AddModuleReference;
using platform::OpenHandleCount;
using platform::ReferenceHandle;
using platform::RegisterHandle;
using platform::RegisterModule;

// Counts its own destruction: the handle table destroys it when the last
// handle to it is closed.
class HandleProbe : public platform::HandleObject {
 public:
  explicit HandleProbe(int* destroyed) : m_destroyed(destroyed) {}
  ~HandleProbe() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

class HandleModuleProbe : public HandleProbe {
 public:
  using HandleProbe::HandleProbe;
  bool IsModule() const override { return true; }
};

class HandleWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { m_openAtStart = OpenHandleCount(); }
  void TearDown() override { EXPECT_EQ(OpenHandleCount(), m_openAtStart) << "a test left a handle open"; }

  HANDLE NewHandle() { return RegisterHandle(std::make_shared<HandleProbe>(&m_closed)); }
  HMODULE NewModule() { return RegisterModule(std::make_shared<HandleModuleProbe>(&m_freed)); }
  static bool IsOpen(HANDLE handle) { return ReferenceHandle(handle) != nullptr; }

  int m_closed = 0;
  int m_freed = 0;
  std::size_t m_openAtStart = 0;
};

TEST_F(HandleWrapperTest, OwningWrapperClosesWhenClearedOrDestroyed) {
  HANDLE first = NewHandle();
  {
    mHANDLEClose owner(first);
    EXPECT_TRUE(owner.IsEqualTo(first));
    EXPECT_FALSE(owner.IsNotEqualTo(first));
    EXPECT_FALSE(owner.IsZero());
    EXPECT_TRUE(owner.Clear());
    EXPECT_EQ(m_closed, 1);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_TRUE(owner.IsZero());
    EXPECT_TRUE(owner.GetCloseFlag()) << "Clear keeps the flag";
    EXPECT_TRUE(owner.Clear());  // nothing more to close
    owner.SetValue(NewHandle());
  }
  EXPECT_EQ(m_closed, 2) << "destruction closes the handle held";

  // Created from its record, the wrapper owns what it is given.
  std::unique_ptr<CObject> created(RUNTIME_CLASS(mHANDLEClose)->CreateObject());
  auto* fromRecord = static_cast<mHANDLEClose*>(created.get());
  fromRecord->SetValue(NewHandle());
  created.reset();
  EXPECT_EQ(m_closed, 3);
}

TEST_F(HandleWrapperTest, PlainWrapperLeavesTheHandleOpen) {
  HANDLE handle = NewHandle();
  {
    mHANDLE holder(handle);
    EXPECT_TRUE(holder.Clear());
    EXPECT_TRUE(holder.IsZero());
    EXPECT_TRUE(IsOpen(handle));
    holder.SetValue(handle);
  }
  EXPECT_TRUE(IsOpen(handle));
  EXPECT_EQ(m_closed, 0);
  // With the flag turned on a plain wrapper owns its handle too, and an
  // owning one with the flag turned off does not.
  {
    mHANDLE holder(handle);
    holder.SetCloseFlag(TRUE);
  }
  EXPECT_FALSE(IsOpen(handle));
  HANDLE kept = NewHandle();
  {
    mHANDLEClose holder(kept);
    holder.SetCloseFlag(FALSE);
  }
  EXPECT_TRUE(IsOpen(kept));
  EXPECT_TRUE(CloseHandle(kept));
}

TEST_F(HandleWrapperTest, AssignmentClearsAndSoClosesFirst) {
  HANDLE handle = NewHandle();
  mHANDLEClose owner(handle);
  // Assigned from itself: nothing changes, nothing is closed.
  EXPECT_TRUE(owner.SetFrom(&owner));
  EXPECT_TRUE(owner.IsEqualTo(handle));
  EXPECT_TRUE(IsOpen(handle));
  // A missing source changes nothing either.
  EXPECT_FALSE(owner.SetFrom(nullptr));
  EXPECT_TRUE(IsOpen(handle));
  // mNULL: cleared, TRUE.
  mNULL null;
  EXPECT_TRUE(owner.SetFrom(&null));
  EXPECT_FALSE(IsOpen(handle));
  EXPECT_TRUE(owner.IsZero());
  // A string: cleared, then FALSE (no text reader).
  HANDLE second = NewHandle();
  owner.SetValue(second);
  const CVOKString text(u"12");
  EXPECT_FALSE(owner.SetFrom(&text));
  EXPECT_FALSE(IsOpen(second));
  // Another handle wrapper is not taken, and its handle stays open.
  HANDLE third = NewHandle();
  HANDLE fourth = NewHandle();
  owner.SetValue(third);
  mHANDLEClose other(fourth);
  EXPECT_FALSE(owner.SetFrom(&other));
  EXPECT_FALSE(IsOpen(third));
  EXPECT_TRUE(IsOpen(fourth));
  EXPECT_EQ(m_closed, 3);
}

TEST_F(HandleWrapperTest, SetValueReplacesAnOwnedHandle) {
  HANDLE first = NewHandle();
  HANDLE second = NewHandle();
  mHANDLEClose owner(first);
  owner.SetValue(first);  // the handle held: nothing happens
  EXPECT_TRUE(IsOpen(first));
  owner.SetValue(second);
  EXPECT_FALSE(IsOpen(first));
  EXPECT_TRUE(owner.IsEqualTo(second));
  EXPECT_TRUE(owner.IsNotEqualTo(first));
}

TEST_F(HandleWrapperTest, ModuleIsFreedWhenClearedOrDestroyed) {
  HMODULE module = NewModule();
  {
    mHMODULE holder;
    EXPECT_TRUE(holder.IsEmpty());
    holder.SetModule(module);
    EXPECT_FALSE(holder.IsEmpty());
    EXPECT_EQ(holder.GetValue(), module);
    EXPECT_TRUE(holder.Clear());
    EXPECT_EQ(m_freed, 1);
    EXPECT_TRUE(holder.IsEmpty());
    EXPECT_TRUE(holder.Clear());
    holder.SetValue(NewModule());
  }
  EXPECT_EQ(m_freed, 2) << "destruction frees the module";

  // SetModule clears first: the module held loses the holder's reference.
  HMODULE first = NewModule();
  HMODULE second = NewModule();
  mHMODULE holder(first);
  holder.SetModule(second);
  EXPECT_EQ(m_freed, 3);
  // Storing the module held again after loading it once more keeps one
  // reference: the holder's old one is given back.
  ASSERT_TRUE(AddModuleReference(second));
  holder.SetModule(second);
  EXPECT_EQ(m_freed, 3);
  EXPECT_TRUE(holder.SetFrom(&holder));
  EXPECT_EQ(holder.GetValue(), second);
  mNULL null;
  EXPECT_TRUE(holder.SetFrom(&null));
  EXPECT_EQ(m_freed, 4);
  EXPECT_TRUE(holder.IsEmpty());
}

}  // namespace
