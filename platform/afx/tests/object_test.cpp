// Run-time class records: what a record says of its class, kind tests following
// the records, and factories making objects of their class.
#include <gtest/gtest.h>

#include "platform/afx/object.h"

namespace {

class Animal : public CObject {
  DECLARE_DYNCREATE(Animal)
 public:
  int legs = 4;
};

// A helper template without a record of its own between Animal and Dog, as
// the value wrappers have: Dog's record names Animal as its base.
template <class T>
class Helper : public Animal {
 public:
  T extra{};
};

class Dog : public Helper<int> {
  DECLARE_DYNCREATE(Dog)
};

class Abstractish : public CObject {
  DECLARE_DYNAMIC(Abstractish)
};

IMPLEMENT_DYNCREATE(Animal, CObject)
IMPLEMENT_DYNCREATE(Dog, Animal)
IMPLEMENT_DYNAMIC(Abstractish, CObject)

TEST(RuntimeClassTest, RecordsDescribeTheClass) {
  const CRuntimeClass* rc = RUNTIME_CLASS(Dog);
  EXPECT_STREQ(rc->m_lpszClassName, "Dog");
  EXPECT_EQ(rc->m_nObjectSize, static_cast<int>(sizeof(Dog)));
  EXPECT_EQ(rc->m_wSchema, 0xFFFFu);
  EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(Animal));
  EXPECT_EQ(RUNTIME_CLASS(Animal)->m_pBaseClass, RUNTIME_CLASS(CObject));
  EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
  EXPECT_TRUE(rc->IsNamed("Dog"));
  EXPECT_TRUE(rc->IsNamed(u"Dog"));
  EXPECT_FALSE(rc->IsNamed(u"dog"));
  EXPECT_FALSE(rc->IsNamed(u"Do"));
  EXPECT_FALSE(rc->IsNamed(u"Dogs"));
  EXPECT_FALSE(rc->IsNamed(static_cast<const char16_t*>(nullptr)));
}

TEST(RuntimeClassTest, KindTestsFollowTheRecords) {
  Dog dog;
  Animal animal;
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(Dog)));
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(Animal)));
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(animal.IsKindOf(RUNTIME_CLASS(Dog)));
  EXPECT_FALSE(dog.IsKindOf(nullptr));
  EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(Abstractish)));
  Abstractish plain;
  EXPECT_TRUE(plain.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_EQ(plain.GetRuntimeClass(), Abstractish::GetThisClass());

  CObject* p = &dog;
  EXPECT_EQ(DYNAMIC_DOWNCAST(Animal, p), &dog);
  EXPECT_EQ(DYNAMIC_DOWNCAST(Dog, static_cast<CObject*>(&animal)), nullptr);
  EXPECT_EQ(DYNAMIC_DOWNCAST(Dog, static_cast<CObject*>(nullptr)), nullptr);
}

TEST(RuntimeClassTest, FactoriesCreateObjectsOfTheirClass) {
  CObject* obj = RUNTIME_CLASS(Dog)->CreateObject();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->GetRuntimeClass(), RUNTIME_CLASS(Dog));
  EXPECT_EQ(static_cast<Dog*>(obj)->legs, 4);
  delete obj;
  EXPECT_EQ(RUNTIME_CLASS(Abstractish)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

}  // namespace
