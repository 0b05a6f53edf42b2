// The registry's operations on a registry of its own, with classes of the
// test: look-ups by ID, class and name, linked and derived classes, capacity.
#include "registry/class_registry.h"

#include <gtest/gtest.h>

#include <iterator>

#include "core/class_registry_changes.h"
#include "core/object.h"

namespace registry_test {

// The tree under test: TestBlockChild and TestBlockOtherChild derive from TestBlock, and
// TestBlockGrandChild derives from TestBlockChild. The expected answers for linked windows and
// derived classes follow from this shape, so moving a class in it changes them.
class TestBlock : public CVOKObject {
  DECLARE_DYNCREATE(TestBlock)
};
class TestBlockChild : public TestBlock {
  DECLARE_DYNCREATE(TestBlockChild)
};
class TestBlockGrandChild : public TestBlockChild {
  DECLARE_DYNCREATE(TestBlockGrandChild)
};
// SetUp does not register this class, so it stands for an unregistered class with a registered
// base.
class TestBlockOtherChild : public TestBlock {
  DECLARE_DYNCREATE(TestBlockOtherChild)
};
// The two window classes derive straight from CVOKObject. They are tied to the block classes by
// the linked class given at registration, not by inheritance.
class TestWindow : public CVOKObject {
  DECLARE_DYNCREATE(TestWindow)
};
class TestChildWindow : public CVOKObject {
  DECLARE_DYNCREATE(TestChildWindow)
};
// The one attempt to register this class uses ID 0 and is ignored, so the look-ups can use it as a
// class with no entry.
class TestUnregistered : public CVOKObject {
  DECLARE_DYNCREATE(TestUnregistered)
};

// The second argument must name the direct base from the class declaration, because base look-ups
// follow the chain of records built here.
IMPLEMENT_DYNCREATE(TestBlock, CVOKObject)
IMPLEMENT_DYNCREATE(TestBlockChild, TestBlock)
IMPLEMENT_DYNCREATE(TestBlockGrandChild, TestBlockChild)
IMPLEMENT_DYNCREATE(TestBlockOtherChild, TestBlock)
IMPLEMENT_DYNCREATE(TestWindow, CVOKObject)
IMPLEMENT_DYNCREATE(TestChildWindow, CVOKObject)
IMPLEMENT_DYNCREATE(TestUnregistered, CVOKObject)

namespace {

// RUNTIME_CLASS gives the address of the class's one static record, so comparing these pointers
// compares classes.
const CRuntimeClass* const kBlock = RUNTIME_CLASS(TestBlock);
const CRuntimeClass* const kChild = RUNTIME_CLASS(TestBlockChild);
const CRuntimeClass* const kGrandChild = RUNTIME_CLASS(TestBlockGrandChild);
const CRuntimeClass* const kOtherChild = RUNTIME_CLASS(TestBlockOtherChild);
const CRuntimeClass* const kWindow = RUNTIME_CLASS(TestWindow);
const CRuntimeClass* const kChildWindow = RUNTIME_CLASS(TestChildWindow);
const CRuntimeClass* const kUnregistered = RUNTIME_CLASS(TestUnregistered);

// A small registry in the system's shape: a window linked to a child class is
// registered before the window linked to the base, and two classes share an ID.
class ClassRegistryTest : public ::testing::Test {
 protected:
  // The order fixes the indexes the tests spell out: kChildWindow 0, kBlock 1, kChild 2,
  // kGrandChild 3, kWindow 4. A new entry must go at the end, and the count of 5 must change with
  // it. A failed assertion here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(registry.Register(kChildWindow, 17000002, nullptr, kChild));
    ASSERT_TRUE(registry.Register(kBlock, 13000001, u"Block", nullptr));
    ASSERT_TRUE(registry.Register(kChild, 99, u"BlockChild", nullptr));
    ASSERT_TRUE(registry.Register(kGrandChild, 99, u"GrandChild", nullptr));
    ASSERT_TRUE(registry.Register(kWindow, 17000001, nullptr, kBlock));
  }
  // GoogleTest builds a new fixture for each test, so a Reset or an extra registration in one test
  // does not reach the next.
  CVOKClassRegistry registry;
};

TEST_F(ClassRegistryTest, LooksUpByClassAndByID) {
  EXPECT_EQ(registry.GetCount(), 5);
  // Indexes start at zero and follow registration order, so the second class registered has index
  // 1.
  EXPECT_EQ(registry.GetIndex(kBlock), 1);
  EXPECT_EQ(registry.GetID(kBlock), 13000001u);
  EXPECT_EQ(registry.GetClass(13000001), kBlock);
  EXPECT_EQ(registry.GetClass(17000002), kChildWindow);
  // A shared ID answers the first class registered with it.
  EXPECT_EQ(registry.GetClass(99), kChild);
  // From class to ID a shared number is no obstacle: kChild and kGrandChild each have an entry of
  // their own holding 99.
  EXPECT_EQ(registry.GetID(kGrandChild), 99u);
  // Only the class's own entry counts, not a registered base.
  EXPECT_EQ(registry.GetIndex(kUnregistered), -1);
  // Zero can mean "no ID" because Register does not accept an entry with ID 0.
  EXPECT_EQ(registry.GetID(kUnregistered), 0u);
  EXPECT_EQ(registry.GetIndex(nullptr), -1);
  EXPECT_EQ(registry.GetID(nullptr), 0u);
  EXPECT_EQ(registry.GetClass(0), nullptr);
  EXPECT_EQ(registry.GetClass(12345678), nullptr);
}

TEST_F(ClassRegistryTest, NamesCompareExactly) {
  EXPECT_EQ(registry.FindNameIndex(u"Block"), 1);
  EXPECT_EQ(registry.FindNameIndex(u"GrandChild"), 3);
  // A difference in case, a missing last letter or an extra one is enough to miss.
  EXPECT_EQ(registry.FindNameIndex(u"block"), -1);
  EXPECT_EQ(registry.FindNameIndex(u"BLOCK"), -1);
  EXPECT_EQ(registry.FindNameIndex(u"Bloc"), -1);
  EXPECT_EQ(registry.FindNameIndex(u"Blocks"), -1);
  EXPECT_EQ(registry.FindNameIndex(u""), -1);
  EXPECT_EQ(registry.FindNameIndex(nullptr), -1);
  // Wrapping the result in a string compares the characters; comparing the bare pointers would
  // compare addresses.
  EXPECT_EQ(std::u16string(registry.GetPersistedName(kChild)), u"BlockChild");
  EXPECT_EQ(registry.GetPersistedName(kWindow), nullptr);
  EXPECT_EQ(registry.GetPersistedName(kUnregistered), nullptr);
}

TEST_F(ClassRegistryTest, FindsAClassByReferenceText) {
  struct Case {
    const char16_t* text;
    const CRuntimeClass* expected;
  };
  // The text may be a decimal ID or a persisted name. An ID is compared as a number, so a leading
  // zero still finds 13000001, while 1300000 is a different number and not a prefix match.
  const Case cases[] = {
      {u"13000001", kBlock},  {u"Block", kBlock},    {u"block", nullptr},          {u"", nullptr},
      {u"0", nullptr},        {u"99", kChild},       {u"GrandChild", kGrandChild}, {u"17000001", kWindow},
      {u"013000001", kBlock}, {u"1300000", nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(registry.FindClass(CString(cases[i].text)), cases[i].expected) << "case " << i;
  }
}

TEST_F(ClassRegistryTest, LinkedWindowOfTheClassOrItsNearestBase) {
  EXPECT_EQ(registry.FindLinkedID(kBlock), 17000001u);
  // Its own link wins over the base's, though the base's is found later.
  EXPECT_EQ(registry.FindLinkedID(kChild), 17000002u);
  // No link of its own: the nearest linked base serves it.
  EXPECT_EQ(registry.FindLinkedID(kGrandChild), 17000002u);
  // TestBlockOtherChild has no entry itself, yet the walk up its bases reaches TestBlock, to which
  // kWindow is linked.
  EXPECT_EQ(registry.FindLinkedID(kOtherChild), 17000001u);
  // Being a registered window is not enough: no entry names TestWindow or its base CVOKObject as
  // its linked class.
  EXPECT_EQ(registry.FindLinkedID(kWindow), 0u);
  EXPECT_EQ(registry.FindLinkedID(RUNTIME_CLASS(CVOKObject)), 0u);
  EXPECT_EQ(registry.FindLinkedID(nullptr), 0u);
}

TEST_F(ClassRegistryTest, DerivedClassOnlyWhenExactlyOne) {
  // TestBlock has two registered descendants.
  EXPECT_EQ(registry.FindDerivedClass(kBlock), nullptr);
  // TestBlockGrandChild is the single registered class below TestBlockChild, so the answer is
  // unambiguous.
  EXPECT_EQ(registry.FindDerivedClass(kChild), kGrandChild);
  // Its own entry never counts.
  EXPECT_EQ(registry.FindDerivedClass(kGrandChild), nullptr);
  EXPECT_EQ(registry.FindDerivedClass(kWindow), nullptr);
  EXPECT_EQ(registry.FindDerivedClass(nullptr), nullptr);
  // Unregistered descendants do not count.
  EXPECT_EQ(registry.FindDerivedClass(kOtherChild), nullptr);
}

TEST_F(ClassRegistryTest, IgnoresNullClassAndIDZero) {
  EXPECT_FALSE(registry.Register(nullptr, 13000009, u"Nothing", nullptr));
  EXPECT_FALSE(registry.Register(kUnregistered, 0, u"Zero", nullptr));
  EXPECT_EQ(registry.GetCount(), 5);
  // Ignored input is kept apart from the refused count, which the capacity test raises by
  // registering into a full table.
  EXPECT_EQ(registry.GetRefusedCount(), 0);
  EXPECT_EQ(registry.FindNameIndex(u"Zero"), -1);
}

TEST_F(ClassRegistryTest, EntriesKeepWhatWasRegistered) {
  EXPECT_EQ(registry.GetIDAt(0), 17000002u);
  EXPECT_EQ(registry.GetClassAt(0), kChildWindow);
  EXPECT_EQ(registry.GetLinkedClassAt(0), kChild);
  EXPECT_EQ(registry.GetPersistedNameAt(0), nullptr);
  // With five entries the valid indexes are 0 to 4. One past the end and one below the start give
  // null or zero.
  EXPECT_EQ(registry.GetClassAt(5), nullptr);
  EXPECT_EQ(registry.GetIDAt(-1), 0u);
  registry.Reset();
  EXPECT_EQ(registry.GetCount(), 0);
  EXPECT_EQ(registry.GetClass(13000001), nullptr);
}

// What was worked out from the registry's answers is kept while the change
// count stays: each registration, reset and installation moves it; a refused
// or ignored registration changes no answer and leaves it.
TEST_F(ClassRegistryTest, ChangesAreCounted) {
  // The count is read again before each step, so each check measures that step alone. The checks
  // ask only that it grows, not by how much.
  std::uint64_t count = ClassRegistryChangeCount();
  EXPECT_TRUE(registry.Register(kOtherChild, 13000003, u"OtherChild", nullptr));
  EXPECT_GT(ClassRegistryChangeCount(), count);
  count = ClassRegistryChangeCount();
  EXPECT_FALSE(registry.Register(nullptr, 13000009, u"Nothing", nullptr));
  EXPECT_EQ(ClassRegistryChangeCount(), count);
  registry.Reset();
  EXPECT_GT(ClassRegistryChangeCount(), count);
  count = ClassRegistryChangeCount();
  {
    // Installing moves the count and so does the end of the scope. Reading the count again inside
    // the braces lets the check after them cover only the removal.
    const CVOKScopedClassRegistry installed(&registry);
    EXPECT_GT(ClassRegistryChangeCount(), count);
    count = ClassRegistryChangeCount();
  }
  EXPECT_GT(ClassRegistryChangeCount(), count);
  // With room for one entry, the first registration fills the table. The count is taken after it,
  // so the refused second one is measured by itself.
  CVOKClassRegistry full(1);
  EXPECT_TRUE(full.Register(kBlock, 1, nullptr, nullptr));
  count = ClassRegistryChangeCount();
  EXPECT_FALSE(full.Register(kChild, 2, nullptr, nullptr));
  EXPECT_EQ(ClassRegistryChangeCount(), count);
}

TEST(ClassRegistryCapacity, RegistrationBeyondTheTableIsRefusedAndCounted) {
  // Three entries fit. The fourth and fifth calls fail, which leaves a count of 3 and a refused
  // count of 2.
  CVOKClassRegistry small(3);
  EXPECT_TRUE(small.Register(kBlock, 1, u"One", nullptr));
  EXPECT_TRUE(small.Register(kChild, 2, u"Two", nullptr));
  EXPECT_TRUE(small.Register(kGrandChild, 3, u"Three", nullptr));
  EXPECT_FALSE(small.Register(kOtherChild, 4, u"Four", nullptr));
  EXPECT_FALSE(small.Register(kWindow, 5, nullptr, kBlock));
  EXPECT_EQ(small.GetCount(), 3);
  EXPECT_EQ(small.GetRefusedCount(), 2);
  // A refused entry leaves no trace under its ID, its name or its link: kWindow was refused, so
  // kBlock has no linked window here.
  EXPECT_EQ(small.GetClass(4), nullptr);
  EXPECT_EQ(small.FindNameIndex(u"Four"), -1);
  EXPECT_EQ(small.FindLinkedID(kBlock), 0u);
  EXPECT_EQ(small.GetClass(3), kGrandChild);

  CVOKClassRegistry standard;
  EXPECT_EQ(standard.GetCapacity(), 2000);
  // The same class is registered 2000 times under IDs 1 to 2000. A repeated class is accepted and
  // takes a new entry each time, so this fills the table to its last place.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(standard.Register(kBlock, static_cast<DWORD>(i + 1), nullptr, nullptr));
  EXPECT_FALSE(standard.Register(kChild, 2001, nullptr, nullptr));
  EXPECT_EQ(standard.GetCount(), 2000);
  EXPECT_EQ(standard.GetRefusedCount(), 1);
  EXPECT_EQ(standard.GetIndex(kChild), -1);
}

}  // namespace
}  // namespace registry_test
