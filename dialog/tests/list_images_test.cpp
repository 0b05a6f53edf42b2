// The application's image lists and where the selection controls show
// them: list rows with "Icons", owner-drawn list-box lines, and the tree's
// item and check-state images, asserted on what the controls draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/controls/app_images.h"
#include "dialog/tests/ui_test_resources.h"
#include "list_fixture.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/treeview.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resources.h"
#include "testsupport/fake_application.h"

HMODULE HostTestResources();
HMODULE UiTestResources();

namespace dialog_tests {
namespace {

constexpr int kImagesList = 1001;
constexpr int kImagesPlainList = 1002;
constexpr int kImagesBox = 1005;
constexpr int kImagesTree = 1006;

// The images a paint of the window drew, as "image@x,y" with "s" before
// images of the application's small list and "t" before its state list.
std::vector<std::string> PaintedImages(HWND window) {
  platform::ClearRecordedDrawing(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::vector<std::string> images;
  for (const platform::DrawCall& call : platform::RecordedDrawing(window)) {
    if (call.kind != platform::DrawCall::Kind::kImage) continue;
    const char* list =
        call.imageList == GetAppImageListSmall() ? "s" : (call.imageList == GetAppImageListState() ? "t" : "?");
    images.push_back(list + std::to_string(call.image) + "@" + std::to_string(call.rect.left) + "," +
                     std::to_string(call.rect.top));
  }
  return images;
}

// An application image list of the images, each of the application's
// image size.
void ExpectAppImages(HIMAGELIST list, int images) {
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), images);
  int cx = 0;
  int cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, kAppImageSize);
  EXPECT_EQ(cy, kAppImageSize);
}

TEST(AppImageListsTest, TheListsComeFromTheCurrentModulesStripsAndNeedAnApplication) {
  platform::ScopedResourceModule images(UiTestResources());
  EXPECT_EQ(GetAppImageListSmall(), nullptr);  // no application
  EXPECT_EQ(GetAppImageListState(), nullptr);

  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  HIMAGELIST small = GetAppImageListSmall();
  HIMAGELIST state = GetAppImageListState();
  ExpectAppImages(small, 3);
  ExpectAppImages(state, 4);
  // Made once: the same lists again.
  EXPECT_EQ(GetAppImageListSmall(), small);
  EXPECT_EQ(GetAppImageListState(), state);

  // A module without the strips has none.
  platform::ScopedResourceModule other(HostTestResources());
  EXPECT_EQ(GetAppImageListSmall(), nullptr);
  EXPECT_EQ(GetAppImageListState(), nullptr);
}

// The programs set no resource module: the lists then come from the
// product's own strips, a plain image for every index the objects use and
// the four check states.
TEST(AppImageListsTest, TheProductsOwnStripsServeWhenNoModuleIsCurrent) {
  platform::ScopedResourceModule none(nullptr);
  EXPECT_EQ(VOKGetAppResourceModule(), VOKDialogProductResources());
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  HIMAGELIST small = GetAppImageListSmall();
  ExpectAppImages(small, 52);
  ExpectAppImages(GetAppImageListState(), 4);

  // A current module is used in their place.
  platform::ScopedResourceModule current(UiTestResources());
  EXPECT_EQ(VOKGetAppResourceModule(), UiTestResources());
  ASSERT_NE(GetAppImageListSmall(), nullptr);
  EXPECT_NE(GetAppImageListSmall(), small);
  EXPECT_EQ(ImageList_GetImageCount(GetAppImageListSmall()), 3);
}

class ControlImagesTest : public ListControlTest {
 protected:
  void SetUp() override {
    ListControlTest::SetUp();
    m_folder.m_name = CString(u"Root");
    m_folder.Add(u"a", u"Alpha")->SetImageIndex(2, -1);
    m_folder.Add(u"b", u"Beta");  // no image
    m_folder.Add(u"c", u"Gamma")->SetImageIndex(0, 1);
  }

  CFakeApplication m_app;
  CVOKScopedApplication m_scope{&m_app};
  platform::ScopedResourceModule m_images{UiTestResources()};
};

