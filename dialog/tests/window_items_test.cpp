// A window's item-building operations: items found and made by control ID,
// item kinds, buttons and the depends-on records they bring, combos, trees
// and the auto-size records.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "infoblock/block/subblock_lists.h"

namespace dialog_tests {
namespace {

// Checks the operations that build up a window's items before any dialog is made. Most of them
// address an item by its control ID: some make the item when it is missing, others work only on
// one that exists and report failure otherwise. Building a button can also add depends-on records
// to the window, which tie the button to the list it works on, so these tests look at both the
// item and the window's records. Lists and trees are first filled as local objects and then added
// under a control ID.
class WindowItemsTest : public DialogTest {
 protected:
  CVOKWindow m_window;
};

TEST_F(WindowItemsTest, AnItemIsNamedByItsControlIdAndFoundAgainByIt) {
  CZZVOKWindowItem* item = m_window.AddItem(1001, CVOKLookup(CString(u"DisplayName")), 9999);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetName().GetCString(), CString(u"WindowItem1001"));
  EXPECT_EQ(item->GetID(), 1001u);
  EXPECT_EQ(item->GetParent(), &m_window.GetItems());

  // A second operation on the same control reaches the same item and
  // changes only what it sets.
  CZZVOKWindowItem* again = m_window.AddItemOfType(1001, 3, CVOKLookup(CString(u"Name")), 9999);
  EXPECT_EQ(again, item);
  EXPECT_EQ(item->GetType(), 3u);
  EXPECT_EQ(item->GetName().GetCString(), CString(u"WindowItem1001"));
  EXPECT_EQ(m_window.GetItems().GetSubBlockCount(), 1);
  EXPECT_EQ(m_window.GetItem(1001), item);
  EXPECT_EQ(m_window.GetItem(1002), nullptr);
}

TEST_F(WindowItemsTest, OnlyASelectionIndexBelow9999IsTaken) {
  // The value 9999 stands for no selection and bounds the range: 9998 is kept, whereas 9999, 10000
  // and negative values all end as -1.
  const struct {
    INT index;
    INT expected;
  } cases[] = {{9999, -1}, {-1, -1}, {-5, -1}, {10000, -1}, {0, 0}, {3, 3}, {9998, 9998}};
  DWORD controlId = 2000;
  for (const auto& c : cases) {
    // Each case uses a new control ID, since a repeated ID would reach the item of an earlier case
    // and its index.
    CZZVOKWindowItem* item = m_window.AddItem(++controlId, CVOKLookup(), c.index);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetSelectionIndex(), c.expected) << c.index;
  }
}

TEST_F(WindowItemsTest, AnItemOfAnotherKindIsNotTakenForAKindOperation) {
  ASSERT_NE(m_window.AddItem(1001, CVOKLookup(), 9999), nullptr);
  // The existing plain item is neither replaced nor converted. A caller must expect null when the
  // control already has an item of another kind.
  EXPECT_EQ(m_window.AddItemEdit(1001, CVOKLookup(), 20), nullptr);
  EXPECT_EQ(m_window.AddItemListBox(1001, CVOKLookup(), TRUE, 10), nullptr);
  EXPECT_FALSE(m_window.SetComboEditReadOnly(1001));

  CZZVOKWindowEdit* edit = m_window.AddItemEdit(1002, CVOKLookup(CString(u"Name")), 20);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetMaxCharacters(), 20u);
  EXPECT_EQ(edit->GetClassID(), CZZVOKWindowEdit::kClassID);
  // With a matching kind the existing edit is reused, and its limit goes from 20 to 30.
  EXPECT_EQ(m_window.AddItemEdit(1002, CVOKLookup(), 30), edit);
  EXPECT_EQ(edit->GetMaxCharacters(), 30u);
}

