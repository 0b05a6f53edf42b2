// The choice of the selection controls (lists, trees, combo boxes): which
// objects may be chosen, which are shown as chosen when listed, and how the
// choice is written to the control's destination by the item's "Type".
#include "core/containers/array_ptr.h"
#include "core/object.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_arrays.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// Decides what a pick in a selection control means, by the item's Type: 1 copies one object into
// the destination block, 2 and 3 replace the destination's contents by the chosen or by the listed
// objects, and 4 switches the objects themselves on or off. TransferChoice writes the choice,
// taking it from GetSelectedObjects, which a control such as the combo box overrides. For Types 1
// and 2 IsInitiallyChosen looks for an object in that same destination, so the two must stay in
// step. Preselection is separate: it collects unique keys in the control's owned objects and then
// lets the control show them.
constexpr char16_t kChoiceExternalPathName[] = u"ExternalConfigFileRelativePath";

// The path an object is kept under: an info block's external configuration
// path, an associated record's path; empty when it has none.
CString ChoiceObjectPath(CVOKObject* object) {
  if (auto* record = DYNAMIC_DOWNCAST(CVOKInfoBlockAssociated, object)) return record->m_externalPath.GetCString();
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  // Without an external configuration file the block counts as having no path, and callers then
  // compare by unique key alone.
  if (block == nullptr || !VOKHasExternalConfigFile(*block)) return CString();
  CVOKString path;
  if (CVOKObject* value = block->GetDataItem(CString(kChoiceExternalPathName))) value->GetDisplayText(path);
  return path.GetCString();
}

// A missing or empty key equals nothing, not even another empty key, so two objects without keys
// are not taken for the same one.
BOOL ChoiceKeysEqual(const CVOKObject* first, const CVOKObject* second) {
  if (first == nullptr || second == nullptr || first->IsEmpty() || second->IsEmpty()) return FALSE;
  return AreObjectsEqual(first, second);
}

// The block an object stands for: an associated record's block, else the
// object itself when it is an info block.
CVOKInfoBlock* ChoiceBlockOf(CVOKObject* object) {
  if (auto* record = DYNAMIC_DOWNCAST(CVOKInfoBlockAssociated, object)) return record->GetInfoBlock();
  return DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
}

// Replaces the destination's sub-blocks (or associated records) by the
// objects.
BOOL ChoiceReplaceWith(CVOKInfoBlock* destination, const CVOKArrayPtr& objects) {
  destination->RemoveAllSubBlocks();
  return VOKAddAllTo(objects, destination, nullptr);
}

}  // namespace

// Fails closed: without an item, or when the exclusion rules cannot be evaluated, the object
// counts as excluded. An empty rule list excludes nothing.
BOOL CVOKDlgCtrl::IsExcludedFromSelect(CVOKObject* object) {
  CZZVOKWindowItem* item = GetItem();
  if (item == nullptr) return TRUE;
  CVOKExcludeObjects& exclude = item->GetExcludeFromSelect();
  if (exclude.GetCount() == 0) return FALSE;
  BOOL matched = FALSE;
  if (!exclude.MatchesObject(object, GetWindow(), &matched)) return TRUE;
  return matched ? TRUE : FALSE;
}

void CVOKDlgCtrl::RemoveUnselectable(CVOKArrayPtr& objects) {
  // Runs from the last index down, so a removal does not shift the entries still to be checked.
  for (INT i = objects.GetCount() - 1; i >= 0; --i) {
    if (IsExcludedFromSelect(static_cast<CVOKObject*>(objects.GetAt(i)))) objects.RemovePtrAt(i);
  }
}

BOOL CVOKDlgCtrl::HasNoChoice() {
  CVOKArrayPtr chosen;
  GetSelectedObjects(chosen);
  return chosen.GetCount() == 0 ? TRUE : FALSE;
}

