// Window items: how one control of a window's dialog template is bound to the
// block the window shows (source, destination, conditions, change rules and the
// kind's own settings). Every item is kept in the window's item collection
// under "WindowItem" + its control ID, so a control ID has one item.
#include "dialog/window/window_items.h"

#include "core/seams.h"

// Binds the controls of a dialog template to the block a window shows. Constructors register
// member fields as named data items and member blocks as sub-blocks, so the shared info block code
// can reach them without knowing the kind. The collection finds an item through its unique key,
// which the item base sets to the control ID. A tree node definition is keyed by its runtime class
// instead, and a tree, itself an item with a control, puts the ID back as key. Trees keep their
// node definitions as sub-blocks and make them on demand when a class is first named.
IMPLEMENT_DYNCREATE(CZZVOKWindowItem, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZZVOKWindowItems, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZZVOKWindowList, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowListBox, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowButton, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowCombo, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowStatic, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowProgress, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowAnimation, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowEdit, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowTreeNode, CZZVOKWindowItem)
IMPLEMENT_DYNCREATE(CZZVOKWindowTree, CZZVOKWindowTreeNode)

// --- The item base --------------------------------------------------------------------------

CZZVOKWindowItem::CZZVOKWindowItem(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_id, u"ID", kItemNotSaved);
  AddDataItem(&m_type, u"Type", kItemNotSaved);
  AddDataItem(&m_lookupSource, u"LookupSource", kItemNotSaved);
  AddDataItem(&m_lookupDestination, u"LookupDestination", kItemNotSaved);
  AddDataItem(&m_sourceEmptyIsAllowed, u"SourceEmptyIsAllowed", kItemNotSaved);
  AddDataItem(&m_excludeFromDisplay, u"ExcludeFromDisplay", kItemNotSaved);
  AddDataItem(&m_excludeFromSelect, u"ExcludeFromSelect", kItemNotSaved);
  AddDataItem(&m_restrictToDisplay, u"RestrictToDisplay", kItemNotSaved);
  AddDataItem(&m_selectionIndex, u"SelectionIndex", kItemNotSaved);
  AddDataItem(&m_visible, u"Visible", kItemNotSaved);
  AddDataItem(&m_visibleSet, u"VisibleSet", kItemNotSaved);
  AddDataItem(&m_textOverride, u"TextOverride", kItemNotSaved);
  AddDataItem(&m_noTransfer, u"NoTransferDlgToControl", kItemNotSaved);
  AddDataItem(&m_limit, u"Limit", kItemNotSaved);
  AddDataItem(&m_sort, u"Sort", kItemNotSaved);
  AddDataItem(&m_callback, u"CallbackWindowDefinition", kItemNotSaved);
  // The control ID becomes the unique key here; CZZVOKWindowItems::FindItem compares against this
  // key and not against the item's name.
  SetUniqueKeyDataItem(&m_id, kItemNotSaved);
  AddSubBlock(&m_conditions, 0);
}

// The conditions are a member registered as a sub-block. Members are destroyed before the base
// destructor runs, so the block must be taken out here or the base would still list a destroyed
// object.
CZZVOKWindowItem::~CZZVOKWindowItem() { RemoveSubBlock(&m_conditions); }

// The rule is made inside the item's own array, so the caller only borrows the pointer. Trigger,
// target and kind are filled in here; what else the rule needs is set by the caller on the
// returned rule.
CZZVOKWindowChange* CZZVOKWindowItem::AddChangeRule(INT trigger, DWORD target, DWORD kind) {
  CZZVOKWindowChange* rule = m_changes.AddRule();
  if (rule == nullptr) return nullptr;
  rule->SetTrigger(trigger);
  rule->SetTarget(target);
  rule->SetKind(kind);
  return rule;
}

BOOL CZZVOKWindowItem::SetFrom(const CVOKObject* source) {
  if (!CVOKInfoBlock::SetFrom(source)) return FALSE;
  const auto* other = DYNAMIC_DOWNCAST(CZZVOKWindowItem, source);
  // A source that the base accepted but that is no window item has nothing more to give, so that
  // counts as success. Leaving on self-assignment matters because the Clear below would otherwise
  // delete the very rules about to be copied.
  if (other == nullptr || other == this) return TRUE;
  m_radioOn.SetValue(other->m_radioOn.GetValue());
  // Only the pointer is passed on: after the copy both items refer to the same window object,
  // which must outlive them both.
  m_windowObject.Attach(other->m_windowObject.GetTyped());
  m_changes.Clear();
  for (INT i = 0; i < other->m_changes.GetCount(); ++i) {
    // Rules are appended in source order. The first one that cannot be copied ends the loop, and
    // the rules copied before it stay in the item.
    if (m_changes.AddCopy(other->m_changes.GetObject(i), -1) == nullptr) return ErrorFail();
  }
  return TRUE;
}