// What each button code adds to the window's depends-on records.
TEST_F(WindowItemsTest, AButtonBringsTheDependsOnRecordsOfItsCode) {
  // Maps a button code to the record kinds it must add, in order; 1021 adds kind 7 and then kind
  // 5. An empty list means the button is made without a record.
  const struct {
    DWORD type;
    std::vector<DWORD> kinds;
  } cases[] = {
      {1000, {2}}, {1002, {2}}, {1004, {2}}, {1008, {2}}, {1026, {2}},    {1003, {1}},
      {1016, {1}}, {1024, {1}}, {1005, {3}}, {1006, {4}}, {1021, {7, 5}}, {1022, {0}},
      {1025, {5}}, {1007, {}},  {1011, {}},  {1018, {}},  {1001, {}},     {1023, {}},
  };
  DWORD controlId = 3000;
  for (const auto& c : cases) {
    // A new window for each case keeps the record count down to what this one button added.
    CVOKWindow window;
    // The 1001 passed here is the list's control ID. It has nothing to do with the button code
    // 1001 in the table.
    CZZVOKWindowButton* button = window.AddItemButton(++controlId, CVOKLookup(), c.type, 1001, 17000070, FALSE);
    ASSERT_NE(button, nullptr) << c.type;
    EXPECT_EQ(button->GetType(), c.type);
    EXPECT_EQ(button->GetIDList(), 1001u);
    EXPECT_EQ(button->GetDisplaySettings().GetWindowClassID(), 17000070u);
    EXPECT_TRUE(button->GetDisplaySettings().GetTurnOffValidateWriteConfig());
    CVOKArrayWindowDependsOn& records = window.GetDependsOn();
    ASSERT_EQ(records.GetCount(), static_cast<INT>(c.kinds.size())) << c.type;
    for (INT i = 0; i < records.GetCount(); ++i) {
      // In each record the button is the dependent and the list is the source.
      EXPECT_EQ(records.GetObject(i)->GetDependent(), controlId);
      EXPECT_EQ(records.GetObject(i)->GetSource(), 1001u);
      EXPECT_EQ(records.GetObject(i)->GetKind(), c.kinds[static_cast<size_t>(i)]) << c.type;
    }
    // Codes 1001 and 1023 add no record; each sets a flag on the button instead.
    EXPECT_EQ(button->IsInfoBlockListParent(), c.type == 1001 ? TRUE : FALSE) << c.type;
    EXPECT_EQ(button->IsCallbackWindowDefinition(), c.type == 1023 ? TRUE : FALSE) << c.type;
  }
}

TEST_F(WindowItemsTest, AButtonWithoutAListOrOnTheListParentDependsOnNothing) {
  // Code 1021 would add two records, but list 0 leaves no source for them. In the next call the
  // list is given and the last argument suppresses them. Both buttons are still made.
  EXPECT_NE(m_window.AddItemButton(1, CVOKLookup(), 1021, 0, 0, FALSE), nullptr);
  EXPECT_NE(m_window.AddItemButton(2, CVOKLookup(), 1021, 1001, 0, TRUE), nullptr);
  EXPECT_EQ(m_window.GetDependsOn().GetCount(), 0);
}

TEST_F(WindowItemsTest, TypedAndCustomButtonsDependByTheirDependencyType) {
  // The button's own code is 1023, which adds no record by itself. The dependency comes from the
  // separate code 1003.
  CZZVOKWindowButton* typed = m_window.AddItemButtonTyped(1, CVOKLookup(), 1023, 1003, 1001, 0, FALSE);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->GetType(), 1023u);
  EXPECT_TRUE(typed->IsCallbackWindowDefinition());
  // The custom form takes only the dependency code, here 1021; the button itself always comes out
  // as code 1023 in this test.
  m_window.AddItemButtonCustom(2, 1021, 1001);
  auto* custom = DYNAMIC_DOWNCAST(CZZVOKWindowButton, m_window.GetItem(2));
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetType(), 1023u);
  EXPECT_TRUE(custom->IsCallbackWindowDefinition());
  // 1003 gives kind 1; 1021 gives kinds 7 and 5.
  CVOKArrayWindowDependsOn& records = m_window.GetDependsOn();
  // One record from the typed button and two from the custom one, kept in the order of the calls.
  ASSERT_EQ(records.GetCount(), 3);
  EXPECT_EQ(records.GetObject(0)->GetKind(), 1u);
  EXPECT_EQ(records.GetObject(1)->GetKind(), 7u);
  EXPECT_EQ(records.GetObject(2)->GetKind(), 5u);
}

