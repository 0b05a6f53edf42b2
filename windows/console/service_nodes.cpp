// The console nodes of one service of the suite: the service node, which
// follows whether the service is installed, and the row that shows the
// service's status. Both offer the service's commands (edit, log, start, stop,
// pause, continue, install, uninstall) gated by its state.
//
// This file defines what service_nodes.h declares.
#include "windows/console/service_nodes.h"

#include "infoblock/rules/block_rules.h"
#include "platform/ui/pickers.h"
#include "service/install/service_uninstall.h"
#include "service/service_block.h"
#include "service/service_control.h"
#include "service/service_process.h"
#include "system/shares/storage_locations.h"
#include "windows/console/mmc_node.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/block_values.h"

// Ties two console nodes to the state of one service block. The service node checks whether the
// service exists, stores the answer in m_installed, and turns its children and rows on or off to
// match. The status row, a result node of the service node, reads the live status and the
// program's file version, and writes that version back to the shared service block. A command
// finished on the row is passed up to the service node's handler, so the parent reacts as if the
// command had been run there. Menu text IDs link the two halves: they name the items when the menu
// is built and identify the command once it has run.
IMPLEMENT_DYNCREATE(CZWMMCVOKService, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCVOKServiceStatus, CVOKWindowMMCNode)

namespace {

CVOKObject* ClassIDObject(DWORD classId) { return new mDWORD(classId); }

// Evaluates the condition of the class on the block; FALSE when it does not
// hold or cannot be evaluated.
BOOL ConditionHolds(CVOKCondition& condition, CVOKInfoBlock* block) {
  BOOL answer = FALSE;
  if (!condition.EvaluateObject(block, &answer)) return FALSE;
  return answer;
}

// Both nodes use the same three headings, so a row lines up with the node above it. Only the
// source of the version differs: the service node passes SummaryVersion, the row
// ServiceFile.FileVersion.
void AddColumns(CVOKWindowColumns& columns, const char16_t* versionLookup) {
  columns.AddColumn(CZWMMCVOKService::kStatusHeading, 1, CVOKLookup(CString(u"SummaryStatus")));
  columns.AddColumn(CZWMMCVOKService::kVersionHeading, 1, CVOKLookup(CString(versionLookup)));
  columns.AddColumn(CZWMMCVOKService::kServerHeading, 1, CVOKLookup(CString(u"ServerService.DisplayName")));
}

}  // namespace

// --- The service node --------------------------------------------------------------------------

CZWMMCVOKService::CZWMMCVOKService()
    : CZWMMCVOKService(kClassID, RUNTIME_CLASS(CZIBVOKService), kInstallWindow, kCaptionDisplayName) {}

CZWMMCVOKService::CZWMMCVOKService(DWORD classId, const CRuntimeClass* nodeClass, DWORD /*installWindowClassId*/,
                                   DWORD captionId)
    : CVOKWindowMMCNode(classId, nodeClass, nullptr, captionId) {
  AddResultNodeClass(CZWMMCVOKServiceStatus::kClassID, FALSE, CVOKLookup());
  AddColumns(GetColumns(), u"SummaryVersion");
  AddServiceMenu(GetMainMenu(), TRUE);
}

// Static, so that the status row, which is not derived from this class, can fill its own menu with
// the same commands. Each gate is attached by the text ID of its item.
void CZWMMCVOKService::AddServiceMenu(CVOKMenuItem& menu, BOOL gateEdit) {
  menu.AddItem(kEditText, CVOKMMCNode::kMenuEdit, CVOKLookup(), ClassIDObject(kServiceWindow));
  // The service node passes TRUE and the row FALSE, so on the row the edit item carries no
  // condition.
  if (gateEdit) menu.AddItemEnabledCondition(kEditText, RUNTIME_CLASS(CZCVOKServiceExists));
  menu.AddItem(kLogText, CVOKMMCNode::kMenuEdit, CVOKLookup(RUNTIME_CLASS(CZIBVOKServiceLog)), nullptr);
  menu.AddItemEnabledCondition(kLogText, RUNTIME_CLASS(CZCVOKServiceExists));
  menu.AddSeparator();
  menu.AddItem(kStartText, CVOKMMCNode::kMenuRunAction, CVOKLookup(), ClassIDObject(CZAVOKServiceStart::kClassID));
  menu.AddItemEnabledCondition(kStartText, RUNTIME_CLASS(CZCVOKServiceStopped));
  menu.AddItem(kStopText, CVOKMMCNode::kMenuRunAction, CVOKLookup(), ClassIDObject(CZAVOKServiceStop::kClassID));
  menu.AddItemEnabledCondition(kStopText, RUNTIME_CLASS(CZCVOKServiceRunning));
  menu.AddItem(kPauseText, CVOKMMCNode::kMenuRunAction, CVOKLookup(), ClassIDObject(CZAVOKServicePause::kClassID));
  menu.AddItemEnabledCondition(kPauseText, RUNTIME_CLASS(CZCVOKServiceRunning));
  // Continue runs the same action class as Start. Only the gate differs: Start needs a stopped
  // service, Continue a paused one.
  menu.AddItem(kContinueText, CVOKMMCNode::kMenuRunAction, CVOKLookup(), ClassIDObject(CZAVOKServiceStart::kClassID));
  menu.AddItemEnabledCondition(kContinueText, RUNTIME_CLASS(CZCVOKServicePaused));
  menu.AddSeparator();
  menu.AddItem(kInstallText, CVOKMMCNode::kMenuEdit, CVOKLookup(), ClassIDObject(kInstallWindow));
  // Install takes an exception where the other gated items take a condition, because it is meant
  // for the opposite case: a service that does not exist yet.
  menu.AddItemEnabledException(kInstallText, RUNTIME_CLASS(CZEVOKServiceExists));
  menu.AddItem(kUninstallText, CVOKMMCNode::kMenuEdit, CVOKLookup(), ClassIDObject(kUninstallWindow));
  menu.AddItemEnabledCondition(kUninstallText, RUNTIME_CLASS(CZCVOKServiceExists));
}

