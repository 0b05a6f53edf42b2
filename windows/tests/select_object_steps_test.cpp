// The directory selection steps as their constructors declare them: the ID
// number, template and flag boxes of each, and its tree of type 2.
#include <memory>
#include <string>
#include <vector>

#include "dialog/controls/lists/tree.h"
#include "dialog/wizard/guide.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_root.h"
#include "platform/ui/controls/treeview.h"
#include "windows/directory/select_object_steps.h"
#include "windows/engine/assignment_guide.h"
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

// A guide that holds what the selection steps read and write: the directory
// root, the included, excluded and hidden objects, and the two flags.
class SelectionGuide : public CVOKWindowGuide {
 public:
  SelectionGuide() {
    AddSubBlock(&m_root, 1);
    AddSubBlock(&m_include, 1, CString(u"SelectedObjectsInclude"));
    AddSubBlock(&m_exclude, 1, CString(u"SelectedObjectsExclude"));
    AddSubBlock(&m_hidden, 1, CString(u"ExcludedFromDisplayObjects"));
    AddDataItem(&m_includeSub, CVOKString(u"IncludeSubObjects"), kItemNotSaved);
    AddDataItem(&m_excludeSub, CVOKString(u"ExcludeSubObjects"), kItemNotSaved);
    AddStep(CString(u"Include"), RUNTIME_CLASS(CZWGVOKSelectObjectADGroupsInclude), CVOKLookup(), -1);
    AddStep(CString(u"Exclude"), RUNTIME_CLASS(CZWGVOKSelectObjectADGroupsExclude), CVOKLookup(), -1);
  }
  ~SelectionGuide() override {
    for (CVOKInfoBlock* block : std::initializer_list<CVOKInfoBlock*>{&m_root, &m_include, &m_exclude, &m_hidden})
      RemoveSubBlock(block);
  }

  CZIBVOKADRoot m_root;
  CZIBVOKADGroupsAssociated m_include;
  CZIBVOKADObjectsAssociated m_exclude;
  CZIBVOKADObjectsAssociated m_hidden;
  mBOOL m_includeSub;
  mBOOL m_excludeSub;
};

class SelectObjectStepsDirectoryTest : public WindowsDirectoryTest {
 protected:
  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
};

UINT TreeCheck(HWND tree, HTREEITEM item) {
  return static_cast<UINT>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK)) >>
         12;
}

// The tree of a fresh root is not empty: the root names the domain of the
// application's root, and its containers and groups are listed from it.
TEST_F(SelectObjectStepsDirectoryTest, TheGroupStepsShowTheDirectoryAndKeepTheChecksInTheGuide) {
  SelectionGuide guide;
  platform::automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   HWND tree = platform::automation::FindControl(frame, VOKSelectObjectControls::kTree);
                   ASSERT_NE(tree, nullptr);
                   HTREEITEM groups = platform::automation::FindTreeItem(tree, {u"example.test", u"Groups"});
                   ASSERT_NE(groups, nullptr) << "the directory is shown";
                   HTREEITEM all = platform::automation::FindTreeItem(tree, {u"example.test", u"Groups", u"All Staff"});
                   ASSERT_NE(all, nullptr);
                   // Containers show no check box that can be ticked.
                   EXPECT_EQ(TreeCheck(tree, groups), CVOKDlgCtrlTree::kNotSelectable);
                   EXPECT_FALSE(platform::automation::CheckTreeItem(tree, groups, true));
                   EXPECT_TRUE(platform::automation::CheckTreeItem(tree, all, true));
                   EXPECT_TRUE(platform::automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
                   // The exclude step starts from the included group, which
                   // cannot be ticked there; the groups inside it can.
                   tree = platform::automation::FindControl(frame, VOKSelectObjectControls::kTree);
                   HTREEITEM root = platform::automation::FindTreeItem(tree, {u"All Staff"});
                   ASSERT_NE(root, nullptr);
                   EXPECT_FALSE(platform::automation::CheckTreeItem(tree, root, true));
                   HTREEITEM nested = platform::automation::FindTreeItem(tree, {u"All Staff", u"Engineering"});
                   ASSERT_NE(nested, nullptr);
                   EXPECT_TRUE(platform::automation::CheckTreeItem(tree, nested, true));
                   EXPECT_TRUE(platform::automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
                 }));
  EXPECT_TRUE(guide.ShowWindowDialog(nullptr, nullptr)) << ErrorsOf(guide);
  EXPECT_EQ(ready.Runs(), 1);
  ASSERT_EQ(guide.m_include.GetCount(), 1);
  ASSERT_EQ(guide.m_exclude.GetCount(), 1);
  CVOKString included;
  CVOKString excluded;
  guide.m_include.GetAt(0)->GetDisplayText(included);
  guide.m_exclude.GetAt(0)->GetDisplayText(excluded);
  EXPECT_EQ(included.GetCString().ToUtf8(), "All Staff");
  EXPECT_EQ(excluded.GetCString().ToUtf8(), "Engineering");
}

}  // namespace
}  // namespace windows_tests