TEST_F(WindowItemsTest, ATransferButtonDependsOnItsSourceByItsCode) {
  // Both buttons get list 0, so they bring no records and those counted below come from the
  // transfer calls alone.
  m_window.AddItemButton(1, CVOKLookup(), 1015, 0, 0, FALSE);
  m_window.AddItemButton(2, CVOKLookup(), 1011, 0, 0, FALSE);
  // Control 3 has no button, and the call does not make one.
  EXPECT_EQ(m_window.SetButtonTransfersFrom(3, 1001), nullptr);
  ASSERT_NE(m_window.SetButtonTransfersFrom(1, 1001), nullptr);
  ASSERT_NE(m_window.SetButtonTransfersFrom(2, 1002), nullptr);
  CVOKArrayWindowDependsOn& records = m_window.GetDependsOn();
  ASSERT_EQ(records.GetCount(), 2);
  // The button's code picks the kind: 1015 gives 5 and 1011 gives 0.
  EXPECT_EQ(records.GetObject(0)->GetKind(), 5u);
  EXPECT_EQ(records.GetObject(1)->GetKind(), 0u);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CZZVOKWindowButton, m_window.GetItem(1))->GetIDTransfersFrom(), 1001u);
}

TEST_F(WindowItemsTest, ComboSelectionsFillOnlyAnExistingCombo) {
  // There is no combo yet, so the call does nothing and in particular makes no item.
  m_window.SetComboSelectionsDrives(1001);
  EXPECT_EQ(m_window.GetItem(1001), nullptr);

  m_window.AddItemCombo(1001, CVOKLookup(CString(u"Drive")), TRUE);
  m_window.SetComboSelectionsDrives(1001);
  auto* combo = DYNAMIC_DOWNCAST(CZZVOKWindowCombo, m_window.GetItem(1001));
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->GetSort());
  EXPECT_EQ(combo->GetComboDataItem().GetCString(), CString(u"DisplayName"));
  // A reference to the combo's own array, so the later growth shows through it.
  CVOKArrayStringResource& drives = combo->GetSelectionsArray();
  // The letters run from C to Z, which leaves out A and B: 26 - 2 = 24.
  ASSERT_EQ(drives.GetCount(), 24);
  EXPECT_EQ(drives.GetAt(0).GetCString(), CString(u"C:"));
  EXPECT_EQ(drives.GetAt(23).GetCString(), CString(u"Z:"));

  // Setting past the end grows the array with empty entries.
  m_window.SetComboSelectionAt(1001, 26, CString(u"last"));
  // Index 26 needs 27 entries. The drives fill 0 to 23, so 24 and 25 are the empty ones in
  // between.
  ASSERT_EQ(drives.GetCount(), 27);
  EXPECT_TRUE(drives.GetAt(24).GetCString().IsEmpty());
  EXPECT_EQ(drives.GetAt(26).GetCString(), CString(u"last"));

  m_window.AddComboSelectionsMonths(1001);
  // Months go into a map from month number to text number, apart from the string array. The text
  // numbers run on without a gap: 15000344 + 11 = 15000355.
  CVOKMapDWORDToDWORD& months = combo->GetSelectionsMap();
  ASSERT_EQ(months.GetCount(), 12);
  EXPECT_EQ(months.GetKeyAt(0), 1u);
  EXPECT_EQ(months.GetValueAt(0), 15000344u);
  EXPECT_EQ(months.GetKeyAt(11), 12u);
  EXPECT_EQ(months.GetValueAt(11), 15000355u);
  EXPECT_TRUE(m_window.SetComboEditReadOnly(1001));
  EXPECT_TRUE(combo->IsEditReadOnly());
}

