// The product's location step of its save and move actions, and the one-page
// windows its four save and move actions are edited in.
//
// This file defines what save_move_windows.h declares.
#include "windows/product/save_move_windows.h"

#include "directory/exchange/exchange_blocks.h"
#include "dialog/controls/dlg_ctrl.h"
#include "mapi/folders/mapi_folder.h"
#include "product/rules/product_file_actions.h"
#include "system/shares/storage_locations.h"
#include "system/files/pst_files.h"
#include "system/framework_classes.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/subblock_lists.h"

// Looks upwards from the edited file location to its action and policy, and lets both decide what
// the location page offers and which advanced options window opens. ReadListedConfigs stores the
// two classes and the advanced button uses them later, so the page must have been read before the
// button can work. The four one-page windows hold the same step and differ only in class ID and
// title.
IMPLEMENT_DYNCREATE(CZWGQJFileOptionsLocation, CZWGVOKFileOptionsLocation)
IMPLEMENT_DYNCREATE(CZWAQJMapiAttachmentSave, CZWVOKWizardStepSingle)
IMPLEMENT_DYNCREATE(CZWAQJMapiAttachmentMove, CZWVOKWizardStepSingle)
IMPLEMENT_DYNCREATE(CZWAQJMapiMessageMove, CZWVOKWizardStepSingle)
IMPLEMENT_DYNCREATE(CZWAQJMapiMessageSave, CZWVOKWizardStepSingle)

namespace {

// The advanced options windows by the kind of objects processed: for the
// product's attachment save and move, and for the other actions.
struct AdvancedWindows {
  const CRuntimeClass* processed;
  DWORD attachments;
  DWORD others;
};

// Shown for an action, the window edits the action's location options.
void ShowLocationOfAction(CVOKWindow& window) {
  // The window is opened for an action, but the step accepts a location block only; this path
  // leads from the one to the other.
  CVOKLookup location(CString(u"InfoBlock"));
  location.AddClassItem(RUNTIME_CLASS(CZIBVOKFileOptionsLocation));
  window.SetLookup(location);
}

}  // namespace

// --- The product's location step -----------------------------------------------------------------

CZWGQJFileOptionsLocation::CZWGQJFileOptionsLocation() : CZWGVOKFileOptionsLocation(kClassID) {
  // The button is a custom one: OnButtonPressed recognises it by its ID and does the work.
  AddItemButtonCustom(kAdvancedButton, 0, 0);
}

BOOL CZWGQJFileOptionsLocation::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* location = DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation, block);
  if (location == nullptr) return ErrorFail();
  CVOKInfoBlock* action = location->FindAncestorOfClass(RUNTIME_CLASS(CVOKAction));
  if (action == nullptr) return ErrorFail();
  m_actionClass = action->GetRuntimeClass();
  // Cleared first so that a second read cannot keep the class of an earlier policy. Null is
  // accepted here: a location outside a policy still opens, without the extra choices, but
  // OpenAdvancedOptions then fails.
  m_processedClass = nullptr;
  if (const auto* policy =
          static_cast<const CZPVOKPolicy*>(location->FindAncestorOfClass(RUNTIME_CLASS(CZPVOKPolicy)))) {
    m_processedClass = policy->GetObjectClass();
  }
  // IsDerivedFrom is true for the mailbox class itself as well as for classes derived from it.
  if (m_processedClass != nullptr && m_processedClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKExchangeMailbox))) {
    AddHomeDirectoryChoice();
    CVOKInfoBlock* exchange = location->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeServer));
    if (action->IsKindOf(RUNTIME_CLASS(CZAQJMapiAttachmentMove)) && exchange != nullptr) {
      CZAQJExchangeServerSingleSharesGet get;
      // A list that cannot be fetched is told, and the step opens all the
      // same.
      if (!get.RunWithSourceAndDestination(exchange, &m_servers)) VOKShowErrors(&get, 0);
      CVOKArrayPtr servers;
      // The array is local, but the servers collected in it sit in the member m_servers and so
      // outlast this call. This also runs after a failed fetch, with whatever m_servers holds
      // then.
      VOKCollectSubBlocksOfClass(m_servers, RUNTIME_CLASS(CZIBQJSingleShareServer), servers, FALSE, TRUE);
      SetSingleShareServers(location, servers);
    }
  }
  // The base reads last, when the choices it has to show are already in place.
  return CZWGVOKFileOptionsLocation::ReadListedConfigs(block, parent);
}