// Handles Types 1, 2 and 4 only; for Type 3 nothing is marked, since TransferChoice then takes the
// whole list whatever is selected. Excluded objects are not marked even when the destination holds
// them.
BOOL CVOKDlgCtrl::IsInitiallyChosen(CVOKObject* object) {
  CZZVOKWindowItem* item = GetItem();
  if (item == nullptr || object == nullptr) return FALSE;
  const DWORD type = item->GetType();
  if (type != 1 && type != 2 && type != 4) return FALSE;
  if (IsObjectExcluded(object, FALSE) || IsExcludedFromSelect(object)) return FALSE;
  const CString path = ChoiceObjectPath(object);
  const BOOL withPath = path.IsEmpty() ? FALSE : TRUE;
  CVOKInfoBlock* destination = GetDestinationBlock();
  const CVOKObject* key = object->GetUniqueKey();
  switch (type) {
    case 1:
      if (destination == nullptr || !ChoiceKeysEqual(destination->GetUniqueKey(), key)) return FALSE;
      // The path is compared only when the listed object has one; then the key and the path,
      // ignoring case, must both agree. An object without a path matches on its key alone.
      return withPath ? (ChoiceObjectPath(destination).CompareNoCase(path) == 0 ? TRUE : FALSE) : TRUE;
    case 2: {
      if (destination == nullptr || key == nullptr || key->IsEmpty()) return FALSE;
      if (auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, destination)) {
        // Associated records are searched through their own list, which reports the hit through
        // the out parameter, so both the result and the pointer are tested.
        CVOKInfoBlockAssociated* found = nullptr;
        return list->FindAssociated(key, withPath, path, found) && found != nullptr ? TRUE : FALSE;
      }
      return destination->FindSubBlockByUniqueKey(key, FALSE, nullptr, withPath, path) != nullptr ? TRUE : FALSE;
    }
    default: {
      // Type 4 needs no destination: the mark comes from the block's own run conditions, and an
      // object that is not an info block stays unmarked.
      auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
      return block != nullptr && block->ConditionsCheckBeforeRun() ? TRUE : FALSE;
    }
  }
}

// Copies by class relation. If the destination's class is the chosen object's class or derives
// from it, SetFrom takes the value; if the chosen object is the more derived one, it is copied as
// an info block. Unrelated classes and a null choice reset the destination, so no earlier choice
// stays behind.
BOOL CVOKDlgCtrl::AssignChosenObject(CVOKObject* chosen, CVOKInfoBlock* destination) {
  if (destination == nullptr) return FALSE;
  if (chosen == nullptr) return destination->Reset();
  if (destination->IsKindOf(chosen->GetRuntimeClass())) return destination->SetFrom(chosen);
  if (chosen->IsKindOf(destination->GetRuntimeClass())) {
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, chosen);
    if (block != nullptr) return destination->CopyFrom(block, TRUE, TRUE);
  }
  return destination->Reset();
}

