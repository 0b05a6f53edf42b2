// The directory selection steps as their constructors declare them: the ID
// number, template and flag boxes of each, and its tree of type 2.
#include <memory>
#include <string>
#include <vector>

#include "windows/directory/select_object_steps.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {

namespace {

class SelectObjectStepsTest : public WindowsTest {};

TEST_F(SelectObjectStepsTest, EachStepCarriesItsNumberTemplateAndFlagBoxes) {
  const struct {
    std::unique_ptr<CVOKWindowStep> step;
    DWORD number;
    DWORD templateId;
    bool flags;
  } steps[] = {
      {std::make_unique<CZWGVOKSelectObjectADContainersInclude>(), 15000683, 18386, true},
      {std::make_unique<CZWGVOKSelectObjectADContainersExclude>(), 17000182, 18385, false},
      {std::make_unique<CZWGVOKSelectObjectADGroupsInclude>(), 17000183, 18386, true},
      {std::make_unique<CZWGVOKSelectObjectADGroupsExclude>(), 17000184, 18385, false},
      {std::make_unique<CZWGVOKSelectObjectADUsersInclude>(), 17000185, 18385, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(s.step->GetClassID(), s.number);
    EXPECT_EQ(s.step->GetTemplateID(), s.templateId);
    EXPECT_EQ(s.step->GetInfoBlockClass(), nullptr);
    EXPECT_EQ(s.step->GetItem(VOKSelectObjectControls::kIncludeSubObjects) != nullptr, s.flags);
    auto* tree = DYNAMIC_DOWNCAST(CZZVOKWindowTree, s.step->GetItem(VOKSelectObjectControls::kTree));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetType(), 2u);
  }
  // The containers step is registered under its class ID all the same.
  CVOKPtrRuntimeClass registered;
  EXPECT_EQ(registered.SetFromClassID(CZWGVOKSelectObjectADContainersInclude::kClassID),
            RUNTIME_CLASS(CZWGVOKSelectObjectADContainersInclude));
}

}  // namespace
}  // namespace windows_tests
