// The guides that process mailboxes, public folders or archive files with one
// policy now (a temporary assignment run at once and never stored), and the
// introduction guide that presents the product and then takes the user to a
// first task in the console.
//
// This file defines what process_guides.h declares. The dialog templates of
// its windows are in the resource scripts of windows/product/resources/.
#include "windows/product/process_guides.h"

#include "dialog/host/dlg_wnd.h"
#include "engine/info_block_conditions.h"
#include "product/assignments/assignment_logs.h"
#include "product/policies/policy.h"
#include "product/services/server_blocks.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "windows/console/mmc_console.h"
#include "windows/console/product_console_tree.h"
#include "windows/product/assignment_wizards.h"

// Runs one existing policy over mailboxes, public folders or archive files through a temporary
// assignment, and ends an introduction by starting the task the user picked. Each processing guide
// creates the assignment of its kind and hands it to CZIGQJProcessPolicy, whose constructor
// switches off the pages that do not apply. ReadListedConfigs then ties the policy to the
// assignment and adds the run page, so it must succeed before anything can be run. The
// introduction's last page acts in WriteListedConfigs, driven by the choice its radio buttons set.
IMPLEMENT_DYNAMIC(CZIGQJProcessPolicy, CZIGVOKAssignment)
IMPLEMENT_DYNCREATE(CZIGQJProcessMailboxes, CZIGQJProcessPolicy)
IMPLEMENT_DYNCREATE(CZIGQJProcessPublicFolders, CZIGQJProcessPolicy)
IMPLEMENT_DYNCREATE(CZIGQJProcessPSTFiles, CZIGQJProcessPolicy)
IMPLEMENT_DYNCREATE(CZWGQJProcessPSTFiles, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZIGQJIntroduction, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGQJIntroductionDone, CVOKWindowStep)

// --- Processing with one policy ------------------------------------------------------------------

CZIGQJProcessPolicy::CZIGQJProcessPolicy(DWORD classId, DWORD titleTextId, CZPVOKAssignment* assignment,
                                         const char16_t* welcomeFile, DWORD processTitleTextId,
                                         DWORD conditionsPromptTextId)
    : CZIGVOKAssignment(classId, titleTextId, TRUE),
      m_assignment(assignment),
      m_processTitleTextId(processTitleTextId) {
  // The guide is opened on a policy although its base edits assignments; ReadListedConfigs later
  // puts the assignment in the policy's place as the shown block.
  SetInfoBlockClass(RUNTIME_CLASS(CZPQJPolicy));
  // The sub-block list gets the raw pointer while m_assignment stays the owner, so the destructor
  // has to take it out again.
  AddSubBlock(m_assignment.get(), 1);
  // The guide is shown for one existing policy: its welcome page comes
  // first all the same.
  AddWelcomeStep();
  SetWelcomeFile(CString(welcomeFile));
  // No policy page is needed because ReadListedConfigs fills in the selection itself.
  SetPolicySteps(FALSE);
  SetScheduleSteps(FALSE);
  SetNameStep(FALSE);
  SetFailWhenNoObjects(TRUE);
  SetConditionsPromptText(conditionsPromptTextId);
  // The assignment is run once and never stored, nor are its logs.
  SetKeepOwnBlock(TRUE);
  m_assignment->SetWriteIntervalLogs(FALSE);
  SetConfigID(1);
}

// This body runs before m_assignment is destroyed and before the base destructors, so the base is
// not left listing a deleted block.
CZIGQJProcessPolicy::~CZIGQJProcessPolicy() { RemoveSubBlock(m_assignment.get()); }