BOOL CZWMMCVOKService::CheckService(CVOKMMCNode* node, BOOL ask) {
  if (node == nullptr) return ErrorFail();
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, node->GetInfoBlock());
  if (service == nullptr) return ErrorFail();
  CZCVOKServiceExists exists;
  const BOOL installed = ConditionHolds(exists, service);
  // Stored before either branch, so IsInstalled() is already current when a declined or failed
  // update ends the method further down.
  m_installed.SetValue(installed);
  if (!installed) {
    node->NotePane(kNotInstalledNote);
    node->SetScopeChildrenFlag(FALSE);
    node->SetFillResultsFlag(FALSE);
    node->ClearScopeNodes();
    node->ClearResultNodes(TRUE);
    return TRUE;
  }
  // Note 0 takes the place of the not-installed note. Only the flags are turned back on here;
  // nodes cleared earlier are put back by OnMenuCommand.
  node->NotePane(0);
  node->SetScopeChildrenFlag(TRUE);
  node->SetFillResultsFlag(TRUE);
  if (!ask) return TRUE;
  CZCVOKServiceUpdateRequired update;
  // The question appears only when an update is required, since the right side is not evaluated
  // otherwise. Answering no still returns TRUE: the check itself succeeded.
  if (ConditionHolds(update, service) && VOKShowMessageBoxYesNo(*service, kUpdateQuestion) == IDYES) {
    CVOKPtrRuntimeClass actionClass;
    actionClass.Attach(RUNTIME_CLASS(CZAVOKServiceUpdate));
    if (!VOKRunTempAction(*service, actionClass, service, nullptr, nullptr)) return ErrorFailFrom(service);
  }
  return TRUE;
}

BOOL CZWMMCVOKService::UpdateConsole(CVOKMMCNode* node) {
  CheckService(node, FALSE);
  return TRUE;
}

BOOL CZWMMCVOKService::OnShowResultView(CVOKMMCNode* node) {
  CheckService(node, FALSE);
  return TRUE;
}

void CZWMMCVOKService::OnMenuCommand(CVOKMMCNode* node, BOOL result, CVOKMenuItem* item) {
  // A failed or cancelled command changes nothing, not even the views.
  if (node == nullptr || item == nullptr || !result) return;
  const DWORD text = item->GetTextID();
  // Of the menu's commands only these two change whether the service exists. After a start or
  // stop, for example, the code goes straight to UpdateViews.
  if (text == kInstallText || text == kUninstallText) {
    // Uses the default ask = TRUE, so an install can be followed directly by the update question.
    CheckService(node);
    if (!IsInstalled()) {
      node->ClearScopeNodes();
      node->ClearResultNodes(TRUE);
    } else {
      // Each list is filled only when its count is 0, so nodes that are already present are not
      // added a second time.
      if (node->GetScopeChildren().GetCount() == 0) node->InsertScopeChildren();
      if (node->GetResultChildren().GetCount() == 0) node->ShowResults(TRUE);
    }
    node->SelectInConsole();
  }
  node->UpdateViews();
}

// --- The status row ----------------------------------------------------------------------------

