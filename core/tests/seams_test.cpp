// The core's seams: nothing answered until an application is set, and look-ups
// going through the installed class registry.
#include <gtest/gtest.h>

#include "core/seams.h"
#include "core/values.h"

namespace {

// Checks that the global look-up functions give neutral answers (FALSE, 0 or null) until a scoped
// object installs an application or a registry, and do so again once that scope ends. The two
// fakes answer for just one code page and one class, so a non-neutral result must have come
// through them. Both tests expect to start with nothing installed.
class FakeApplication : public IVOKApplication {
 public:
  UINT GetCodePage() const override { return 1252; }
};

class SeamsFakeRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD classId) const override {
    return classId == 13000001 ? RUNTIME_CLASS(mDWORD) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString& text) const override {
    return text == u"Number" ? RUNTIME_CLASS(mDWORD) : nullptr;
  }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    return runtimeClass == RUNTIME_CLASS(mDWORD) ? 13000001 : 0;
  }
};

TEST(ApplicationSeamTest, AnswersNothingUntilAnApplicationIsSet) {
  EXPECT_FALSE(HasApp());
  EXPECT_EQ(GetAppCodePage(), 0u);
  {
    FakeApplication app;
    CVOKScopedApplication scoped(&app);
    EXPECT_TRUE(HasApp());
    EXPECT_EQ(GetAppCodePage(), 1252u);
    // The fake overrides only the code page, so this empty name is the interface's own default.
    EXPECT_TRUE(GetApplication()->GetCollationLocaleName().IsEmpty());
  }
  EXPECT_FALSE(HasApp());
}

TEST(ClassRegistrySeamTest, LookUpsThroughTheInstalledRegistry) {
  EXPECT_EQ(ClassRegistryGetClass(13000001), nullptr);
  EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(mDWORD)), 0u);
  // Declared outside the inner block so that it outlives the scope object holding its address.
  SeamsFakeRegistry registry;
  {
    CVOKScopedClassRegistry installed(&registry);
    EXPECT_EQ(ClassRegistryGetClass(13000001), RUNTIME_CLASS(mDWORD));
    // An ID the fake doesn't know comes back as null.
    EXPECT_EQ(ClassRegistryGetClass(0), nullptr);
    EXPECT_EQ(ClassRegistryFindClass(u"Number"), RUNTIME_CLASS(mDWORD));
    EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(mDWORD)), 13000001u);
    EXPECT_EQ(ClassRegistryGetID(nullptr), 0u);
  }
  // The scope's end puts back what was installed before.
  EXPECT_EQ(ClassRegistryGetClass(13000001), nullptr);
}

}  // namespace