BOOL CZIGQJProcessPolicy::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, block);
  if (policy == nullptr) return ErrorFail();
  // The assignment stands where the policy stands, so that it finds the
  // server above it.
  m_assignment->SetParentLink(policy->GetParent());
  // From here the shown block is the assignment, so the archive-file guide's CheckStepAvailable
  // looks for conditions in the assignment and not in the policy.
  SetShownBlock(m_assignment.get());
  if (!CZIGVOKAssignment::ReadListedConfigs(m_assignment.get(), parent)) return FALSE;
  auto* attachment =
      DYNAMIC_DOWNCAST(CZPVOKObjectWithPolicies,
                       m_assignment->FindSubBlockOfClass(RUNTIME_CLASS(CZPVOKObjectWithPolicies), FALSE, TRUE));
  if (attachment == nullptr) return ErrorFail();
  CVOKInfoBlocksAssociated& policies = attachment->GetPoliciesSelected();
  // Emptied first so that the run covers this one policy, whatever the selection held after the
  // base's reading or an earlier call.
  policies.Clear();
  if (policies.AddAssociated(policy) == nullptr) return ErrorFailFrom(&policies);
  // Added only after the policy is attached, so a read that fails earlier adds no run page.
  if (AddStepProcessRun(CString(u"Process"), m_assignment.get(), m_processTitleTextId, CVOKLookup()) == nullptr) {
    return ErrorFail();
  }
  return TRUE;
}

// Naming CVOKWindow skips the writing of the assignment guide in between; calling the direct base
// instead would bring it back.
BOOL CZIGQJProcessPolicy::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return CVOKWindow::WriteListedConfigs(block, parent);
}

CZIGQJProcessMailboxes::CZIGQJProcessMailboxes()
    : CZIGQJProcessPolicy(kClassID, kTitleTextID, new CZPQJAssignmentExchangeMailboxes(), kWelcomeFile,
                          kProcessTitleTextID, kConditionsPromptTextID) {}

CZIGQJProcessPublicFolders::CZIGQJProcessPublicFolders()
    : CZIGQJProcessPolicy(kClassID, kTitleTextID, new CZPQJAssignmentExchangePublicFolders(), kWelcomeFile,
                          kProcessTitleTextID, kConditionsPromptTextID) {}

// This kind has no conditions prompt text of its own and passes 0, where the other two pass a text
// ID.
CZIGQJProcessPSTFiles::CZIGQJProcessPSTFiles()
    : CZIGQJProcessPolicy(kClassID, kTitleTextID, new CZPQJAssignmentPSTFiles(), kWelcomeFile, kProcessTitleTextID, 0) {
}

BOOL CZIGQJProcessPSTFiles::CheckStepAvailable(CVOKWindowStep* step, CVOKObject* dialog) {
  if (!VOKCheckConditionsStepHasCondition(*this, step, GetShownBlock(), kNoConditionCode)) return FALSE;
  return CZIGVOKAssignment::CheckStepAvailable(step, dialog);
}

// --- Archive files chosen at once -----------------------------------------------------------------

CZWGQJProcessPSTFiles::CZWGQJProcessPSTFiles()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBQJPSTFilesActive), kTemplate, kTitleTextID) {
  // The server's records of its open archive files, ticked into the
  // records the guide holds.
  CVOKLookup source;
  source.AddClassItem(RUNTIME_CLASS(CZIBQJPSTServer));
  source.AddClassItem(RUNTIME_CLASS(CZIBQJPSTFilesActiveAssociated));
  // The destination starts from the parent and not from the block the page edits, so the ticks
  // land in the guide's records and the server's own list is only read from.
  CVOKLookup destination(CString(u"Parent!Class=13000224"));
  destination.AddClassItem(RUNTIME_CLASS(CZIBQJPSTFilesActiveAssociated));
  CZZVOKWindowList list;
  list.SetType(2);
  list.SetCheckboxes(TRUE);
  list.SetSort(TRUE);
  list.SetLookupSource(source);
  list.SetLookupDestination(destination);
  AddItemList(kFileList, list);
  AddItemButton(kAddButton, source, 1001, kFileList, 0, FALSE);
  // Next depends on the file list, where the page's ticks are made.
  GetDependsOn().Add(CVOKWindowGuide::kNext, kFileList, 0);
}

// --- The introduction ------------------------------------------------------------------------------

