// The handle table: registering, referencing and closing, invalid handles and
// wrong kinds refused, references outliving a close, closed values not reused
// soon, libraries counted by loads, and threads using the table at once.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/win32.h"

namespace {

using platform::AddModuleReference;
using platform::HandleObject;
using platform::OpenHandleCount;
using platform::ReferenceHandle;
using platform::RegisterHandle;
using platform::RegisterModule;

// Counts its own destruction.
class Probe : public HandleObject {
 public:
  // The counter is borrowed, not owned, so it has to outlive the probe, including a probe that the
  // handle table still holds.
  explicit Probe(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  // Runs on whichever thread drops the last reference, which is why the counter is atomic.
  ~Probe() override { ++*destroyed_; }

 private:
  std::atomic<int>* destroyed_;
};

// Differs from Probe only in its answer to IsModule, so a test that swaps one for the other shows
// that this answer decides which registration and closing calls accept the object.
class ModuleProbe : public Probe {
 public:
  using Probe::Probe;
  bool IsModule() const override { return true; }
};

class HandlesTest : public ::testing::Test {
 protected:
  // The count is taken per test and compared as a difference, so handles already open elsewhere in
  // the process do not matter.
  void SetUp() override { open_at_start_ = OpenHandleCount(); }
  void TearDown() override { EXPECT_EQ(OpenHandleCount(), open_at_start_) << "a test left a handle open"; }

