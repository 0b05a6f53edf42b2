// The tree control: roots, children loaded on expansion through the node
// definitions, check boxes that spread to descendants and parents, and the
// choice written back.
#include <gtest/gtest.h>

#include "list_fixture.h"
#include "platform/ui/controls/treeview.h"
#include "platform/ui/messages.h"

namespace dialog_tests {
namespace {

// The one control ID that joins the window's tree item, the control object and its window in these
// tests; a second host may use it again because it makes windows of its own.
constexpr int kTree = 1004;

// Builds Root with the folder Mail (inbox, Drafts), the folder Empty and the plain block Leaf.
// Tests reach blocks by the order of adding: GetSubBlockAt(0) is Mail, 1 is Empty, 2 is Leaf. The
// tree shows them sorted as Empty, Leaf, Mail, so a block's index is not its item's position.
class TreeTest : public ListControlTest {
 protected:
  void SetUp() override {
    ListControlTest::SetUp();
    // The key "Chosen" is what the destination lookup in AddTreeItem names, so this block receives
    // the choice.
    m_window.AddSubBlock(&m_chosen, 0, CString(u"Chosen"));
    m_folder.m_name = CString(u"Root");
    CListTestFolder* mail = m_folder.AddFolder(u"mail", u"Mail");
    // Added before Drafts, so the order "Drafts,inbox" expected later can only come from sorting.
    mail->Add(u"inbox", u"inbox");
    mail->Add(u"drafts", u"Drafts");
    m_folder.AddFolder(u"empty", u"Empty");
    m_folder.Add(u"leaf", u"Leaf");
  }
  void TearDown() override {
    ListControlTest::TearDown();
    // m_chosen is a member of the fixture, so the window must let go of it before both are
    // destroyed.
    m_window.RemoveSubBlock(&m_chosen);
  }
  CZZVOKWindowTree* AddTreeItem(DWORD type, const char16_t* source = u"") {
    CZZVOKWindowTree tree;
    m_window.AddItemTree(kTree, tree);
    // The settings go to the item the window gives for the ID; the local one above ends with this
    // call.
    auto* item = DYNAMIC_DOWNCAST(CZZVOKWindowTree, m_window.GetItem(kTree));
    item->SetType(type);
    item->SetLookupSource(CVOKLookup(CString(source)));
    item->SetLookupDestination(CVOKLookup(CString(u"Chosen")));
    // A folder's children are found through this lookup. CListTestFolder derives from
    // CListTestBlock, yet the ban on children below leaves folders expandable.
    item->AddNodeClass(RUNTIME_CLASS(CListTestFolder), CVOKLookup(CString(u"SubBlocks")));
    item->SetNodeCanHaveChildren(RUNTIME_CLASS(CListTestBlock), FALSE);
    return item;
  }
  // AddTreeItem comes first, so that the control finds an item of its ID to bind to; the tree has
  // no content until the host's Open.
  CVOKDlgCtrlTree* MakeTree(DWORD style) {
    return m_host->Add<CVOKDlgCtrlTree>(kTreeViewClassName, kTree, style | TVS_HASBUTTONS | TVS_LINESATROOT);
  }
  HWND TreeWindow(CVOKDlgCtrlTree* tree) { return tree->GetTreeWnd().GetHwnd(); }
  // The texts of the item's children, joined by ",".
  CString ChildTexts(CVOKDlgCtrlTree* tree, HTREEITEM item) {
    // A null item lists the roots. Nothing is expanded here, so a folder not loaded yet gives the
    // text of its temporary child.
    std::u16string texts;
    for (HTREEITEM child = tree->GetChild(item); child != nullptr; child = tree->GetNextSibling(child)) {
      if (!texts.empty()) texts += u",";
      texts += tree->GetItemText(child).str();
    }
    return CString(texts.c_str());
  }
  HTREEITEM Find(CVOKDlgCtrlTree* tree, std::vector<std::u16string> path) {
    return platform::automation::FindTreeItem(TreeWindow(tree), path);
  }
};

TEST_F(TreeTest, TheSourceIsTheExpandedRootAndChildrenLoadWhenExpanded) {
  AddTreeItem(0);
  CVOKDlgCtrlTree* tree = MakeTree(0);
  ASSERT_TRUE(m_host->Open());
  HTREEITEM root = tree->GetChild(nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tree->GetItemText(root), CString(u"Root"));
  // Children sorted ignoring case; folders wait with their temporary child,
  // a block that cannot have children has none.
  EXPECT_EQ(ChildTexts(tree, root), CString(u"Empty,Leaf,Mail"));
  HTREEITEM mail = tree->FindItem(m_folder.GetSubBlockAt(0));
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(ChildTexts(tree, mail), CString(u"~~~"));
  EXPECT_EQ(tree->GetChild(tree->FindItem(m_folder.GetSubBlockAt(2))), nullptr);

  // Walking the path opens Mail on the way, which replaces "~~~" with the real children.
  ASSERT_NE(Find(tree, {u"Root", u"Mail", u"inbox"}), nullptr);
  EXPECT_EQ(ChildTexts(tree, mail), CString(u"Drafts,inbox"));
  // A folder whose lookup finds nothing loses its temporary child.
  HTREEITEM empty = Find(tree, {u"Root", u"Empty"});
  // Empty is the last step of the path, so it is expanded explicitly.
  tree->ExpandItem(empty, TVE_EXPAND);
  EXPECT_EQ(tree->GetChild(empty), nullptr);
}

// If the tree knew blocks by address alone, Ypsilon would be taken for the destroyed Xi and get
// its item.
TEST_F(TreeTest, ANewBlockAtTheAddressOfAGoneOneGetsAnItemOfItsOwn) {
  // The block lives in storage of the test, so that the block made after it
  // surely takes its address.
  alignas(CListTestBlock) unsigned char storage[sizeof(CListTestBlock)];
  auto* xi = ::new (static_cast<void*>(storage)) CListTestBlock;
  xi->m_name = CString(u"Xi");
  m_folder.AddSubBlock(xi, 1, CString(u"x"));
  AddTreeItem(0);
  CVOKDlgCtrlTree* tree = MakeTree(0);
  ASSERT_TRUE(m_host->Open());
  HTREEITEM root = tree->GetChild(nullptr);
  ASSERT_NE(tree->FindItem(xi), nullptr);

  // The folder gives the block up before its destructor runs, or it would keep a pointer to a dead
  // object.
  ASSERT_TRUE(m_folder.RemoveSubBlock(xi));
  xi->~CListTestBlock();
  auto* ypsilon = ::new (static_cast<void*>(storage)) CListTestBlock;
  ypsilon->m_name = CString(u"Ypsilon");
  m_folder.AddSubBlock(ypsilon, 1, CString(u"y"));
  // Xi's item was made for this very address, yet it must not be found for the new block.
  EXPECT_EQ(tree->FindItem(ypsilon), nullptr);
  HTREEITEM item = tree->InsertObjectItem(ypsilon, root, FALSE);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(tree->GetItemText(item), CString(u"Ypsilon"));
  EXPECT_EQ(tree->FindItem(ypsilon), item);

  // The host goes first, with the tree whose item refers to the block; then the folder releases
  // it, and only then is it destroyed. Placement new means an explicit destructor call and no
  // delete.
  m_host.reset();
  m_folder.RemoveSubBlock(ypsilon);
  ypsilon->~CListTestBlock();
}

TEST_F(TreeTest, TheSelectedItemIsTakenOverByTheDestination) {
  AddTreeItem(1);
  CVOKDlgCtrlTree* tree = MakeTree(0);
  ASSERT_TRUE(m_host->Open());
  // Taken after Open, so that only refreshes caused by the selection count.
  const int refreshes = m_host->refreshes;
  ASSERT_TRUE(platform::automation::SelectTreeItem(TreeWindow(tree), Find(tree, {u"Root", u"Mail", u"Drafts"})));
  // No Save is called: selecting is enough. The destination block itself takes the key, rather
  // than gaining a sub-block as with type 2.
  EXPECT_EQ(m_chosen.m_key.GetCString(), CString(u"drafts"));
  EXPECT_GT(m_host->refreshes, refreshes);
  CZZVOKWindowDependsOn record;
  EXPECT_TRUE(tree->IsValueSet(&record));

  // Opened again, the destination's block is selected and made visible.
  CListTestHost again(&m_window);
  CVOKDlgCtrlTree* second = again.Add<CVOKDlgCtrlTree>(kTreeViewClassName, kTree, TVS_HASBUTTONS);
  ASSERT_TRUE(again.Open());
  // Drafts lies below Mail, so the new tree must have loaded Mail's children to select it.
  auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(TreeWindow(second), TVM_GETNEXTITEM, TVGN_CARET, 0));
  EXPECT_EQ(second->GetItemText(caret), CString(u"Drafts"));
}

TEST_F(TreeTest, AdvancedChecksSpreadToDescendantsAndShowPartlyCheckedParents) {
  CZZVOKWindowTree* item = AddTreeItem(2);
  item->SetCheckboxesAdvanced(TRUE);
  CVOKDlgCtrlTree* tree = MakeTree(TVS_CHECKBOXES);
  ASSERT_TRUE(m_host->Open());
  HTREEITEM root = tree->GetChild(nullptr);
  HTREEITEM mail = tree->FindItem(m_folder.GetSubBlockAt(0));
  // Checking a collapsed folder loads its children and checks them all.
  ASSERT_TRUE(platform::automation::CheckTreeItem(TreeWindow(tree), mail, true));
  EXPECT_EQ(ChildTexts(tree, mail), CString(u"Drafts,inbox"));
  for (HTREEITEM child = tree->GetChild(mail); child != nullptr; child = tree->GetNextSibling(child)) {
    EXPECT_EQ(tree->GetCheckState(child), CVOKDlgCtrlTree::kChecked);
  }
  // The root has an unchecked child: some of it is checked.
  EXPECT_EQ(tree->GetCheckState(root), CVOKDlgCtrlTree::kPartlyChecked);

  // One child unchecked: the folder is partly checked, and a partly checked
  // item is chosen along with its checked child.
  HTREEITEM drafts = tree->GetChild(mail);
  ASSERT_TRUE(platform::automation::CheckTreeItem(TreeWindow(tree), drafts, false));
  EXPECT_EQ(tree->GetCheckState(mail), CVOKDlgCtrlTree::kPartlyChecked);
  CVOKArrayPtr chosen;
  tree->GetSelectedObjects(chosen);
  EXPECT_TRUE(chosen.Contains(m_folder.GetSubBlockAt(0)));
  EXPECT_TRUE(chosen.Contains(tree->GetItemObject(tree->GetNextSibling(drafts))));
  EXPECT_FALSE(chosen.Contains(tree->GetItemObject(drafts)));

  // A partly checked item toggles to unchecked, and so do its children.
  tree->ToggleCheck(mail);
  EXPECT_EQ(tree->GetCheckState(mail), CVOKDlgCtrlTree::kUnchecked);
  EXPECT_EQ(tree->GetCheckState(tree->GetNextSibling(drafts)), CVOKDlgCtrlTree::kUnchecked);
  // Empty and Leaf were never checked, so with Mail cleared nothing below the root is checked.
  EXPECT_EQ(tree->GetCheckState(root), CVOKDlgCtrlTree::kUnchecked);

  // The root, partly checked by its checked leaf, is chosen with it.
  tree->ToggleCheck(tree->FindItem(m_folder.GetSubBlockAt(2)));
  EXPECT_TRUE(m_host->Save());
  // Mail was cleared above, so only the root and the leaf are written, the parent first.
  EXPECT_EQ(m_chosen.Keys(), CString(u"root,leaf"));
}

TEST_F(TreeTest, AFolderStillWaitingForItsChildrenIsNeverFullyChecked) {
  CZZVOKWindowTree* item = AddTreeItem(0);
  item->SetCheckboxesAdvanced(TRUE);
  CVOKDlgCtrlTree* tree = MakeTree(TVS_CHECKBOXES);
  ASSERT_TRUE(m_host->Open());
  HTREEITEM root = tree->GetChild(nullptr);
  for (HTREEITEM child = tree->GetChild(root); child != nullptr; child = tree->GetNextSibling(child)) {
    // Sets Empty, Leaf and Mail one by one without expanding the two folders, which keep their
    // temporary children.
    tree->SetCheckState(child, CVOKDlgCtrlTree::kChecked);
  }
  // Every direct child is set, but what the waiting folders hold is not known yet, so the answer
  // must be FALSE.
  EXPECT_FALSE(tree->AreAllChildrenChecked(root));
}

// A toggle handled twice for one input would end where it began, so the state after each single
// input shows the fault.
TEST_F(TreeTest, OneClickOrOneSpaceTogglesACheckOnceAndSpaceWithoutCheckBoxesDoesNothing) {
  AddTreeItem(0);
  CVOKDlgCtrlTree* tree = MakeTree(TVS_CHECKBOXES);
  ASSERT_TRUE(m_host->Open());
  HWND window = TreeWindow(tree);
  HTREEITEM leaf = tree->FindItem(m_folder.GetSubBlockAt(2));
  ASSERT_TRUE(platform::automation::CheckTreeItem(window, leaf, true));
  EXPECT_EQ(tree->GetCheckState(leaf), CVOKDlgCtrlTree::kChecked);
  // Space acts on the selected item. Selecting must not toggle by itself, or the key press would
  // bring the check back.
  ASSERT_TRUE(platform::automation::SelectTreeItem(window, leaf));
  ASSERT_TRUE(platform::automation::PressKey(window, VK_SPACE));
  EXPECT_EQ(tree->GetCheckState(leaf), CVOKDlgCtrlTree::kUnchecked);

  CListTestHost plain(&m_window);
  CVOKDlgCtrlTree* unchecked = plain.Add<CVOKDlgCtrlTree>(kTreeViewClassName, kTree, TVS_HASBUTTONS);
  ASSERT_TRUE(plain.Open());
  HTREEITEM item = unchecked->FindItem(m_folder.GetSubBlockAt(2));
  ASSERT_TRUE(platform::automation::SelectTreeItem(TreeWindow(unchecked), item));
  // Read after the selection, so the selected state is in both values. The mask 0xFFFF also covers
  // the state image bits, where a check would show.
  const UINT before =
      static_cast<UINT>(SendMessageW(TreeWindow(unchecked), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF));
  ASSERT_TRUE(platform::automation::PressKey(TreeWindow(unchecked), VK_SPACE));
  EXPECT_EQ(SendMessageW(TreeWindow(unchecked), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF),
            static_cast<LRESULT>(before));
}

TEST_F(TreeTest, ABlockExcludedFromSelectCannotBeCheckedNorChosen) {
  CZZVOKWindowTree* item = AddTreeItem(2);
  CVOKArrayString keys;
  // The exclusion goes by the block's key "leaf", not by its name "Leaf".
  keys.Add(CString(u"leaf"));
  item->GetExcludeFromSelect().Add(&keys);
  CVOKDlgCtrlTree* tree = MakeTree(TVS_CHECKBOXES);
  ASSERT_TRUE(m_host->Open());
  HTREEITEM leaf = tree->FindItem(m_folder.GetSubBlockAt(2));
  EXPECT_EQ(tree->GetCheckState(leaf), CVOKDlgCtrlTree::kNotSelectable);
  tree->ToggleCheck(leaf);
  EXPECT_EQ(tree->GetCheckState(leaf), CVOKDlgCtrlTree::kNotSelectable);
  EXPECT_TRUE(m_host->Save());
  // With nothing checked, Save still succeeds and the destination stays empty.
  EXPECT_EQ(m_chosen.GetSubBlockCount(), 0);
}

TEST_F(TreeTest, TheDestinationsBlocksAreShownCheckedWithTheirParentsMarked) {
  // Must be there before Open, which reads the destination. It is a different object from Mail's
  // Drafts and shares only the key, so the match is by key.
  m_chosen.Add(u"drafts");
  CZZVOKWindowTree* item = AddTreeItem(2);
  item->SetCheckboxesAdvanced(TRUE);
  CVOKDlgCtrlTree* tree = MakeTree(TVS_CHECKBOXES);
  ASSERT_TRUE(m_host->Open());
  HTREEITEM mail = tree->FindItem(m_folder.GetSubBlockAt(0));
  ASSERT_NE(mail, nullptr);
  // Nobody expanded Mail in this test; finding the item shows that opening the dialog loaded the
  // folder to reach the chosen block.
  HTREEITEM drafts = tree->FindItem(m_folder.GetSubBlockAt(0)->GetSubBlockAt(1));
  ASSERT_NE(drafts, nullptr);
  EXPECT_EQ(tree->GetCheckState(drafts), CVOKDlgCtrlTree::kChecked);
  EXPECT_EQ(tree->GetCheckState(mail), CVOKDlgCtrlTree::kPartlyChecked);
  EXPECT_EQ(tree->GetCheckState(tree->GetChild(nullptr)), CVOKDlgCtrlTree::kPartlyChecked);
}

// Several collected blocks become collapsed roots in sorted order; a single one becomes the only
// root and starts expanded.
TEST_F(TreeTest, CollectedBlocksAreRootsSortedOrOneExpandedRoot) {
  const struct {
    const char16_t* source;
    const char16_t* roots;
    bool expanded;
  } cases[] = {
      {u"InfoBlock.SubBlocks", u"Empty,Leaf,Mail", false},
      {u"InfoBlock.mail", u"Mail", true},
  };
  for (const auto& c : cases) {
    AddTreeItem(0, c.source);
    // Each case gets a fresh host, since a control takes its content from the item when the host
    // opens.
    CListTestHost host(&m_window);
    CVOKDlgCtrlTree* tree = host.Add<CVOKDlgCtrlTree>(kTreeViewClassName, kTree, TVS_HASBUTTONS);
    // The length of the source tells the cases apart in a failure message: 19 for the sub-blocks,
    // 14 for the single folder.
    ASSERT_TRUE(host.Open()) << std::u16string(c.source).size();
    EXPECT_EQ(ChildTexts(tree, nullptr), CString(c.roots));
    HTREEITEM first = tree->GetChild(nullptr);
    // The answer is masked again, so that no other state bit can count as expanded.
    const bool expanded =
        (SendMessageW(TreeWindow(tree), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(first), TVIS_EXPANDED) &
         TVIS_EXPANDED) != 0;
    EXPECT_EQ(expanded, c.expanded);
  }
}

}  // namespace
}  // namespace dialog_tests