// Does nothing while the control is being filled, so selection changes made by the filling do not
// overwrite the destination. A Type outside 1 to 4 returns FALSE without writing or raising the
// control event.
BOOL CVOKDlgCtrl::TransferChoice() {
  CZZVOKWindowItem* item = GetItem();
  if (IsFilling() || item == nullptr) return FALSE;
  const DWORD type = item->GetType();
  if (type == 0 || type > 999) return FALSE;
  CVOKArrayPtr chosen;
  GetSelectedObjects(chosen);
  RemoveUnselectable(chosen);
  CVOKInfoBlock* destination = GetDestinationBlock();
  BOOL result = TRUE;
  switch (type) {
    case 1:
      if (destination == nullptr) return FALSE;
      // Type 1 accepts exactly one object: with none or with two chosen, the destination is reset.
      // An associated record is replaced by its block first, if it has one.
      if (chosen.GetCount() == 1) {
        CVOKObject* object = static_cast<CVOKObject*>(chosen.GetAt(0));
        CVOKInfoBlock* block = ChoiceBlockOf(object);
        result = AssignChosenObject(block != nullptr ? block : object, destination);
      } else {
        result = destination->Reset();
      }
      break;
    case 2:
      if (destination == nullptr) return FALSE;
      // An empty choice is valid here and leaves the destination empty.
      result = ChoiceReplaceWith(destination, chosen);
      break;
    case 3: {
      CVOKArrayPtr all;
      GetAllObjects(all);
      // Unlike Types 1 and 2, a missing destination is no failure here: nothing is written, the
      // result stays TRUE and the event is still raised.
      if (destination != nullptr) result = ChoiceReplaceWith(destination, all);
      break;
    }
    case 4: {
      CVOKArrayPtr all;
      GetAllObjects(all);
      // Everything is switched off before the chosen objects are switched on; the other order
      // would switch the choice off again. With A, B and C listed and B chosen, only B ends up
      // enabled. The result is that of the second step alone.
      VOKSetEnabledAll(all, FALSE);
      result = VOKSetEnabledAll(chosen, TRUE);
      break;
    }
    default: return FALSE;
  }
  if (CVOKDlgCtrlHost* dialog = GetDialog()) {
    // The event is raised after the write, so a handler finds the destination up to date, and it
    // is raised even when the write failed. The array is local and must not be kept beyond the
    // call.
    if (CVOKWindow* window = GetWindow()) window->OnControlEvent(dialog->GetHostObject(), this, &chosen);
  }
  return result;
}

// The owned objects hold the preselected keys themselves, not the objects, so each holder is
// compared directly with the object's key.
BOOL CVOKDlgCtrl::IsPreselected(const CVOKObject* object) {
  const CVOKObject* key = object != nullptr ? object->GetUniqueKey() : nullptr;
  if (key == nullptr || key->IsEmpty()) return FALSE;
  CVOKArrayPtrAutoDeleteObject& owned = GetOwnedObjects();
  for (INT i = 0; i < owned.GetCount(); ++i) {
    CVOKPtrAutoDeleteObject* holder = owned.GetObject(i);
    if (holder != nullptr && ChoiceKeysEqual(holder->GetPtr(), key)) return TRUE;
  }
  return FALSE;
}

void CVOKDlgCtrl::PreselectChoosable(CVOKArrayPtr& objects) {
  // Null entries go too, which is why the next loop may use each object unchecked.
  for (INT i = objects.GetCount() - 1; i >= 0; --i) {
    auto* object = static_cast<CVOKObject*>(objects.GetAt(i));
    if (object == nullptr || IsObjectExcluded(object, FALSE) || IsExcludedFromSelect(object)) objects.RemovePtrAt(i);
  }
  CVOKArrayPtrAutoDeleteObject& owned = GetOwnedObjects();
  for (INT i = 0; i < objects.GetCount(); ++i) {
    auto* object = static_cast<CVOKObject*>(objects.GetAt(i));
    const CVOKObject* key = object->GetUniqueKey();
    // Objects without a key cannot be remembered, and a key already held is not added twice, so
    // repeated calls do not pile up duplicates. Keys from earlier calls stay.
    if (key == nullptr || key->IsEmpty() || IsPreselected(object)) continue;
    CVOKPtrAutoDeleteObject copy(key);
    owned.Add(&copy);
  }
  ShowPreselected(objects);
}

void CVOKDlgCtrl::NotifyChangeRules(CVOKObject* object) {
  CVOKDlgCtrlHost* dialog = GetDialog();
  CZZVOKWindowItem* item = GetItem();
  if (dialog == nullptr || item == nullptr) return;
  CVOKWindow* window = GetWindow();
  if (window == nullptr) return;
  CVOKArrayWindowChange& rules = item->GetChangeRules();
  for (INT i = 0; i < rules.GetCount(); ++i) {
    CZZVOKWindowChange* rule = rules.GetObject(i);
    // Only rules of kind 3 notify the window, once for each such rule: two of them mean two calls
    // with the same object.
    if (rule != nullptr && rule->GetKind() == 3) {
      window->OnItemSelectionChanged(dialog->GetHostObject(), GetControlID(), object);
    }
  }
}