// --- The item collection ----------------------------------------------------------------------

CZZVOKWindowItems::CZZVOKWindowItems() : CVOKInfoBlock(kClassID) {
  SetSubBlockClass(RUNTIME_CLASS(CZZVOKWindowItem), 1);
}

// For control ID 1042 the result is "WindowItem1042". std::to_string yields only ASCII digits
// here, so widening each char to char16_t keeps its value.
CString CZZVOKWindowItems::ItemName(DWORD controlId) {
  CString name(u"WindowItem");
  for (char ch : std::to_string(controlId)) name += static_cast<char16_t>(ch);
  return name;
}

CZZVOKWindowItem* CZZVOKWindowItems::FindItem(DWORD controlId) const {
  // The ID is wrapped in an mDWORD because the key comparison takes a data object, the same type
  // as the item's m_id.
  const mDWORD key(controlId);
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    CZZVOKWindowItem* item = GetSubBlockOfClassAt<CZZVOKWindowItem>(i);
    if (item != nullptr && item->IsUniqueKeyEqual(&key)) return item;
  }
  return nullptr;
}

CZZVOKWindowItem* CZZVOKWindowItems::GetOrCreateItem(DWORD controlId, const CRuntimeClass* itemClass) {
  // An item already there is returned whatever its class: itemClass is used only for a new one. A
  // caller that needs a certain kind must check the type of the result.
  if (CZZVOKWindowItem* found = FindItem(controlId)) return found;
  CVOKInfoBlock* made = CreateSubBlock(itemClass, GetSubBlockClassFlag(), CString(), -1);
  auto* item = DYNAMIC_DOWNCAST(CZZVOKWindowItem, made);
  if (item == nullptr) {
    // The class given may make a block that is no window item. It is already in the collection by
    // then, so it is removed again before null is returned.
    if (made != nullptr) RemoveSubBlock(made);
    return nullptr;
  }
  // The ID must be set before the item is handed out: it is the key FindItem looks for, and
  // without it the next call for this control would make a second item.
  item->SetID(controlId);
  item->SetName(ItemName(controlId));
  return item;
}

// --- Item kinds -----------------------------------------------------------------------------

CZZVOKWindowList::CZZVOKWindowList() : CZZVOKWindowItem(kClassID) {
  AddDataItem(&m_checkboxes, u"Checkboxes", kItemNotSaved);
  AddDataItem(&m_disabledHide, u"DisabledHide", kItemNotSaved);
  AddDataItem(&m_multipleLevels, u"IncludeMultipleLevels", kItemNotSaved);
  AddDataItem(&m_showSelectedOnly, u"ShowSelectedOnly", kItemNotSaved);
  AddDataItem(&m_icons, u"Icons", kItemNotSaved);
  AddSubBlock(&m_columns, 0);
}

// Same reason as for the conditions in the item base: the columns are a member and must leave the
// sub-block list before they are destroyed.
CZZVOKWindowList::~CZZVOKWindowList() { RemoveSubBlock(&m_columns); }

CZZVOKWindowListBox::CZZVOKWindowListBox() : CZZVOKWindowItem(kClassID) {
  AddDataItem(&m_maxLines, u"MaximumNumberOfLines", kItemNotSaved);
  AddDataItem(&m_maxSize, u"MaximumSize", kItemNotSaved);
  AddDataItem(&m_upsideDown, u"DisplayUpsideDown", kItemNotSaved);
}

