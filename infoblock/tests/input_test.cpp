// Input declarations of conditions and actions: a single input class, a source
// and destination pair (a derived pair class counts as one), a derived
// constructor replacing the base's declaration, the pair referring to two
// blocks without owning them, and both classes known to the registry.
#include "infoblock/rules/input.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/seams.h"
#include "core/values.h"
#include "infoblock/classes.h"
#include "registry/binding.h"

namespace {

// A pair class derived from the source-and-destination block counts as a
// pair too.
class CTestSourceAndDestinationKind : public CZIBVOKSourceAndDestination {
  DECLARE_DYNCREATE(CTestSourceAndDestinationKind)
};
IMPLEMENT_DYNCREATE(CTestSourceAndDestinationKind, CZIBVOKSourceAndDestination)

// How a condition or action owns its record and declares its input in its
// constructor; a derived class declares again.
class CTestAction {
 public:
  CTestAction() { CVOKInputInfo::SetInputInfoClass(m_info.get(), RUNTIME_CLASS(mDWORD)); }
  CVOKInputInfo* GetInputInfo() const { return m_info.get(); }

 protected:
  std::unique_ptr<CVOKInputInfo> m_info = std::make_unique<CVOKInputInfo>();
};
class CTestDerivedAction : public CTestAction {
 public:
  CTestDerivedAction() { CVOKInputInfo::SetInputInfoClass(m_info.get(), RUNTIME_CLASS(CVOKInfoBlock)); }
};

TEST(InputInfo, SingleInputClass) {
  CVOKInputInfo info;
  EXPECT_EQ(info.GetInputClass(), nullptr);
  EXPECT_TRUE(CVOKInputInfo::SetInputInfoClass(&info, RUNTIME_CLASS(CVOKInfoBlock)));
  EXPECT_EQ(info.GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock));

  // Missing class or missing record: nothing changes.
  EXPECT_FALSE(CVOKInputInfo::SetInputInfoClass(&info, CVOKPtrRuntimeClass()));
  EXPECT_FALSE(CVOKInputInfo::SetInputInfoClass(nullptr, RUNTIME_CLASS(mDWORD)));
  EXPECT_EQ(info.GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock));

  // The pair class as a single class: stored all the same, but FALSE.
  for (const CRuntimeClass* pair :
       {RUNTIME_CLASS(CZIBVOKSourceAndDestination), RUNTIME_CLASS(CTestSourceAndDestinationKind)}) {
    EXPECT_FALSE(CVOKInputInfo::SetInputInfoClass(&info, pair)) << pair->m_lpszClassName;
    EXPECT_EQ(info.GetInputClass(), pair);
  }
  EXPECT_EQ(info.GetSourceClass(), nullptr);
  EXPECT_EQ(info.GetDestinationClass(), nullptr);
}

TEST(InputInfo, SourceAndDestinationPair) {
  CVOKInputInfo info;
  ASSERT_TRUE(
      CVOKInputInfo::SetInputInfoSourceAndDestination(&info, RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CVOKErrors)));
  EXPECT_EQ(info.GetInputClass(), RUNTIME_CLASS(CZIBVOKSourceAndDestination));
  EXPECT_EQ(info.GetSourceClass(), RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_EQ(info.GetDestinationClass(), RUNTIME_CLASS(CVOKErrors));

  // One class missing leaves the earlier declaration untouched.
  EXPECT_FALSE(CVOKInputInfo::SetInputInfoSourceAndDestination(&info, RUNTIME_CLASS(mDWORD), CVOKPtrRuntimeClass()));
  EXPECT_FALSE(CVOKInputInfo::SetInputInfoSourceAndDestination(&info, CVOKPtrRuntimeClass(), RUNTIME_CLASS(mDWORD)));
  EXPECT_FALSE(CVOKInputInfo::SetInputInfoSourceAndDestination(nullptr, RUNTIME_CLASS(mDWORD), RUNTIME_CLASS(mDWORD)));
  EXPECT_EQ(info.GetSourceClass(), RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_EQ(info.GetDestinationClass(), RUNTIME_CLASS(CVOKErrors));

  // A later single declaration replaces the input class only.
  EXPECT_TRUE(CVOKInputInfo::SetInputInfoClass(&info, RUNTIME_CLASS(mDWORD)));
  EXPECT_EQ(info.GetInputClass(), RUNTIME_CLASS(mDWORD));
  EXPECT_EQ(info.GetSourceClass(), RUNTIME_CLASS(CVOKInfoBlock));
}

TEST(InputInfo, ADerivedConstructorReplacesTheBaseDeclaration) {
  CTestAction base;
  EXPECT_EQ(base.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(mDWORD));
  CTestDerivedAction derived;
  EXPECT_EQ(derived.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock));
}

TEST(SourceAndDestination, RefersToTwoBlocksWithoutOwningThem) {
  auto* source = new CVOKInfoBlock;
  CVOKInfoBlock destination;
  {
    CObject* created = RUNTIME_CLASS(CZIBVOKSourceAndDestination)->CreateObject();
    ASSERT_NE(created, nullptr);
    std::unique_ptr<CZIBVOKSourceAndDestination> pair(static_cast<CZIBVOKSourceAndDestination*>(created));
    EXPECT_EQ(pair->GetClassID(), 13000216u);
    EXPECT_EQ(pair->GetSource(), nullptr);
    EXPECT_EQ(pair->GetDestination(), nullptr);
    EXPECT_EQ(pair->GetSubBlockCount(), 0);
    pair->SetSource(source);
    pair->SetDestination(&destination);
    EXPECT_EQ(pair->GetSource(), source);
    EXPECT_EQ(pair->GetDestination(), &destination);
  }
  delete source;  // still alive after the pair ended
}

TEST(SourceAndDestination, TheRegistryKnowsBothClasses) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords};
  RegisterAllClasses(libraries);
  EXPECT_EQ(ClassRegistryGetClass(13000216), RUNTIME_CLASS(CZIBVOKSourceAndDestination));
  EXPECT_EQ(ClassRegistryFindClass(u"SourceAndDestination"), RUNTIME_CLASS(CZIBVOKSourceAndDestination));
  EXPECT_EQ(ClassRegistryGetClass(13000365), RUNTIME_CLASS(CVOKInputInfo));
}

}  // namespace
