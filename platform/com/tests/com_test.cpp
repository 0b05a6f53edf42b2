// COM objects: QueryInterface following the rules, reference counts exact
// across threads, initialisation counted per thread, and variants adding and
// releasing their references.
#include "platform/com/com.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/ole/variant.h"

namespace {

// Exercises a reference-counted object with two separate interface chains, then per-thread
// initialisation and variants that own interfaces. CSquare answers as ISquare, as the IShape it
// extends and as IColour, and reports its destruction through a counter in the test. Tests on the
// object begin with the creator's one reference and balance what they add, so the counter shows
// deletion at exactly the last release.
struct IShape : IUnknown {
  static constexpr IID kIID = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
  using BaseInterface = IUnknown;
  virtual int Corners() = 0;
};

struct ISquare : IShape {
  static constexpr IID kIID = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
  using BaseInterface = IShape;
  virtual int Side() = 0;
};

struct IColour : IUnknown {
  static constexpr IID kIID = {0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}};
  using BaseInterface = IUnknown;
  virtual int Rgb() = 0;
};

constexpr IID kOtherIID = {0x99999999, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// Both ISquare and IColour bring their own IUnknown, so a CSquare pointer must go through one of
// them to become an IUnknown pointer.
class CSquare : public platform::ComObject<ISquare, IColour> {
 public:
  explicit CSquare(int* destroyed) : m_destroyed(destroyed) {}
  int Corners() override { return 4; }
  int Side() override { return 3; }
  int Rgb() override { return 0xFF; }

 private:
  // Private, so the object can end only through Release in the base; the counter must outlive it.
  ~CSquare() override { ++*m_destroyed; }
  int* m_destroyed;
};

TEST(ComObject, QueryInterfaceFollowsTheRules) {
  int destroyed = 0;
  auto* square = new CSquare(&destroyed);
  EXPECT_EQ(square->GetReferenceCount(), 1u);

  EXPECT_EQ(square->QueryInterface(IIDOf<ISquare>(), nullptr), E_POINTER);

  // The non-null start value proves that the failed query itself stores null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(square->QueryInterface(kOtherIID, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(square->GetReferenceCount(), 1u);

  // The extended interface answers through the derived one; the second
  // interface is a different pointer; IUnknown is always the same pointer.
  void* shape = nullptr;
  void* colour = nullptr;
  void* unknown1 = nullptr;
  void* unknown2 = nullptr;
  ASSERT_EQ(square->QueryInterface(IIDOf<IShape>(), &shape), S_OK);
  ASSERT_EQ(square->QueryInterface(IIDOf<IColour>(), &colour), S_OK);
  // The two queries start from different interfaces of the object, yet must agree on its identity.
  ASSERT_EQ(static_cast<IColour*>(colour)->QueryInterface(IID_IUnknown, &unknown1), S_OK);
  ASSERT_EQ(static_cast<IShape*>(shape)->QueryInterface(IID_IUnknown, &unknown2), S_OK);
  EXPECT_EQ(static_cast<IShape*>(shape)->Corners(), 4);
  EXPECT_EQ(static_cast<IColour*>(colour)->Rgb(), 0xFF);
  EXPECT_EQ(unknown1, unknown2);
  EXPECT_NE(colour, shape);
  // The creator's reference plus shape, colour, unknown1 and unknown2 make 5.
  EXPECT_EQ(square->GetReferenceCount(), 5u);

  for (void* p : {shape, colour, unknown1, unknown2}) static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(square->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, CountsStayExactAcrossThreads) {
  int destroyed = 0;
  auto* square = new CSquare(&destroyed);
  std::thread threads[4];
  for (auto& t : threads) {
    // The creator's reference is held throughout, so the count cannot reach 0 inside a thread and
    // delete the object under the others.
    t = std::thread([square] {
      for (int i = 0; i < 10000; ++i) {
        square->AddRef();
        square->Release();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(square->GetReferenceCount(), 1u);
  square->Release();
  EXPECT_EQ(destroyed, 1);
}

TEST(CoInitialize, CountsPerThread) {
  EXPECT_EQ(platform::GetComInitializeCount(), 0u);
  CoUninitialize();  // not initialised: nothing happens
  EXPECT_EQ(platform::GetComInitializeCount(), 0u);

  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // S_FALSE is still a success that counts, so it needs its own CoUninitialize.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(platform::GetComInitializeCount(), 2u);

  std::thread other([] {
    EXPECT_EQ(platform::GetComInitializeCount(), 0u);
    // The other model is accepted because this thread has no initialisation of its own yet.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
    EXPECT_EQ(platform::GetComInitializeCount(), 0u);
  });
  other.join();

  CoUninitialize();
  EXPECT_EQ(platform::GetComInitializeCount(), 1u);
  CoUninitialize();
  EXPECT_EQ(platform::GetComInitializeCount(), 0u);
  // S_OK rather than S_FALSE shows that the balanced calls left the thread uninitialised.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();

  int reserved = 0;
  // A refused call adds no count and so needs no CoUninitialize.
  EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
  EXPECT_EQ(platform::GetComInitializeCount(), 0u);
}

TEST(VariantInterfaces, VariantsAddAndReleaseTheirReferences) {
  platform::InstallVariantInterfaceSupport();
  int destroyed = 0;
  auto* square = new CSquare(&destroyed);
  VARIANT a;
  VARIANT b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_UNKNOWN;
  a.punkVal = static_cast<ISquare*>(square);  // the variant takes the creator's reference
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(square->GetReferenceCount(), 2u);
  // The copy in b keeps the object alive; the test never calls Release itself, since the variants
  // own both references.
  VariantClear(&a);
  EXPECT_EQ(square->GetReferenceCount(), 1u);
  EXPECT_EQ(destroyed, 0);
  VariantClear(&b);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