// The button declares no kClassID, so the name resolves to the item base's. Buttons, statics and
// progress bars thus share one class ID, and only the runtime class tells them apart.
CZZVOKWindowButton::CZZVOKWindowButton() : CZZVOKWindowItem(kClassID) {
  AddDataItem(&m_idList, u"IDList", kItemSaved);
  AddDataItem(&m_idTransfersFrom, u"IDTransfersFrom", kItemSaved);
  AddDataItem(&m_listParent, u"InfoBlockListParent", kItemSaved);
  AddDataItem(&m_listReset, u"ListReset", kItemSaved);
  AddDataItem(&m_halfOnDesktop, u"HalfOnDesktopWith", kItemSaved);
  AddDataItem(&m_data, u"Data", kItemSaved);
  m_displaySettings.SetTurnOffValidateWriteConfig(TRUE);
  AddSubBlock(&m_displaySettings, 1);
}

// Unregisters the member block while it still exists; the conditions follow in the base
// destructor.
CZZVOKWindowButton::~CZZVOKWindowButton() { RemoveSubBlock(&m_displaySettings); }

CZZVOKWindowCombo::CZZVOKWindowCombo() : CZZVOKWindowItem(kClassID) {
  AddDataItem(&m_selectionsArray, u"ComboSelectionsArray", kItemNotSaved);
  AddDataItem(&m_selectionsMap, u"ComboSelectionsMap", kItemNotSaved);
  AddDataItem(&m_dropDownStyle, u"DropDownStyle", kItemNotSaved);
  AddDataItem(&m_editReadOnly, u"ComboEditSetReadOnly", kItemNotSaved);
  AddDataItem(&m_editText, u"ComboEditSetText", kItemNotSaved);
  AddDataItem(&m_dataItem, u"ComboDataItem", kItemNotSaved);
}

CZZVOKWindowStatic::CZZVOKWindowStatic() : CZZVOKWindowItem(kClassID) {
  AddDataItem(&m_colour, u"ColourRef", kItemNotSaved);
  AddDataItem(&m_bold, u"Bold", kItemNotSaved);
  AddDataItem(&m_bitmapId, u"BitmapID", kItemNotSaved);
  AddDataItem(&m_bitmapTop, u"BitmapTop", kItemNotSaved);
  AddDataItem(&m_bitmapLeft, u"BitmapLeft", kItemNotSaved);
  AddDataItem(&m_placeholder, u"Placeholder", kItemNotSaved);
  AddDataItem(&m_placeholderAutoResize, u"PlaceholderAutoResize", kItemNotSaved);
  AddDataItem(&m_data, u"Data", kItemNotSaved);
  AddDataItem(&m_dataArray, u"DataArray", kItemNotSaved);
  AddDataItem(&m_hyperlink, u"DisplayAsHyperlink", kItemNotSaved);
}

// One field serves three kinds: the derived class passes the data item name, so m_number is
// "ProgressID" in one and "MaxCharacters" in another. This class has no runtime class of its own,
// which is why the derived kinds name CZZVOKWindowItem as their base in IMPLEMENT_DYNCREATE.
CZZVOKWindowItemNumber::CZZVOKWindowItemNumber(DWORD classId, const char16_t* name) : CZZVOKWindowItem(classId) {
  AddDataItem(&m_number, name, kItemNotSaved);
}

CZZVOKWindowProgress::CZZVOKWindowProgress() : CZZVOKWindowItemNumber(CZZVOKWindowItem::kClassID, u"ProgressID") {}

CZZVOKWindowAnimation::CZZVOKWindowAnimation() : CZZVOKWindowItemNumber(kClassID, u"AnimationID") {}

CZZVOKWindowEdit::CZZVOKWindowEdit() : CZZVOKWindowItemNumber(kClassID, u"MaxCharacters") {}

// --- Trees ----------------------------------------------------------------------------------

CZZVOKWindowTreeNode::CZZVOKWindowTreeNode(DWORD classId) : CZZVOKWindowItem(classId) {
  AddDataItem(&m_class, u"Class", kItemSaved);
  AddDataItem(&m_lookupSubNodes, u"LookupSubNodes", kItemSaved);
  AddDataItem(&m_canHaveChildren, u"CanHaveChildren", kItemSaved);
  // Replaces the control ID, set as key by the item base, with the class, as node definitions
  // stand for a class and not for a control.
  ReplaceDataItem(&m_class, u"UniqueKey", kItemNotSaved);
}

// Has no failing path; the BOOL lets SetClassNameAndLookup return the result directly.
BOOL CZZVOKWindowTreeNode::SetClassAndLookup(const CRuntimeClass* runtimeClass, const CVOKLookup& lookup) {
  m_class.Attach(runtimeClass);
  SetLookupSource(lookup);
  return TRUE;
}

