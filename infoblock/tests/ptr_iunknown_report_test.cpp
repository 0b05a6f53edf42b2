// The COM interface holder's guarded release writes its report to the
// service log once the info-block library is initialised.
#include <gtest/gtest.h>

#include <string>

#include "core/containers/ptr_iunknown.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "platform/com/fault.h"

namespace {

// Raises an access violation from its first Release.
class CFaultingObject : public platform::ComObject<IUnknown> {
 public:
  ULONG Release() override {
    if (m_fault) {
      m_fault = false;
      throw platform::SimulatedAccessViolation(this);
    }
    return ComObject::Release();
  }

 private:
  bool m_fault = true;
};

TEST(ComHolderReport, AnAccessViolationInReleaseWritesTwoLogLines) {
  InitInfoBlockLibrary();
  CFakeApplication app;
  CVOKScopedApplication scope(&app);

  auto* object = new CFaultingObject;
  {
    CVOKPtrIUnknown holder;
    object->AddRef();
    ASSERT_TRUE(holder.Attach(object));  // the faulting Release hits the handed-in reference
    EXPECT_FALSE(holder.IsNull());
  }  // the destructor's release works
  ASSERT_EQ(app.LogLines().size(), 2u);
  EXPECT_EQ(app.LogLines()[0], CString(u"! Access violation: "));
  const std::u16string second = app.LogLines()[1].GetString();
  EXPECT_EQ(second.rfind(u"! Exception address: ", 0), 0u);
  EXPECT_EQ(object->GetReferenceCount(), 2u);  // the faulting call did not count down
  object->Release();
  object->Release();
}

}  // namespace