CZIGQJIntroduction::CZIGQJIntroduction() : CVOKWindowGuide(TRUE, kClassID, nullptr, kTitleTextID, TRUE) {
  SetWelcomeFile(CString(kWelcomeFile));
  // The welcome page shows text 1, so these pages go on with 2 and 3. The Done page is added last
  // because its writing carries out the chosen task.
  AddStepResourceText(CString(u"Text1"), CString(u"QK Wizard Introduction 2.dat"), kPageTitleTextID, 0, CVOKLookup(),
                      RUNTIME_CLASS(CZWGVOKText));
  AddStepResourceText(CString(u"Text2"), CString(u"QK Wizard Introduction 3.dat"), kPageTitleTextID, 0, CVOKLookup(),
                      RUNTIME_CLASS(CZWGVOKText));
  AddStep(CString(u"Done"), RUNTIME_CLASS(CZWGQJIntroductionDone), CVOKLookup(), -1);
  HideWelcomeDoNotShow();
  SetItemVisible(kHelp, FALSE);
}

CZWGQJIntroductionDone::CZWGQJIntroductionDone() : CVOKWindowStep(kClassID, nullptr, kTemplate, kTitleTextID) {
  // The name must match the lookup in the loop below, which binds the buttons to this item. The
  // choice is not saved with the page.
  AddDataItem(&m_choice, u"Choice", kItemNotSaved);
  // Values 0 to 4 go to controls 10126 to 10130: i = 3 binds 10129 to the value 3, which opens the
  // document. The template's button IDs must stay consecutive and in the order of the switch in
  // WriteListedConfigs.
  for (DWORD i = 0; i < kChoiceCount; ++i) {
    AddItem(kChoiceFirst + i, CVOKLookup(CString(u"Choice")), static_cast<INT>(i));
  }
}

BOOL CZWGQJIntroductionDone::WriteListedConfigs(CVOKInfoBlock* /*block*/, CVOKObject* parent) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, parent);
  if (dialog == nullptr) return ErrorFail();
  CloseWorkingWindow();
  if (CVOKDlgWnd* top = dialog->GetTopLevelDialog(); top != nullptr && top->GetSafeHwnd() != nullptr) {
    ShowWindow(top->GetSafeHwnd(), SW_HIDE);
  }
  CVOKMMCConsoleInterface* console = VOKApplicationConsole();
  if (console == nullptr) return ErrorFail();
  // MMC has a snap-in fill in a scope item's children when the item is expanded, so this comes
  // before the searches for nodes below.
  console->ExpandScopeItem(console);
  switch (m_choice.GetValue()) {
    case 0: {
      CVOKMMCNode* node = console->FindNodeOfWindowClass(console, RUNTIME_CLASS(CZWMMCQJPSTServers));
      if (node == nullptr) return ErrorFail();
      if (!node->CreateNewBlock(node->GetInfoBlock())) return ErrorFailFrom(node);
      break;
    }
    case 1:
    // Both Exchange buttons lead to the same command. The node is selected before its menu item is
    // run, and the item is found by its text ID, so that ID must stay the one the menu uses.
    case 2: {
      CVOKMMCNode* node = console->FindNodeOfWindowClass(console, RUNTIME_CLASS(CZWMMCQJExchangeServers));
      if (node == nullptr) return ErrorFail();
      node->SelectInConsole();
      node->RunMenuItemByText(kAddExchangeServerText);
      break;
    }
    case 3: {
      // The document's path is the text with its placeholders resolved.
      CVOKString path;
      path.LoadResourceText(kDocumentText, this, FALSE);
      // An empty result means there is no document to open, so the page fails before the file
      // system is asked.
      if (path.IsEmpty()) return ErrorFail();
      CVOKFileSystem files;
      CZIBVOKFile document;
      document.SetFullPath(path.GetCString());
      DWORD processId = 0;
      if (!files.FileOpenHTML(&document, &processId)) return ErrorFailFrom(&files);
      break;
    }
    // The fifth button, value 4, ends here with nothing to start, as does a larger value given to
    // SetChoice.
    default: break;
  }
  return TRUE;
}