TEST_F(WindowItemsTest, CopiedItemsTakeTheValuesOfTheirTemporary) {
  // One call makes two items, a text and a bar, and gives both the same progress number 7.
  m_window.AddItemProgress(23084, 18075, 7);
  auto* text = DYNAMIC_DOWNCAST(CZZVOKWindowStatic, m_window.GetItem(23084));
  auto* bar = DYNAMIC_DOWNCAST(CZZVOKWindowProgress, m_window.GetItem(18075));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(text->GetType(), 1000u);
  EXPECT_EQ(text->GetData(), 7u);
  EXPECT_TRUE(text->IsSourceEmptyAllowed());
  EXPECT_EQ(bar->GetProgressID(), 7u);
  EXPECT_TRUE(bar->IsSourceEmptyAllowed());
  // The item keeps the ID and name of its control; taking over the other values must not overwrite
  // them.
  EXPECT_EQ(text->GetID(), 23084u);
  EXPECT_EQ(text->GetName().GetCString(), CString(u"WindowItem23084"));

  m_window.AddItemListBoxCopy(1001, CVOKLookup(CString(u"Log")), 1002, TRUE);
  auto* listBox = DYNAMIC_DOWNCAST(CZZVOKWindowListBox, m_window.GetItem(1001));
  ASSERT_NE(listBox, nullptr);
  EXPECT_EQ(listBox->GetType(), 1002u);
  EXPECT_TRUE(listBox->GetSort());
  EXPECT_TRUE(listBox->IsSourceEmptyAllowed());
  EXPECT_FALSE(listBox->GetLookupSource().IsEmpty());

  CZZVOKWindowList list;
  list.SetCheckboxes(TRUE);
  list.GetColumns().AddColumnDisplayName(15000100);
  list.GetColumns().AddColumn(15000101, 2, CVOKLookup(CString(u"Size")));
  // The settings and columns made on the local list arrive with the item, but its ID is the
  // control's.
  CZZVOKWindowList* added = m_window.AddItemList(1002, list);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->HasCheckboxes());
  ASSERT_EQ(added->GetColumns().GetColumnCount(), 2);
  EXPECT_EQ(added->GetColumns().GetColumnAt(1)->GetHeadingID(), 15000101u);
  EXPECT_EQ(added->GetID(), 1002u);
}

TEST_F(WindowItemsTest, ItemTextsAndVisibility) {
  ASSERT_TRUE(m_window.SetItemTextResource(1, 15000616));
  EXPECT_EQ(m_window.GetItem(1)->GetTextOverride().GetCString(), CString(u"<%Resource=15000616%>"));
  // Making the item through its text leaves it without a selection index.
  EXPECT_EQ(m_window.GetItem(1)->GetSelectionIndex(), -1);
  CZZVOKWindowItem* hidden = m_window.SetItemVisible(2, FALSE);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->IsVisible());
  // Records that visibility was set explicitly, apart from the value it was set to.
  EXPECT_TRUE(hidden->IsVisibleSet());
  // Unlike SetItemVisible, this call makes no item, so it fails for control 3 and works further
  // down for control 2.
  EXPECT_FALSE(m_window.SetItemNoTransfer(3));
  // A window object is handed over only when there is one.
  EXPECT_EQ(m_window.SetItemWindowObject(4, nullptr), nullptr);
  // The refused null object must not leave an empty item behind.
  EXPECT_EQ(m_window.GetItem(4), nullptr);
  mDWORD subclass(1);
  ASSERT_NE(m_window.SetItemWindowObject(4, &subclass), nullptr);
  // The item refers to the very object passed in, so that object has to live as long as the item
  // uses it.
  EXPECT_EQ(m_window.GetItem(4)->GetWindowObject(), &subclass);
  EXPECT_TRUE(m_window.SetItemNoTransfer(2));
  EXPECT_TRUE(hidden->IsNoTransferDlgToControl());
}

TEST_F(WindowItemsTest, ChangeRulesNeedAnExistingItem) {
  // A rule belongs to the item whose change sets it off. Without that item there is nowhere to
  // keep it, and none is made.
  EXPECT_EQ(m_window.AddItemChange(1001, 9999, 1002, 2), nullptr);
  EXPECT_FALSE(m_window.AddItemChangeSetValue(1001, 1, 1002, 17000070));
  m_window.AddItem(1001, CVOKLookup(), 9999);
  ASSERT_TRUE(m_window.AddItemChangeSetValue(1001, 1, 1002, 17000070));
  CZZVOKWindowChange* notify = m_window.AddItemChangeNotify(1001, 9999);
  ASSERT_NE(notify, nullptr);
  CVOKArrayWindowChange& rules = m_window.GetItem(1001)->GetChangeRules();
  ASSERT_EQ(rules.GetCount(), 2);
  // The rules keep the order of the calls: set-value gives kind 4, notify gives kind 3.
  EXPECT_EQ(rules.GetObject(0)->GetKind(), 4u);
  EXPECT_EQ(rules.GetObject(0)->GetValue(), 17000070u);
  EXPECT_EQ(notify->GetKind(), 3u);
  EXPECT_EQ(notify->GetTarget(), 0u);
  // Made with 9999, the rule has no fixed selection to match, and it applies even at -1.
  EXPECT_TRUE(notify->AppliesTo(-1));
}