TEST_F(ControlImagesTest, ListRowsShowTheSmallImagesOnlyWithIcons) {
  AddListItem(kImagesList, 0, FALSE)->SetIcons(TRUE);
  AddListItem(kImagesPlainList, 0, FALSE);
  const DWORD style = LVS_REPORT | LVS_NOCOLUMNHEADER;
  auto* withIcons = m_host->Add<CVOKDlgCtrlList>(kListViewClassName, kImagesList, style);
  auto* plain = m_host->Add<CVOKDlgCtrlList>(kListViewClassName, kImagesPlainList, style);
  ASSERT_TRUE(m_host->Open());

  HWND window = withIcons->GetListWnd().GetHwnd();
  EXPECT_EQ(SendMessageW(window, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(GetAppImageListSmall()));
  const std::string third = std::to_string(2 * kListViewRowHeight);
  EXPECT_EQ(PaintedImages(window), (std::vector<std::string>{"s2@0,0", "s0@0," + third}));

  HWND plainWindow = plain->GetListWnd().GetHwnd();
  EXPECT_EQ(SendMessageW(plainWindow, LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
  EXPECT_TRUE(PaintedImages(plainWindow).empty());
}

TEST_F(ControlImagesTest, AnOwnerDrawnLineStartsWithItsObjectsSmallImage) {
  // The lines of a process list box ("Type" 1000) start with an icon.
  m_window.AddItemListBox(kImagesBox, CVOKLookup(CString(u"")), FALSE, 0)->SetType(1000);
  auto* box = m_host->Add<CVOKDlgCtrlListBox>(kListBoxClassName, kImagesBox, LBS_NOTIFY | LBS_OWNERDRAWFIXED);
  ASSERT_TRUE(m_host->Open());
  HWND window = box->GetListBoxWnd().GetHwnd();
  // Drawn at the line's top-left corner; an object without image draws none
  // but its text still starts after the icon's place.
  const std::vector<std::pair<CVOKObject*, std::vector<std::string>>> cases = {
      {m_folder.GetSubBlockAt(0), {"s2@4,20"}},
      {m_folder.GetSubBlockAt(1), {}},
  };
  for (const auto& [object, expected] : cases) {
    HDC dc = GetDC(window);
    platform::ClearRecordedDrawing(window);
    DRAWITEMSTRUCT item{};
    item.hDC = dc;
    item.hwndItem = window;
    item.rcItem = RECT{4, 20, 200, 36};
    item.itemData = reinterpret_cast<ULONG_PTR>(object);
    box->AddObjectLine(object);
    box->GetListBoxWnd().DrawItem(&item);
    ReleaseDC(window, dc);
    std::vector<std::string> images;
    LONG textLeft = -1;
    for (const platform::DrawCall& call : platform::RecordedDrawing(window)) {
      if (call.kind == platform::DrawCall::Kind::kText && textLeft < 0) textLeft = call.rect.left;
      if (call.kind != platform::DrawCall::Kind::kImage) continue;
      EXPECT_EQ(call.imageList, GetAppImageListSmall());
      images.push_back("s" + std::to_string(call.image) + "@" + std::to_string(call.rect.left) + "," +
                       std::to_string(call.rect.top));
    }
    EXPECT_EQ(images, expected);
    EXPECT_EQ(textLeft, 4 + kAppImageSize);
  }
}

TEST_F(ControlImagesTest, TreeItemsShowTheirImagesAndTheirCheckStatesFromTheStateList) {
  CZZVOKWindowTree tree;
  m_window.AddItemTree(kImagesTree, tree);
  auto* item = DYNAMIC_DOWNCAST(CZZVOKWindowTree, m_window.GetItem(kImagesTree));
  item->SetType(2);
  item->AddNodeClass(RUNTIME_CLASS(CListTestFolder), CVOKLookup(CString(u"SubBlocks")));
  item->SetNodeCanHaveChildren(RUNTIME_CLASS(CListTestBlock), FALSE);
  auto* control = m_host->Add<CVOKDlgCtrlTree>(kTreeViewClassName, kImagesTree, TVS_CHECKBOXES | TVS_HASBUTTONS);
  ASSERT_TRUE(m_host->Open());
  HWND window = control->GetTreeWnd().GetHwnd();
  EXPECT_EQ(SendMessageW(window, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(GetAppImageListSmall()));
  EXPECT_EQ(SendMessageW(window, TVM_GETIMAGELIST, TVSIL_STATE, 0), reinterpret_cast<LRESULT>(GetAppImageListState()));

  HTREEITEM alpha = control->FindItem(m_folder.GetSubBlockAt(0));
  ASSERT_NE(alpha, nullptr);
  control->ToggleCheck(alpha);
  ASSERT_EQ(control->GetCheckState(alpha), CVOKDlgCtrlTree::kChecked);
  // The root (no image: image 0) and its children in sorted order: Alpha
  // checked with image 2, Beta with image 0, Gamma with image 0 (its selected
  // image 1 shows only while it is selected). Check images are the state
  // list's, one before the state's number.
  std::vector<std::string> states;
  std::vector<std::string> images;
  for (const std::string& drawn : PaintedImages(window)) {
    (drawn[0] == 't' ? states : images).push_back(drawn.substr(0, drawn.find('@')));
  }
  EXPECT_EQ(states, (std::vector<std::string>{"t0", "t1", "t0", "t0"}));
  EXPECT_EQ(images, (std::vector<std::string>{"s0", "s2", "s0", "s0"}));
}

}  // namespace
}  // namespace dialog_tests
