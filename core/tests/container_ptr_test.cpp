// Pointer holders: the attach rules, equality across kinds, class, task-memory
// and local-memory holders freeing what they hold, owning holders copying,
// replacing and deleting exactly what they own, and locks taken at once and
// released on destruction. Counted values (counted_value.cpp) show every
// deletion.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "core/containers/ptr.h"
#include "core/seams.h"
#include "core/strings/string.h"
#include "core/tests/counted_value.h"
#include "core/values.h"
#include "platform/win32/clock.h"

namespace {

// Counts its live instances, to see what owning holders delete.
// A class whose factory gives null.
class NotCreatable : public CVOKObject {
  DECLARE_DYNAMIC(NotCreatable)
};
IMPLEMENT_DYNAMIC(NotCreatable, CVOKObject)

// A value holding another value inside it.
class Outer : public CVOKObject {
  DECLARE_DYNCREATE(Outer)

 public:
  mDWORD inner{42};
  BOOL SetFrom(const CVOKObject* source) override {
    const Outer* other = DYNAMIC_DOWNCAST(Outer, source);
    if (other == nullptr) return FALSE;
    inner.SetValue(other->inner.GetValue());
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(Outer, CVOKObject)

class PtrFakeRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD id) const override { return id == 11000001 ? RUNTIME_CLASS(mDWORD) : nullptr; }
  const CRuntimeClass* FindClass(const CString& text) const override {
    if (text == u"11000001" || text == u"DWORD") return RUNTIME_CLASS(mDWORD);
    return nullptr;
  }
  DWORD GetID(const CRuntimeClass* c) const override { return c == RUNTIME_CLASS(mDWORD) ? 11000001 : 0; }
};

TEST(PtrHolderTest, AttachRules) {
  mDWORD x(1), y(2);
  CVOKPtrObject replace(&x);
  replace.Attach(nullptr);
  EXPECT_TRUE(replace.IsNull());
  EXPECT_TRUE(replace.IsEmpty());

  CVOKPtrTyped<CVOKObject, VOKAttachRule::kFirstWins> first;
  EXPECT_EQ(first.Attach(&x), nullptr);
  EXPECT_EQ(first.Attach(&y), &x);
  EXPECT_EQ(first.GetTyped(), &x);

  CVOKPtrVoid store(&x);
  store.Attach(nullptr);
  EXPECT_EQ(store.GetPtr(), nullptr);

  CVOKPtrPtrVoid names;
  names.Attach(&x);
  EXPECT_EQ(names.GetPtr(), nullptr);
  EXPECT_TRUE(names.IsNull());
  EXPECT_EQ(names.GetTyped(), &x);
}

TEST(PtrHolderTest, SamePointerAcrossKindsAndGenericEquality) {
  mDWORD x(1);
  CVOKPtrObject a(&x);
  CVOKPtrVoid b(&x);
  EXPECT_TRUE(a.IsSamePtrAs(&b));
  EXPECT_TRUE(a.IsEqualTo(&x));
  CVOKPtrVoid sameAsB(&x);
  EXPECT_TRUE(AreObjectsEqual(&b, &sameAsB));
  CVOKPtrVoid c(&b);
  EXPECT_FALSE(AreObjectsEqual(&b, &c));
  // The owning holder passes the kind test for CVOKPtr but is no CVOKPtr.
  CVOKPtrAutoDeleteObject owner(&x);
  EXPECT_TRUE(owner.IsKindOf(RUNTIME_CLASS(CVOKPtr)));
  EXPECT_EQ(AsPtrHolder(&owner), nullptr);
  EXPECT_EQ(GetHeldPointer(&owner), owner.GetPtr());
  EXPECT_FALSE(RUNTIME_CLASS(CVOKPtrPtrAutoDeleteObject)->IsDerivedFrom(RUNTIME_CLASS(CVOKPtr)));
}

TEST(PtrHolderTest, RuntimeClassHolder) {
  PtrFakeRegistry registry;
  CVOKScopedClassRegistry scoped(&registry);
  CVOKPtrRuntimeClass holder(RUNTIME_CLASS(mLONG));
  holder.SetFromClassName(CVOKString());
  EXPECT_EQ(holder.GetClass(), RUNTIME_CLASS(mLONG));
  holder.SetFromClassName(CVOKString(u"11000001"));
  EXPECT_EQ(holder.GetClass(), RUNTIME_CLASS(mDWORD));
  EXPECT_EQ(holder.GetClassID(), 11000001u);
  holder.SetFromClassName(CVOKString(u"NoSuchClass"));
  EXPECT_EQ(holder.GetClass(), nullptr);
  EXPECT_EQ(CVOKPtrRuntimeClass(DWORD{11000001}).GetClass(), RUNTIME_CLASS(mDWORD));

  CVOKString text(u"kept");
  EXPECT_TRUE(holder.GetDisplayText(text, CString(u"anything")));
  EXPECT_EQ(text.GetCString(), u"kept");

  CVOKPtrRuntimeClass other(RUNTIME_CLASS(mINT));
  EXPECT_TRUE(holder.SetFrom(&other));
  EXPECT_EQ(holder.GetClass(), RUNTIME_CLASS(mINT));
  const mNULL none;
  EXPECT_TRUE(holder.SetFrom(&none));
  EXPECT_EQ(holder.GetClass(), nullptr);
  EXPECT_FALSE(holder.SetFrom(&text));
}

TEST(PtrHolderTest, TaskMemoryBlock) {
  CVOKPtrCoTaskMem<BYTE> block;
  EXPECT_FALSE(block.Resize(4));
  ASSERT_TRUE(block.Allocate(8));
  for (int i = 0; i < 8; ++i) block.GetTyped()[i] = static_cast<BYTE>(i + 1);
  ASSERT_TRUE(block.Resize(12));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block.GetTyped()[i], i + 1);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(block.GetTyped()[i], 0);
  ASSERT_TRUE(block.Resize(4));
  EXPECT_EQ(block.GetSize(), 4u);
  EXPECT_EQ(block.GetTyped()[3], 4);
  block.Attach(static_cast<BYTE*>(AllocateCoTaskMem(2)));
  EXPECT_TRUE(block.IsBlockEmpty());
}

