// Objects kept by address: an object made later at the address of one that
// is gone is told apart from it by its instance number.
#include <gtest/gtest.h>

#include <new>

#include "core/values.h"
#include "infoblock/associated/associated.h"
#include "infoblock/associated/kept_objects.h"

namespace {

// Storage in which objects are made and destroyed in place, so that a new
// object surely takes the address of the one before it.
template <class T>
class ReusedStorage {
 public:
  ~ReusedStorage() { Destroy(); }
  T* Make() {
    Destroy();
    m_object = ::new (static_cast<void*>(m_bytes)) T();
    return m_object;
  }
  void Destroy() {
    if (m_object != nullptr) m_object->~T();
    m_object = nullptr;
  }

 private:
  alignas(T) unsigned char m_bytes[sizeof(T)];
  T* m_object = nullptr;
};

TEST(KeptObjectsTest, ANewBlockAtTheAddressOfAGoneOneIsStale) {
  ReusedStorage<CVOKInfoBlock> storage;
  CVOKInfoBlock* first = storage.Make();
  CVOKInfoBlock other;
  CVOKKeptObjects kept;
  kept.Keep(first);
  kept.Keep(&other);
  EXPECT_FALSE(kept.IsStale(first));
  EXPECT_NE(first->GetInstanceNumber(), other.GetInstanceNumber());

  CVOKInfoBlock* second = storage.Make();
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_TRUE(kept.IsStale(second));
  EXPECT_FALSE(kept.IsStale(&other));
  kept.Keep(second);
  EXPECT_FALSE(kept.IsStale(second));
  kept.Forget(second);
  EXPECT_FALSE(kept.IsStale(second));
  // An address never kept, and null, are not stale.
  CVOKInfoBlock unkept;
  EXPECT_FALSE(kept.IsStale(&unkept));
  EXPECT_FALSE(kept.IsStale(nullptr));
}

TEST(KeptObjectsTest, ANewRecordAtTheAddressOfAGoneOneIsStale) {
  ReusedStorage<CVOKInfoBlockAssociatedConfigID> storage;
  CVOKKeptObjects kept;
  kept.Keep(storage.Make());
  EXPECT_TRUE(kept.IsStale(storage.Make()));
  kept.Clear();
  EXPECT_FALSE(kept.IsStale(storage.Make()));
}

TEST(KeptObjectsTest, OtherObjectsHaveNoNumberAndAreNeverStale) {
  ReusedStorage<mDWORD> storage;
  CVOKKeptObjects kept;
  kept.Keep(storage.Make());
  EXPECT_EQ(VOKInstanceNumberOf(storage.Make()), 0u);
  EXPECT_FALSE(kept.IsStale(storage.Make()));
  EXPECT_EQ(VOKInstanceNumberOf(nullptr), 0u);
}

}  // namespace