TEST_F(WindowItemsTest, TreeNodeDefinitionsAreKeyedByClass) {
  CZZVOKWindowTree tree;
  tree.SetClassAndLookup(RUNTIME_CLASS(CVOKWindow), CVOKLookup(CString(u"Roots")));
  // The tree serves as the definition for its own class, so the call returns the tree itself. Its
  // own setting still reads TRUE afterwards, whereas the node further down does change.
  EXPECT_EQ(tree.SetNodeCanHaveChildren(RUNTIME_CLASS(CVOKWindow), FALSE), &tree);
  EXPECT_TRUE(tree.CanHaveChildren());

  CZZVOKWindowTreeNode* node = tree.AddNodeClass(RUNTIME_CLASS(CVOKWindowColumns), CVOKLookup(CString(u"A")));
  ASSERT_NE(node, nullptr);
  // The same class leads back to the same node, and the second lookup joins the first one, giving
  // 2 sub-node lookups under one definition.
  EXPECT_EQ(tree.AddNodeClass(RUNTIME_CLASS(CVOKWindowColumns), CVOKLookup(CString(u"B"))), node);
  EXPECT_EQ(node->GetLookupSubNodes().GetCount(), 2);
  EXPECT_TRUE(node->CanHaveChildren());
  EXPECT_EQ(VOKCountSubBlocksOfClass(tree, RUNTIME_CLASS(CZZVOKWindowTreeNode)), 1);
  EXPECT_EQ(tree.SetNodeCanHaveChildren(RUNTIME_CLASS(CVOKWindowColumns), FALSE), node);
  EXPECT_FALSE(node->CanHaveChildren());
  // A name that matches no class yields no node definition.
  EXPECT_EQ(tree.AddNodeClassByName(CString(u"NoSuchPersistedName"), CVOKLookup()), nullptr);

  // The tree is found by its control ID in a window.
  CZZVOKWindowTree* added = m_window.AddItemTree(1001, tree);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(m_window.GetItem(1001), added);
  // The node definition made on the local tree is present under the tree added to the window.
  EXPECT_EQ(VOKCountSubBlocksOfClass(*added, RUNTIME_CLASS(CZZVOKWindowTreeNode)), 1);
}

TEST_F(WindowItemsTest, ANewNodeDefinitionMayHaveChildrenAndHasNoLookups) {
  CZZVOKWindowTreeNode node;
  EXPECT_EQ(node.GetClassID(), CZZVOKWindowTreeNode::kClassID);
  EXPECT_TRUE(node.CanHaveChildren());
  EXPECT_EQ(node.GetLookupSubNodes().GetCount(), 0);
  // A definition made on its own has no class; those above got theirs through AddNodeClass.
  EXPECT_EQ(node.GetNodeClass(), nullptr);
}

TEST_F(WindowItemsTest, AutoSizeRecordsAreMadeOnDemandPerControl) {
  // Asking for a record does not make one; the setters do.
  EXPECT_EQ(m_window.GetCtrlAutoSize(1001), nullptr);
  // The four flags are, in order, move down, move right, stretch height and stretch width. No
  // argument stands for Enabled, which is nevertheless TRUE afterwards.
  ASSERT_TRUE(m_window.SetCtrlAutoSize(1001, TRUE, FALSE, TRUE, FALSE));
  ASSERT_TRUE(m_window.SetCtrlAutoSizeFixedWidth(1001, 120));
  CZZVOKDlgCtrlAutoSize* record = m_window.GetCtrlAutoSize(1001);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->Enabled.GetValue());
  EXPECT_TRUE(record->MoveDown.GetValue());
  EXPECT_FALSE(record->MoveRight.GetValue());
  EXPECT_TRUE(record->StretchHeight.GetValue());
  EXPECT_FALSE(record->StretchWidth.GetValue());
  EXPECT_EQ(record->FixedWidth.GetValue(), 120u);
  // Neither setter touched this field, so it still holds its initial -1.
  EXPECT_EQ(record->VerticalIndex.GetValue(), -1);
  ASSERT_TRUE(m_window.SetCtrlAutoSizeFillParentHeight(1002, TRUE));
  // Filling the parent's height makes a record for 1002 but leaves it not enabled, unlike the one
  // for 1001.
  EXPECT_FALSE(m_window.GetCtrlAutoSize(1002)->Enabled.GetValue());
}

}  // namespace
}  // namespace dialog_tests