// Every block the holder gave up or replaced is freed once: the leak
// checker of the test build reports any block left, and a double free.
TEST(PtrHolderTest, LocalMemoryBlockIsFreedByItsHolder) {
  CVOKPtrLocalMemory<BYTE> block;
  EXPECT_TRUE(block.IsNull());
  *block.Receive() = static_cast<BYTE*>(LocalAlloc(LPTR, 16));
  ASSERT_FALSE(block.IsNull());
  EXPECT_EQ(block.GetTyped()[15], 0);
  BYTE** slot = block.Receive();  // frees the block before a call fills the slot again
  EXPECT_EQ(*slot, nullptr);
  block.Attach(static_cast<BYTE*>(LocalAlloc(LPTR, 8)));
  block.Attach(static_cast<BYTE*>(LocalAlloc(LPTR, 8)));
  BYTE* kept = block.Detach();
  EXPECT_TRUE(block.IsNull());
  block.Attach(kept);
  EXPECT_TRUE(block.Clear());
  EXPECT_EQ(block.GetPtr(), nullptr);
  CVOKPtrLocalMemory<char16_t> text(static_cast<char16_t*>(LocalAlloc(LPTR, 4)));
  EXPECT_EQ(text.GetPtr(), static_cast<void*>(text.GetTyped()));
}

TEST(AutoDeleteHolderTest, OwnsCopiesAndReplacesThem) {
  CVOKPtrAutoDeleteObject holder;
  const mDWORD five(5);
  EXPECT_TRUE(holder.SetFrom(&five));
  ASSERT_NE(holder.GetPtr(), nullptr);
  EXPECT_NE(holder.GetPtr(), &five);
  EXPECT_TRUE(holder.GetOwnsFlag());
  EXPECT_EQ(static_cast<mDWORD*>(holder.GetPtr())->GetValue(), 5u);

  const mLONG seven(7);
  EXPECT_TRUE(holder.SetFrom(&seven));
  ASSERT_TRUE(holder.GetObject()->IsKindOf(RUNTIME_CLASS(mLONG)));
  EXPECT_EQ(static_cast<mLONG*>(holder.GetObject())->GetValue(), 7);

  CVOKObject* held = holder.GetPtr();
  EXPECT_TRUE(holder.SetFrom(nullptr));
  CVOKPtrAutoDeleteObject empty;
  EXPECT_TRUE(holder.SetFrom(&empty));
  EXPECT_EQ(holder.GetPtr(), held);

  CVOKPtrAutoDeleteObject copy(holder);
  EXPECT_NE(copy.GetPtr(), holder.GetPtr());
  EXPECT_TRUE(AreObjectsEqual(holder.GetPtr(), copy.GetPtr()));
  EXPECT_TRUE(CVOKPtrAutoDeleteObject(TRUE).GetPtr()->IsKindOf(RUNTIME_CLASS(mBOOL)));
}

TEST(AutoDeleteHolderTest, DeletesExactlyWhatItOwns) {
  CountedValue::live = 0;
  {
    CountedValue source;
    CVOKPtrAutoDeleteObject holder(&source);
    EXPECT_EQ(CountedValue::live, 2);
    holder.SetFrom(&source);  // replaces the copy by a new copy
    EXPECT_EQ(CountedValue::live, 2);
    holder.Clear();
    EXPECT_EQ(CountedValue::live, 1);
    holder.SetFrom(&source);
  }
  EXPECT_EQ(CountedValue::live, 0);
}