void CZWGQJFileOptionsLocation::OnButtonPressed(CVOKObject* dialog, CVOKObject* button) {
  CZWGVOKFileOptionsLocation::OnButtonPressed(dialog, button);
  const auto* control = DYNAMIC_DOWNCAST(CVOKDlgCtrl, button);
  if (control == nullptr || control->GetControlID() != kAdvancedButton) return;
  // This handler returns nothing, so a failure has to be shown here or it would be lost.
  if (!OpenAdvancedOptions(GetShownBlock())) VOKShowErrors(this, 0);
}

BOOL CZWGQJFileOptionsLocation::OpenAdvancedOptions(CVOKInfoBlock* location) {
  if (location == nullptr || m_processedClass == nullptr || m_actionClass == nullptr) return ErrorFail();
  // Reading kept only the action's class, so the action itself is found again from the location.
  CVOKInfoBlock* action = location->FindAncestorOfClass(RUNTIME_CLASS(CVOKAction));
  if (action == nullptr) return ErrorFail();
  static const AdvancedWindows kWindows[] = {
      {RUNTIME_CLASS(CZIBVOKExchangeMailbox), 17000321, 17000329},
      {RUNTIME_CLASS(CZIBVOKPSTFile), 17000320, 17000328},
      {RUNTIME_CLASS(CZIBVOKMapiPublicFolder), 17000322, 17000330},
  };
  // Picks the column of the table. In a mailbox policy an attachment save opens 17000321, while a
  // message move opens 17000329.
  const bool attachments = m_actionClass->IsDerivedFrom(RUNTIME_CLASS(CZAQJMapiAttachmentSave)) ||
                           m_actionClass->IsDerivedFrom(RUNTIME_CLASS(CZAQJMapiAttachmentMove));
  for (const AdvancedWindows& entry : kWindows) {
    // The first matching row wins, so a class derived from another row's class would have to stand
    // before it.
    if (!m_processedClass->IsDerivedFrom(entry.processed)) continue;
    if (!VOKDisplayForEditWithClass(*action, attachments ? entry.attachments : entry.others))
      return ErrorFailFrom(action);
    return TRUE;
  }
  // Reached when the policy processes none of the three kinds in the table.
  return ErrorFail();
}

// --- The one-page windows ------------------------------------------------------------------------

CZWAQJMapiAttachmentSave::CZWAQJMapiAttachmentSave()
    : CZWVOKWizardStepSingle(kClassID, RUNTIME_CLASS(CZWGQJFileOptionsLocation)) {
  SetTitleTextID(kTitleTextID);
  ShowLocationOfAction(*this);
}

CZWAQJMapiAttachmentMove::CZWAQJMapiAttachmentMove()
    : CZWVOKWizardStepSingle(kClassID, RUNTIME_CLASS(CZWGQJFileOptionsLocation)) {
  SetTitleTextID(kTitleTextID);
  ShowLocationOfAction(*this);
}

CZWAQJMapiMessageMove::CZWAQJMapiMessageMove()
    : CZWVOKWizardStepSingle(kClassID, RUNTIME_CLASS(CZWGQJFileOptionsLocation)) {
  SetTitleTextID(kTitleTextID);
  ShowLocationOfAction(*this);
}

// Like the three windows above, this one has no logic of its own: a change to the location step
// shows in all four.
CZWAQJMapiMessageSave::CZWAQJMapiMessageSave()
    : CZWVOKWizardStepSingle(kClassID, RUNTIME_CLASS(CZWGQJFileOptionsLocation)) {
  SetTitleTextID(kTitleTextID);
  ShowLocationOfAction(*this);
}