  // gtest builds a new fixture for each test, so every test counts destructions from zero.
  std::atomic<int> destroyed_{0};
  std::size_t open_at_start_ = 0;
};

TEST_F(HandlesTest, RegisterReferenceClose) {
  auto object = std::make_shared<Probe>(&destroyed_);
  // Taken before the move below empties the shared pointer; it serves only to compare identity.
  HandleObject* const raw = object.get();
  HANDLE first = RegisterHandle(std::move(object));
  HANDLE second = RegisterHandle(std::make_shared<Probe>(&destroyed_));

  for (HANDLE h : {first, second}) {
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const auto value = reinterpret_cast<std::uintptr_t>(h);
    EXPECT_EQ(value % 4, 0u);
    EXPECT_LT(value, 0x80000000u) << "handles fit in 32 bits";
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(OpenHandleCount(), open_at_start_ + 2);
  // The temporary reference ends with this statement. If it were kept in a variable, the close
  // below would not destroy the probe.
  EXPECT_EQ(ReferenceHandle(first).get(), raw);

  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(destroyed_, 1);
  EXPECT_EQ(ReferenceHandle(first), nullptr);

  // Cleared first so that an error code left by an earlier call cannot satisfy the check after the
  // failing one.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CloseHandle(first)) << "closed twice";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_TRUE(CloseHandle(second));
  EXPECT_EQ(destroyed_, 2);
}

TEST_F(HandlesTest, InvalidHandlesAreRefused) {
  // Has the form of a real handle, a multiple of 4 below 0x80000000, so it cannot be refused for
  // its form alone, unlike null and INVALID_HANDLE_VALUE.
  HANDLE never_issued = reinterpret_cast<HANDLE>(std::uintptr_t{0x7FFFFFF0});
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, never_issued}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(AddModuleReference(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ReferenceHandle(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(HandlesTest, RegistrationRefusesNullAndTheWrongKind) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(RegisterHandle(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(RegisterHandle(std::make_shared<ModuleProbe>(&destroyed_)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(RegisterModule(std::make_shared<Probe>(&destroyed_)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // One ModuleProbe and one Probe were refused; with no handle to close, a reference kept by the
  // table would leave the count below 2.
  EXPECT_EQ(destroyed_, 2) << "refused objects are released";
}

TEST_F(HandlesTest, ReferenceOutlivesClose) {
  HANDLE h = RegisterHandle(std::make_shared<Probe>(&destroyed_));
  // A second owner beside the table: closing ends the handle's value at once, but the object lives
  // until this pointer is reset.
  std::shared_ptr<HandleObject> in_use = ReferenceHandle(h);
  ASSERT_NE(in_use, nullptr);

  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(destroyed_, 0) << "still referenced";
  EXPECT_EQ(ReferenceHandle(h), nullptr);

  in_use.reset();
  EXPECT_EQ(destroyed_, 1);
}

TEST_F(HandlesTest, ClosedValuesAreNotReusedSoon) {
  std::set<HANDLE> seen;
  // Each handle is closed before the next is registered, so a table that handed out the value
  // freed last would fail at i = 1.
  for (int i = 0; i < 2000; ++i) {
    HANDLE h = RegisterHandle(std::make_shared<Probe>(&destroyed_));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(seen.insert(h).second) << "value reused after " << i << " handles";
    ASSERT_TRUE(CloseHandle(h));
  }
}

TEST_F(HandlesTest, FreeLibraryCountsLoads) {
  HMODULE module = RegisterModule(std::make_shared<ModuleProbe>(&destroyed_));
  ASSERT_NE(module, nullptr);
  // Registration counts as the first load, so with these two the module needs three FreeLibrary
  // calls: after two it is still found, and the third destroys it.
  EXPECT_TRUE(AddModuleReference(module));
  EXPECT_TRUE(AddModuleReference(module));
  EXPECT_TRUE(ReferenceHandle(module)->IsModule());

  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(destroyed_, 0);
  EXPECT_NE(ReferenceHandle(module), nullptr);

  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(destroyed_, 1) << "released at the last FreeLibrary";
  EXPECT_EQ(ReferenceHandle(module), nullptr);

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(AddModuleReference(module)) << "a freed module cannot be revived";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(HandlesTest, CloseHandleAndFreeLibraryKeepToTheirKind) {
  HMODULE module = RegisterModule(std::make_shared<ModuleProbe>(&destroyed_));
  HANDLE plain = RegisterHandle(std::make_shared<Probe>(&destroyed_));

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CloseHandle(module));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(FreeLibrary(plain));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(AddModuleReference(plain));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Each object was offered to the other kind's closing call; the matching calls below succeed
  // only if those refusals left both handles open.
  EXPECT_EQ(destroyed_, 0) << "refused calls release nothing";
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(CloseHandle(plain));
  EXPECT_EQ(destroyed_, 2);
}

// An object whose destructor closes another handle, as a file object might
// close the event it owns. The table must not hold its lock while releasing.
class Owner : public HandleObject {
 public:
  explicit Owner(HANDLE owned) : owned_(owned) {}
  // Runs inside the CloseHandle call that releases the owner, so the table is entered again on the
  // same thread.
  ~Owner() override { closed_owned = CloseHandle(owned_) == TRUE; }
  bool closed_owned = false;

 private:
  HANDLE owned_;
};

TEST_F(HandlesTest, DestructorMayCloseOtherHandles) {
  HANDLE owned = RegisterHandle(std::make_shared<Probe>(&destroyed_));
  HANDLE owner = RegisterHandle(std::make_shared<Owner>(owned));
  EXPECT_TRUE(CloseHandle(owner));
  // Owner does not touch the counter, so the 1 is the owned probe, closed from within the owner's
  // destructor.
  EXPECT_EQ(destroyed_, 1);
  EXPECT_EQ(ReferenceHandle(owned), nullptr);
}

TEST_F(HandlesTest, ThreadsRegisterUseAndCloseConcurrently) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 500;
  // One shared handle that every thread references while it is being closed.
  HANDLE shared = RegisterHandle(std::make_shared<Probe>(&destroyed_));
  std::atomic<int> failures{0};

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while threads run; the rest is shared by
    // reference and stays valid until the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        HANDLE h = RegisterHandle(std::make_shared<Probe>(&destroyed_));
        // The temporary reference lasts until the whole condition is evaluated, so the probe
        // outlives its own CloseHandle and is destroyed just afterwards, still within this round.
        if (h == nullptr || ReferenceHandle(h) == nullptr || !CloseHandle(h)) ++failures;
        // Null is expected once the shared handle is closed and is no failure; a reference
        // obtained before that keeps the object usable through the IsModule call.
        if (auto ref = ReferenceHandle(shared)) {
          if (ref->IsModule()) ++failures;
        }
        // True for a single pair, thread 0 in round 250, so the shared handle is closed exactly
        // once, while other threads may still be referencing it.
        if (t == 0 && i == kRounds / 2) CloseHandle(shared);
      }
    });
  }
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(failures, 0);
  // 8 * 500 probes from the rounds plus the shared one make 4001; a lost release would give fewer,
  // a double one more.
  EXPECT_EQ(destroyed_, kThreads * kRounds + 1);
}

}  // namespace
