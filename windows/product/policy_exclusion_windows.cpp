// The windows that list the exceptions keeping objects out of a policy: on the
// policy, and as a page on its exclusions.
//
// This file defines what policy_exclusion_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/product/resources/.
#include "windows/product/policy_exclusion_windows.h"

#include "infoblock/rules/policy_exclusions.h"
#include "system/framework_classes.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWEVOKPolicyExclusions, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWTEVOKPolicyExclusions, CVOKWindowStep)

namespace {

// The check-box list of the exceptions a user configured below the path,
// and the exclusions' summary.
void AddExclusionItems(CVOKWindow& window, DWORD listId, DWORD descriptionId, const char16_t* path) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedPath(path));
  list.SetCheckboxes(TRUE);
  list.SetSort(TRUE);
  list.SetType(4);
  window.AddItemList(listId, list);
  window.AddItemListBoxCopy(descriptionId, VOKEditedOfClass(RUNTIME_CLASS(CZEVOKPolicyExclusions)), 1002, FALSE);
}

}  // namespace

CZWEVOKPolicyExclusions::CZWEVOKPolicyExclusions()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZPVOKPolicy), kTemplate, kTitleTextID) {
  AddExclusionItems(*this, kList, kDescription, u"PolicyExclusions.SubBlocks!Class=Exception!UserConfigured=Yes");
}

CZWTEVOKPolicyExclusions::CZWTEVOKPolicyExclusions()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZEVOKPolicyExclusions), kTemplate, 0) {
  AddExclusionItems(*this, CZWEVOKPolicyExclusions::kList, CZWEVOKPolicyExclusions::kDescription,
                    u"SubBlocks!Class=Exception!UserConfigured=Yes");
}