BOOL CZZVOKWindowTreeNode::SetClassNameAndLookup(const CString& persistedName, const CVOKLookup& lookup) {
  const CRuntimeClass* runtimeClass = ClassRegistryFindClass(persistedName);
  // An unknown name leaves both the class and the lookup as they were.
  if (runtimeClass == nullptr) return FALSE;
  return SetClassAndLookup(runtimeClass, lookup);
}

CZZVOKWindowTree::CZZVOKWindowTree() : CZZVOKWindowTreeNode(kClassID) {
  AddDataItem(&m_useTempChildren, u"UseTempChildren", kItemNotSaved);
  AddDataItem(&m_checkboxesAdvanced, u"CheckboxesAdvanced", kItemNotSaved);
  AddDataItem(&m_checkboxesHide, u"CheckboxesHide", kItemNotSaved);
  SetSubBlockClass(RUNTIME_CLASS(CZZVOKWindowTreeNode), 1);
  // The tree node constructor has just made the class the key. A tree belongs to a control, so its
  // ID is made the key again; otherwise FindItem could not find it by control ID.
  ReplaceDataItem(&m_id, u"UniqueKey", kItemNotSaved);
}

void CZZVOKWindowTree::AddLookup(const CVOKLookup& lookup) { m_lookupSubNodes.Add(lookup); }

CZZVOKWindowTreeNode* CZZVOKWindowTree::FindNodeDefinition(const CRuntimeClass* runtimeClass) const {
  // A null class is refused at once, so it cannot match a definition that has not been given its
  // class yet.
  if (runtimeClass == nullptr) return nullptr;
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* node = GetSubBlockOfClassAt<CZZVOKWindowTreeNode>(i);
    // Compares for the same runtime class, not for kinship: a definition for a base class is not
    // found for a class derived from it.
    if (node != nullptr && node->GetNodeClass() == runtimeClass) return node;
  }
  return nullptr;
}

// The new definition has no class yet. Until SetClassAndLookup is called on it, FindNodeDefinition
// cannot find it by class.
CZZVOKWindowTreeNode* CZZVOKWindowTree::CreateNodeDefinition() {
  return DYNAMIC_DOWNCAST(CZZVOKWindowTreeNode,
                          CreateSubBlock(RUNTIME_CLASS(CZZVOKWindowTreeNode), GetSubBlockClassFlag(), CString(), -1));
}

CZZVOKWindowTreeNode* CZZVOKWindowTree::SetNodeCanHaveChildren(const CRuntimeClass* runtimeClass, BOOL can) {
  if (runtimeClass != nullptr && runtimeClass == GetNodeClass()) return this;
  CZZVOKWindowTreeNode* node = FindNodeDefinition(runtimeClass);
  if (node == nullptr) {
    // The search also gives null for a null class, so this check keeps a definition without a
    // class from being created.
    if (runtimeClass == nullptr) return nullptr;
    node = CreateNodeDefinition();
    if (node == nullptr) return nullptr;
    // Passing the node's own lookup back sets the class and leaves the lookup source unchanged.
    // The class has to be set now so that the next call finds this definition instead of making
    // another.
    node->SetClassAndLookup(runtimeClass, node->GetLookupSource());
  }
  node->SetCanHaveChildren(can);
  return node;
}

CZZVOKWindowTreeNode* CZZVOKWindowTree::AddNodeClass(const CRuntimeClass* runtimeClass, const CVOKLookup& lookup) {
  // Adding a lookup also turns "CanHaveChildren" on for a definition that had it off. Two calls
  // for one class give one definition with two lookups; for the tree's own class the lookup joins
  // the root lookups, as with AddLookup.
  CZZVOKWindowTreeNode* node = SetNodeCanHaveChildren(runtimeClass, TRUE);
  if (node == nullptr) return nullptr;
  node->GetLookupSubNodes().Add(lookup);
  return node;
}

CZZVOKWindowTreeNode* CZZVOKWindowTree::AddNodeClassByName(const CString& persistedName, const CVOKLookup& lookup) {
  const CRuntimeClass* runtimeClass = ClassRegistryFindClass(persistedName);
  // The name is resolved first, so an unknown one creates no definition.
  if (runtimeClass == nullptr) return nullptr;
  return AddNodeClass(runtimeClass, lookup);
}
