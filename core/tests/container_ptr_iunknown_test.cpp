// The COM interface holder: attaching consumes the given reference and clearing
// releases its own, a failed query leaves it empty with the code kept, a copy
// takes its own reference, and an access violation in Release is reported and
// survived.
#include "core/containers/ptr_iunknown.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/seams.h"
#include "platform/com/fault.h"

namespace {

struct IShape : IUnknown {
  static constexpr IID kIID = {0x0A0B0C0D, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  using BaseInterface = IUnknown;
  virtual int Corners() = 0;
};

struct ISquare : IShape {
  static constexpr IID kIID = {0x0A0B0C0D, 1, 2, {1, 2, 3, 4, 5, 6, 7, 9}};
  using BaseInterface = IShape;
  virtual int Side() = 0;
};

constexpr IID kUnsupportedIID = {0x7F7F7F7F, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// A COM object that counts its calls. It can answer a fixed code from
// QueryInterface and raise a fault from one Release.
class CCountedObject : public platform::ComObject<ISquare> {
 public:
  explicit CCountedObject(int* alive) : m_alive(alive) { ++*m_alive; }
  int Corners() override { return 4; }
  int Side() override { return 2; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    ++queries;
    if (forcedCode != 0) {
      *object = nullptr;
      return forcedCode;
    }
    return ComObject::QueryInterface(iid, object);
  }
  ULONG AddRef() override {
    ++addRefs;
    return ComObject::AddRef();
  }
  ULONG Release() override {
    ++releases;
    if (faultOnRelease != 0) {
      const DWORD code = faultOnRelease;
      faultOnRelease = 0;
      platform::SimulatedFault fault{code, reinterpret_cast<const void*>(0x1234)};
      throw fault;
    }
    return ComObject::Release();
  }

  int queries = 0;
  int addRefs = 0;
  int releases = 0;
  HRESULT forcedCode = 0;
  DWORD faultOnRelease = 0;

 private:
  ~CCountedObject() override { --*m_alive; }
  int* m_alive;
};

// Holder kinds as the upper layers declare them; the stream-like kind's
// record names CVOKPtr as base.
class CTestPtrIShape : public CVOKPtrInterface<IShape> {
  DECLARE_DYNCREATE(CTestPtrIShape)
};
class CTestPtrISquare : public CVOKPtrInterface<ISquare> {
  DECLARE_DYNCREATE(CTestPtrISquare)
};
class CTestPtrUnrelated : public CVOKPtrInterface<IShape> {
  DECLARE_DYNCREATE(CTestPtrUnrelated)
};
IMPLEMENT_DYNCREATE(CTestPtrIShape, CVOKPtrIUnknown)
IMPLEMENT_DYNCREATE(CTestPtrISquare, CVOKPtrIUnknown)
IMPLEMENT_DYNCREATE(CTestPtrUnrelated, CVOKPtr)

class ComHolderTest : public ::testing::Test {
 protected:
  // The creator's reference, released at the end; every test must leave the
  // object with exactly that one.
  void TearDown() override {
    if (object != nullptr) {
      EXPECT_EQ(object->GetReferenceCount(), 1u);
      object->Release();
    }
    EXPECT_EQ(alive, 0);
  }
  // A reference handed over as an API call would.
  IUnknown* NewReference() {
    object->AddRef();
    return static_cast<ISquare*>(object);
  }

  int alive = 0;
  CCountedObject* object = new CCountedObject(&alive);
};

TEST_F(ComHolderTest, AttachConsumesTheGivenReferenceAndClearReleasesItsOwn) {
  {
    CTestPtrIShape holder;
    EXPECT_NE(holder.Attach(NewReference()), nullptr);
    EXPECT_EQ(holder.GetLastResult(), S_OK);
    EXPECT_EQ(holder.GetInterface()->Corners(), 4);
    EXPECT_EQ(object->GetReferenceCount(), 2u);  // the creator's and the holder's
    EXPECT_TRUE(holder.Clear());
    EXPECT_TRUE(holder.IsNull());
    EXPECT_EQ(object->GetReferenceCount(), 1u);
    holder.Clear();  // nothing left to release
    EXPECT_EQ(object->GetReferenceCount(), 1u);

    holder.Attach(NewReference());
  }  // the destructor releases
  EXPECT_EQ(object->GetReferenceCount(), 1u);
}

TEST_F(ComHolderTest, AFailedQueryLeavesTheHolderEmptyAndKeepsTheCode) {
  CVOKPtrIUnknown holder(kUnsupportedIID);
  EXPECT_EQ(holder.QueryInterfaceFrom(NewReference(), TRUE), FALSE);  // the source is released all the same
  EXPECT_TRUE(holder.IsNull());
  EXPECT_EQ(holder.GetLastResult(), E_NOINTERFACE);

  EXPECT_EQ(holder.QueryInterfaceFrom(nullptr, FALSE), FALSE);
  EXPECT_EQ(holder.GetLastResult(), S_OK);  // reset before the null test

  // A framework code from 16000001 to 16000049 counts as a failure; the
  // bounds themselves do not.
  CVOKPtrIUnknown square(IIDOf<ISquare>());
  for (HRESULT code : {16000001, 16000049}) {
    object->forcedCode = code;
    EXPECT_EQ(square.QueryInterfaceFrom(static_cast<ISquare*>(object), FALSE), FALSE) << code;
    EXPECT_EQ(square.GetLastResult(), code);
  }
  for (HRESULT code : {16000000, 16000050}) {
    object->forcedCode = code;
    // Succeeds by its code but leaves no interface: still a failure.
    EXPECT_EQ(square.QueryInterfaceFrom(static_cast<ISquare*>(object), FALSE), FALSE) << code;
  }
  object->forcedCode = 0;
  EXPECT_TRUE(square.QueryInterfaceFrom(static_cast<ISquare*>(object), FALSE));
}

TEST_F(ComHolderTest, ACopyTakesItsOwnReferenceAndOutlivesTheSource) {
  auto* source = new CTestPtrISquare;
  source->Attach(NewReference());
  CTestPtrISquare copy;
  EXPECT_TRUE(copy.SetFrom(source));
  EXPECT_EQ(copy.GetPtr(), source->GetPtr());
  EXPECT_EQ(object->GetReferenceCount(), 3u);
  delete source;  // the copy does not dangle
  EXPECT_EQ(copy.GetInterface()->Side(), 2);
  {
    CTestPtrISquare constructed(copy);
    EXPECT_EQ(object->GetReferenceCount(), 3u);
  }
  EXPECT_TRUE(copy.SetFrom(&copy));  // onto itself: unchanged
  EXPECT_EQ(object->GetReferenceCount(), 2u);
  copy.Clear();
}

TEST_F(ComHolderTest, SetFromAnotherKindQueriesForItsOwnInterface) {
  CTestPtrIShape shape;
  shape.Attach(NewReference());
  CTestPtrISquare square;
  const int queriesBefore = object->queries;
  EXPECT_TRUE(square.SetFrom(&shape));
  EXPECT_EQ(object->queries, queriesBefore + 1);
  EXPECT_FALSE(square.IsNull());
  EXPECT_EQ(object->GetReferenceCount(), 3u);

  // A kind that does not support the ID: TRUE, and empty.
  CVOKPtrIUnknown unsupported(kUnsupportedIID);
  EXPECT_TRUE(unsupported.SetFrom(&shape));
  EXPECT_TRUE(unsupported.IsNull());
  // A source holding nothing: TRUE, and empty.
  CTestPtrIShape empty;
  EXPECT_TRUE(square.SetFrom(&empty));
  EXPECT_TRUE(square.IsNull());
  EXPECT_EQ(object->GetReferenceCount(), 2u);

  // Re-querying the interface a holder holds itself keeps the object alive.
  EXPECT_TRUE(shape.QueryInterfaceFrom(shape.GetTyped(), FALSE));
  EXPECT_EQ(object->GetReferenceCount(), 2u);
}

TEST_F(ComHolderTest, SetFromOtherValues) {
  CTestPtrUnrelated unrelated;  // its record does not derive from CVOKPtrIUnknown
  unrelated.Attach(NewReference());
  CVOKPtrIUnknown holder;
  holder.Attach(NewReference());
  EXPECT_FALSE(holder.SetFrom(&unrelated));
  EXPECT_TRUE(holder.IsNull());

  holder.Attach(NewReference());
  mNULL null;
  EXPECT_TRUE(holder.SetFrom(&null));
  EXPECT_TRUE(holder.IsNull());

  holder.Attach(NewReference());
  mDWORD number(5);
  EXPECT_FALSE(holder.SetFrom(&number));
  EXPECT_TRUE(holder.IsNull());
  EXPECT_FALSE(holder.SetFrom(nullptr));
  unrelated.Clear();
}

std::vector<std::pair<const void*, const CVOKObject*>>* g_reports = nullptr;
void RecordReport(const void* address, const CVOKObject* object) { g_reports->emplace_back(address, object); }

TEST_F(ComHolderTest, AnAccessViolationInReleaseIsReportedAndSurvived) {
  std::vector<std::pair<const void*, const CVOKObject*>> reports;
  g_reports = &reports;
  auto& seams = UpperLayerClasses();
  auto* const previous = seams.reportAccessViolation;
  seams.reportAccessViolation = &RecordReport;

  CVOKPtrIUnknown holder;
  holder.Attach(NewReference());
  object->faultOnRelease = EXCEPTION_ACCESS_VIOLATION;
  EXPECT_TRUE(holder.Clear());
  EXPECT_TRUE(holder.IsNull());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, reinterpret_cast<const void*>(0x1234));
  EXPECT_EQ(reports[0].second, &holder);
  // The faulting Release did not drop its reference; give it back.
  object->Release();

  // Any other fault travels on, and the holder is already empty.
  holder.Attach(NewReference());
  object->faultOnRelease = EXCEPTION_INT_DIVIDE_BY_ZERO;
  EXPECT_THROW(holder.Clear(), platform::SimulatedFault);
  EXPECT_TRUE(holder.IsNull());
  object->Release();
  EXPECT_EQ(reports.size(), 1u);

  seams.reportAccessViolation = previous;
  g_reports = nullptr;
}

TEST(ComHolder, TheFactoryMakesAnEmptyIUnknownHolder) {
  CObject* created = RUNTIME_CLASS(CVOKPtrIUnknown)->CreateObject();
  ASSERT_NE(created, nullptr);
  auto* holder = static_cast<CVOKPtrIUnknown*>(created);
  EXPECT_TRUE(holder->IsNull());
  EXPECT_TRUE(holder->GetInterfaceID() == IID_IUnknown);
  EXPECT_TRUE(holder->GetReleaseFlag());
  EXPECT_TRUE(holder->IsKindOf(RUNTIME_CLASS(CVOKPtr)));
  delete created;
}

}  // namespace