// The source may live inside the object the holder owns: it is copied
// before the old object goes.
TEST(AutoDeleteHolderTest, SourceInsideTheHeldObject) {
  CVOKPtrAutoDeleteObject holder;
  Outer outer;
  outer.inner.SetValue(9);
  ASSERT_TRUE(holder.SetFrom(&outer));
  Outer* held = static_cast<Outer*>(holder.GetPtr());
  EXPECT_TRUE(holder.SetFrom(&held->inner));
  ASSERT_TRUE(holder.GetPtr()->IsKindOf(RUNTIME_CLASS(mDWORD)));
  EXPECT_EQ(static_cast<mDWORD*>(holder.GetPtr())->GetValue(), 9u);
  // Assigning the held object itself changes nothing.
  CVOKObject* same = holder.GetPtr();
  EXPECT_TRUE(holder.SetFrom(same));
  EXPECT_EQ(holder.GetPtr(), same);
}

TEST(AutoDeleteHolderTest, CreateObjectOfClass) {
  CVOKPtrAutoDeleteObject holder;
  EXPECT_TRUE(holder.CreateObjectOfClass(CVOKPtrRuntimeClass()));
  ASSERT_NE(holder.GetPtr(), nullptr);
  EXPECT_EQ(holder.GetPtr()->GetRuntimeClass(), RUNTIME_CLASS(CVOKObject));
  // A class without a factory: FALSE and nothing held.
  EXPECT_FALSE(holder.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(NotCreatable))));
  EXPECT_EQ(holder.GetPtr(), nullptr);
  EXPECT_FALSE(holder.GetOwnsFlag());
  const NotCreatable source;
  EXPECT_FALSE(holder.SetFrom(&source));
  EXPECT_EQ(holder.GetPtr(), nullptr);
}

// --- The info-block lock ----------------------------------------------------------

TEST(InfoBlockLockTest, LocksAtOnceAndReleasesOnDestruction) {
  platform::ScopedVirtualClock clock;
  std::atomic<LONG> busy{0};
  {
    CVOKInfoBlockLock lock(&busy);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_EQ(busy.load(), 1);
  }
  EXPECT_EQ(busy.load(), 0);
  EXPECT_EQ(clock.clock().SleepCount(), 0u);
  CVOKInfoBlockLock none;
  EXPECT_FALSE(none.Lock(nullptr, 0));
}

TEST(InfoBlockLockTest, TimesOutAndNeverReleasesWhatItDidNotLock) {
  platform::ScopedVirtualClock clock;
  std::atomic<LONG> busy{1};
  {
    CVOKInfoBlockLock lock;
    EXPECT_FALSE(lock.Lock(&busy, 2));
    EXPECT_EQ(clock.clock().SleepCount(), 20u);
    EXPECT_EQ(clock.clock().TotalSleptMs(), 2000u);
    lock.Unlock();
    EXPECT_EQ(busy.load(), 1);
  }
  EXPECT_EQ(busy.load(), 1);  // the destructor left the other holder's lock alone
}

TEST(InfoBlockLockTest, EightThreadsTakeTurns) {
  platform::ScopedVirtualClock clock;
  std::atomic<LONG> busy{0};
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  long counter = 0;  // guarded by the lock only
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        CVOKInfoBlockLock lock;
        if (!lock.Lock(&busy, 0)) continue;
        if (inside.fetch_add(1) != 0) ++overlaps;
        const long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(busy.load(), 0);
}

}  // namespace

namespace {

// A window holder takes a window only from another window holder; anything
// else, an mNULL included, leaves it empty with FALSE.
TEST(PtrHolderTest, WindowHolderTakesOnlyAWindowHolder) {
  int windowStandIn = 0;
  const HWND window = &windowStandIn;
  CVOKPtrWnd source(window);
  CVOKPtrWnd holder;
  EXPECT_TRUE(holder.SetFrom(&source));
  EXPECT_EQ(holder.GetWindow(), window);
  EXPECT_TRUE(holder.IsKindOf(RUNTIME_CLASS(CVOKPtr)));

  const mNULL nothing;
  const CVOKPtrVoid untyped(window);
  const mDWORD number(5);
  for (const CVOKObject* other : std::vector<const CVOKObject*>{&nothing, &untyped, &number, nullptr}) {
    holder.Attach(window);
    EXPECT_FALSE(holder.SetFrom(other));
    EXPECT_TRUE(holder.IsNull());
  }
  EXPECT_TRUE(holder.SetFrom(&holder));
}

}  // namespace