CZWMMCVOKServiceStatus::CZWMMCVOKServiceStatus(DWORD classId, const mDWORD& /*installWindowClassId*/)
    : CVOKWindowMMCNode(classId, RUNTIME_CLASS(CZIBVOKService), nullptr, kCaptionTextID) {
  SetNodeLookup(CVOKLookup(RUNTIME_CLASS(CZIBVOKService)));
  AddColumns(GetColumns(), u"ServiceFile.FileVersion");
  CZWMMCVOKService::AddServiceMenu(GetMainMenu(), FALSE);
  GetMainMenu().AddSeparator();
  GetMainMenu().AddItem(kRefreshTextID, CVOKMMCNode::kMenuRefresh, CVOKLookup(), nullptr);
}

BOOL CZWMMCVOKServiceStatus::RefreshStatus(IVOKMMCServedNode* node) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, node != nullptr ? node->GetInfoBlock() : nullptr);
  if (service == nullptr) return ErrorFail();
  // Drops the path of the previous refresh first, so an early return or a service without a
  // program does not leave an old file behind.
  m_serviceFile.SetFullPath(CString());
  CVOKPtrRuntimeClass readStatus;
  readStatus.Attach(RUNTIME_CLASS(CZAVOKServiceStatusRead));
  if (!VOKRunTempAction(*service, readStatus, service, nullptr, nullptr)) return ErrorFailFrom(service);
  // The version is the program's the machine starts for the service (the
  // installation leaves it at "ExecutableFullPath"; a machine may run it
  // from elsewhere); a service the machine does not know has none.
  CString program;
  // A status of not found skips the path read. A failed read is not fatal: its errors are cleared
  // and program is emptied, so both cases reach the fallback below.
  if (service->GetServiceStatus() != CZIBVOKService::kStatusNotFound && !VOKServiceReadProgramPath(*service, program)) {
    service->ClearErrors();
    program = CString();
  }
  CVOKPtrAutoDeleteObject path;
  if (program.IsEmpty() && service->GetComputedValue(CString(u"ExecutableFullPath"), path) &&
      path.GetPtr() != nullptr) {
    CVOKString text;
    path.GetPtr()->GetDisplayText(text, CString());
    program = text.GetCString();
  }
  if (!program.IsEmpty()) {
    m_serviceFile.SetFullPath(program);
    CVOKPtrRuntimeClass readVersion;
    readVersion.Attach(RUNTIME_CLASS(CZAVOKFileReadVersion));
    if (!VOKRunTempAction(*service, readVersion, &m_serviceFile, nullptr, nullptr)) return ErrorFailFrom(service);
    // The service node's rows show the service's version as its summary.
    CVOKString version;
    // A missing or empty version leaves the ServiceVersion already in the block as it was.
    if (CVOKObject* read = m_serviceFile.GetDataItem(CString(u"FileVersion")); read != nullptr && !read->IsEmpty()) {
      read->GetDisplayText(version, CString());
      service->SetDataItemValue(CString(u"ServiceVersion"), &version);
    }
    m_serviceFile.ClearErrors();
  }
  // Errors collected by steps that were allowed to fail must not stay on the shared block after a
  // successful refresh.
  service->ClearErrors();
  return TRUE;
}

BOOL CZWMMCVOKServiceStatus::ReloadNodeData(IVOKMMCServedNode* node) { return RefreshStatus(node); }

BOOL CZWMMCVOKServiceStatus::OnShowResultView(CVOKMMCNode* node) { return RefreshStatus(node); }

// There is no result to return here, so a failed refresh drops the window's errors and the row is
// still added.
void CZWMMCVOKServiceStatus::OnResultNodeAdded(CVOKMMCNode* node) {
  if (!RefreshStatus(node)) ClearErrors();
}

BOOL CZWMMCVOKServiceStatus::OnHideNode(CVOKMMCNode* node) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, node != nullptr ? node->GetInfoBlock() : nullptr);
  if (service == nullptr) return ErrorFail();
  VOKInterfaceClose(*service, FALSE);
  return StopAutomaticRefresh(node);
}

void CZWMMCVOKServiceStatus::OnMenuCommand(CVOKMMCNode* node, BOOL result, CVOKMenuItem* item) {
  if (node == nullptr || !result) return;
  node->UpdateViews();
  CVOKMMCNode* parent = node->GetParentNode();
  if (parent == nullptr) return;
  // Comes last because the parent may clear its result nodes after an uninstall, and this row is
  // one of them; node is not used after this call. A null item is passed on and ignored by the
  // parent's own check.
  if (auto* serviceWindow = DYNAMIC_DOWNCAST(CZWMMCVOKService, parent->GetWindow())) {
    serviceWindow->OnMenuCommand(parent, result, item);
  }
}
