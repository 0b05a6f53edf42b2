// The windows of a service of the suite: the tabbed service window of the
// console with its main, control, log, processing and master tabs, its refresh
// action, and the prompt that asks whether to update the console.
//
// This file defines what service_windows.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/service/resources/.
#include "windows/service/service_windows.h"

#include "dialog/controls/lists/list_box.h"
#include "dialog/host/dlg_wnd.h"
#include "core/seams.h"
#include "core/containers/infoblock_lock.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/pickers.h"
#include "platform/win32/clock.h"
#include "service/app.h"
#include "service/assignments_processor.h"
#include "service/communications/communications_request.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_processor.h"
#include "service/communications/service_master_requests.h"
#include "service/service_block.h"
#include "service/service_control.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "windows/window_lookups.h"
#include "infoblock/block/block_display.h"

// Shows one service in a tabbed window and lets the user command it, read its log and manage the
// services reporting to a master. The window builds its tabs on the first read from what the
// service contains, then reads the status and lists before the base class does. Buttons reach a
// tab's OnItemCommand, which runs a temporary action on the shown block and then tells the control
// concerned to take its value again. The status text is shared: the control tab hands it up to the
// window that holds it. The background refresh starts when the dialog is ready and must be stopped
// before the window goes.
IMPLEMENT_DYNCREATE(CZAVOKServiceWindowRefresh, CVOKAction)
IMPLEMENT_DYNCREATE(CZWIBVOKService, CVOKWindowTabbed)
IMPLEMENT_DYNCREATE(CZWTVOKServiceMain, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKServiceControl, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKServiceLog, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKServiceProcessing, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKServiceMaster, CVOKWindowStep)

namespace {

// The registration pages of the installation guide.
constexpr DWORD kAdminRegistrationPageID = 17000309;
// Both numbers repeat the class ids of the two register steps in the guide's header. If one
// changes there and not here, the registry finds no such page and the registration tab is dropped
// without an error.
constexpr DWORD kEnterpriseRegistrationPageID = 17000310;
// The classes of mailboxes and public folders.
constexpr DWORD kMailboxClassID = 13000047;
constexpr DWORD kPublicFolderClassID = 13000028;

// "<%name%>": the named value of the shown block.
CString Placeholder(const char16_t* name) { return CString(u"<%") + CString(name) + CString(u"%>"); }

// The block is both the one the action runs on and the action's object. A destination that is not
// an info block is passed on as null by the downcast, not reported.
BOOL RunOn(CVOKInfoBlock& block, const CRuntimeClass* actionClass, CVOKObject* destination = nullptr) {
  CVOKPtrRuntimeClass holder;
  holder.Attach(actionClass);
  return VOKRunTempAction(block, holder, &block, DYNAMIC_DOWNCAST(CVOKInfoBlock, destination), nullptr);
}

// Wraps a freshly made condition or exception in a holder, so that it can be created right in the
// argument of AddItemCondition or AddItemException.
CVOKPtrAutoDeleteObject Made(CVOKObject* object) {
  CVOKPtrAutoDeleteObject holder;
  holder.HoldObject(object, TRUE);
  return holder;
}

// The first block of the class at any level below the block.
CVOKInfoBlock* FindBelow(CVOKInfoBlock& block, const CRuntimeClass* blockClass) {
  // The search goes depth first and never tests the starting block itself. A match deep below
  // sub-block 0 is therefore returned before a match that is sub-block 1, and a matching block
  // wins over those inside it.
  for (INT i = 0; i < block.GetSubBlockCount(); ++i) {
    CVOKInfoBlock* sub = block.GetSubBlockAt(i);
    if (sub == nullptr) continue;
    if (sub->IsKindOf(blockClass)) return sub;
    if (CVOKInfoBlock* found = FindBelow(*sub, blockClass)) return found;
  }
  return nullptr;
}

// The master's list of the services that report to it: its communications
// processor's "Services" list. Null when the master names no server.
CZIBVOKCommunicationsProcessorMasterServicesExternal* ServicesOf(CZIBVOKServiceMaster& master, BOOL* noServer) {
  *noServer = FALSE;
  CVOKInfoBlock* server = master.GetServerService();
  CVOKString name;
  // A missing server block, an unreadable name and an empty name all count as no server. The null
  // results further down leave noServer FALSE, which lets RefreshServices report the two cases
  // with different errors.
  if (server == nullptr || !server->ReadNamedValue(CString(u"displayName"), &name) || name.GetCString().IsEmpty()) {
    *noServer = TRUE;
    return nullptr;
  }
  auto* processor =
      DYNAMIC_DOWNCAST(CZPVOKCommunicationsProcessorMaster,
                       master.FindSubBlockOfClass(RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster), FALSE, TRUE));
  if (processor == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKCommunicationsProcessorMasterServicesExternal,
                          FindBelow(*processor, RUNTIME_CLASS(CZIBVOKCommunicationsProcessorMasterServicesExternal)));
}

}  // namespace

// --- The refresh ---------------------------------------------------------------------------------

CZAVOKServiceWindowRefresh::CZAVOKServiceWindowRefresh(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKService));
}

BOOL CZAVOKServiceWindowRefresh::Execute(CVOKObject* /*object*/) { return TRUE; }

// --- The service window --------------------------------------------------------------------------

CZWIBVOKService::CZWIBVOKService() : CVOKWindowTabbed(kClassID, RUNTIME_CLASS(CZIBVOKService), kTitleTextID) {
  // The refresh is a member and is also hung in the window's block tree, so its lifetime is the
  // window's own.
  AddSubBlock(&m_refresh, 0);
  AddDataItem(&m_serviceStatus, u"ServiceStatus", 0);
}

// Members are destroyed after this body, so the refresh is stopped while it still exists. This
// also covers a window that goes away without OnDialogClose having been called.
CZWIBVOKService::~CZWIBVOKService() { m_refresh.StopAndWait(TRUE, nullptr); }

// Prepares everything the tabs show and hands over to the base class last. It may run more than
// once for a window, so each addition is guarded and only the values are taken afresh.
BOOL CZWIBVOKService::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
  if (service == nullptr) return ErrorFail();
  if (!IsOnReadConfigList(VOKEditedPath(u""))) AddReadConfigLookup(VOKEditedPath(u""), TRUE, FALSE);
  // Tabs are added only while there are none. The choice thus rests on the service as it was at
  // the first read; a processor or registration it gains later brings no tab to this window.
  if (GetTabs().GetSubBlockCountDirect() == 0) {
    AddTab(CString(u"TabMain"), RUNTIME_CLASS(CZWTVOKServiceMain), CVOKLookup(), -1, 0);
    AddTab(CString(u"TabLog"), RUNTIME_CLASS(CZWTVOKServiceLog), CVOKLookup(), -1, 0);
    // The processing tab's own read fails for a service without an assignments processor, so the
    // tab is added only when the same search finds one.
    if (service->FindSubBlockOfClass(RUNTIME_CLASS(CZPVOKAssignmentsProcessor), FALSE, TRUE) != nullptr) {
      AddTab(CString(u"TabProcessing"), RUNTIME_CLASS(CZWTVOKServiceProcessing), CVOKLookup(), -1, 0);
    }
    if (auto* registration = DYNAMIC_DOWNCAST(
            CZIBVOKServiceMasterRegistration,
            service->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), FALSE, TRUE))) {
      mDWORD type;
      registration->ReadNamedValue(CString(u"Type"), &type);
      // Type 1 gives page 17000309 and type 2 gives 17000310. With any other value the page is 0,
      // the class registry is not asked and no registration tab appears.
      const DWORD page = type.GetValue() == 1   ? kAdminRegistrationPageID
                         : type.GetValue() == 2 ? kEnterpriseRegistrationPageID
                                                : 0;
      // The registration pages come with the installation guide; a page
      // whose class is not there is left out.
      if (const CRuntimeClass* pageClass = page != 0 ? ClassRegistryGetClass(page) : nullptr) {
        AddTab(CString(u"TabMasterRegistration"), pageClass, CVOKLookup(), -1, kRegistrationTitleTextID);
      }
    }
    // The master tab refuses a block that is not a master, so the class is tested before the tab
    // is added.
    if (service->IsKindOf(RUNTIME_CLASS(CZIBVOKServiceMaster))) {
      AddTab(CString(u"TabMaster"), RUNTIME_CLASS(CZWTVOKServiceMaster), CVOKLookup(), -1, 0);
    }
  }
  CVOKString path;
  service->ReadNamedValue(CString(u"ExecutableFullPath"), &path);
  // The member is assigned at each read but registered as a data item only once, under a name that
  // HasDataItem checks.
  m_executableFullPath = path.GetCString();
  if (!HasDataItem(u"ExecutableFullPath")) AddDataItem(&m_executableFullPath, u"ExecutableFullPath", 0);
  // The result is not looked at: a status that cannot be read does not keep the window from
  // opening.
  RunOn(*service, RUNTIME_CLASS(CZAVOKServiceStatusRead));
  for (const CRuntimeClass* listClass : {RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataAssignments),
                                         RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataThreadsRunning)}) {
    // The two lists are looked up by class at any depth. One that is missing is passed over, and a
    // failed read does not stop the window either.
    if (CVOKInfoBlock* list = FindBelow(*service, listClass)) VOKConfigReadIfNeeded(*list, CString(), FALSE);
  }
  return CVOKWindowTabbed::ReadListedConfigs(block, parent);
}

BOOL CZWIBVOKService::OnDialogReady(CVOKObject* /*dialog*/) {
  // Started here and not in the constructor, because the shown block is needed. Without one
  // nothing runs, and the dialog still opens.
  if (CVOKInfoBlock* shown = GetShownBlock()) m_refresh.Run(shown, TRUE);
  return TRUE;
}

void CZWIBVOKService::OnDialogClose() { m_refresh.StopAndWait(TRUE, nullptr); }

// --- Main tab ------------------------------------------------------------------------------------

CZWTVOKServiceMain::CZWTVOKServiceMain()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  SetItemText(kAccount, Placeholder(u"SummaryADAccount"));
  SetItemText(kAccountDisplay, Placeholder(u"SummaryADDisplay"));
  SetItemText(kAccountEmail, Placeholder(u"SummaryADEmail"));
  // The dotted path steps from the service to its server and on to the share, where the plain
  // names are read from the service itself.
  SetItemText(kShare, CString(u"<%ServerService.ShareService.FullPath%>"));
  SetItemText(kFolder, Placeholder(u"ExecutableFolder"));
  SetItemText(kProgram, CString(u"<%ServiceExecutableFilename%>"));
  SetItemText(kVersion, Placeholder(u"SummaryVersion"));
}

// --- Control tab ---------------------------------------------------------------------------------

CZWTVOKServiceControl::CZWTVOKServiceControl()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  SetItemText(kVersion, Placeholder(u"SummaryVersion"));
  SetItemText(kStatus, Placeholder(u"SummaryStatus"));
  // The custom buttons carry no action of their own; a press arrives in OnItemCommand, which picks
  // the action by control id.
  for (DWORD control : {kStartButton, kStopButton, kPauseButton, kContinueButton})
    AddItemButtonCustom(control, 1007, 0);
  AddItemCondition(kStartButton, Made(new CZCVOKServiceStopped), CVOKLookup());
  // Stop is ruled by an exception for the stopped state, where the others each need one given
  // state. It is thus not tied to a running service: a paused one can be stopped too.
  AddItemException(kStopButton, Made(new CZEVOKServiceStopped), CVOKLookup());
  AddItemCondition(kPauseButton, Made(new CZCVOKServiceRunning), CVOKLookup());
  AddItemCondition(kContinueButton, Made(new CZCVOKServicePaused), CVOKLookup());
}

// Turns the pressed button into an action class and the status that action should lead to, runs
// the action, then waits for that status. Start and Continue differ in the action but both expect
// running.
BOOL CZWTVOKServiceControl::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* /*chosen*/) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, GetShownBlock());
  if (service == nullptr || button == nullptr) return ErrorFail();
  const CRuntimeClass* command = nullptr;
  DWORD expected = CZIBVOKService::kStatusUnknown;
  switch (button->GetID()) {
    case kStartButton:
      command = RUNTIME_CLASS(CZAVOKServiceStart);
      expected = CZIBVOKService::kStatusRunning;
      break;
    case kStopButton:
      command = RUNTIME_CLASS(CZAVOKServiceStop);
      expected = CZIBVOKService::kStatusStopped;
      break;
    case kPauseButton:
      command = RUNTIME_CLASS(CZAVOKServicePause);
      expected = CZIBVOKService::kStatusPaused;
      break;
    case kContinueButton:
      command = RUNTIME_CLASS(CZAVOKServiceContinue);
      expected = CZIBVOKService::kStatusRunning;
      break;
    default: return TRUE;
  }
  // A refused command returns here with the service's error, before any waiting. Once it is
  // accepted the method succeeds, even if the expected status is not reached within the bound.
  if (!RunOn(*service, command)) return ErrorFailFrom(service);
  RefreshStatus(dialog, service, expected);
  return TRUE;
}

void CZWTVOKServiceControl::RefreshStatus(CVOKObject* dialog, CZIBVOKService* service, DWORD expected) {
  if (service == nullptr) return;
  // The manager reports the change as it comes: the status is read until it
  // is the one the command leads to, within a bound; a service that takes
  // longer shows the status it has reached.
  const ULONGLONG start = GetTickCount64();
  // The status is read before the first test, so it is taken at least once even when the service
  // is already there. The time is checked between reads, so one slow read can overrun
  // kStatusWaitMs. Sleep holds up the calling thread, which is why the bound matters.
  for (;;) {
    RunOn(*service, RUNTIME_CLASS(CZAVOKServiceStatusRead));
    if (service->GetServiceStatus() == expected || GetTickCount64() - start >= kStatusWaitMs) break;
    Sleep(kStatusPollMs);
  }
  CVOKString status;
  service->ReadNamedValue(CString(u"SummaryStatus"), &status);
  // The service window holds the status the control shows.
  for (CVOKInfoBlock* up = GetParent(); up != nullptr; up = up->GetParent()) {
    if (auto* window = DYNAMIC_DOWNCAST(CZWIBVOKService, up)) {
      window->SetServiceStatusText(status.GetCString());
      break;
    }
  }
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host != nullptr && host->GetDialogHwnd() != nullptr) {
    // Sent after the window has its new text, because the control takes its value when the message
    // arrives. SendMessageW returns only once the message has been handled.
    SendMessageW(host->GetDialogHwnd(), WM_VOK_SET_CONTROL_VALUE, kStatus, 0);
  }
}

// --- Log tab -------------------------------------------------------------------------------------

CZWTVOKServiceLog::CZWTVOKServiceLog()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  AddItemListBox(kLogList, VOKEditedPath(u"ServiceLog.LogReportFileDisplayEvents"), 32, 0);
  AddItemButton(kExportButton, CVOKLookup(), 1025, kLogList, 0, FALSE);
  AddItemButtonCustom(kClearButton, 1007, 0);
  AddItemButtonCustom(kRefreshButton, 1007, 0);
}

BOOL CZWTVOKServiceLog::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  // A service that keeps no log (yet) shows an empty list.
  const BOOL hasLog = VOKFindByLookup(this, VOKEditedPath(u"ServiceLog"), FALSE) != nullptr;
  // The source is set at each read, in both directions: a log that has appeared since the last
  // read is picked up, and one that has gone gives way to the empty source.
  if (CZZVOKWindowItem* lines = GetItem(kLogList)) {
    CVOKLookup none;
    none.AddPathText(CString(u"NULL"));
    lines->SetLookupSource(hasLog ? VOKEditedPath(u"ServiceLog.LogReportFileDisplayEvents") : none);
  }
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

BOOL CZWTVOKServiceLog::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* /*chosen*/) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, GetShownBlock());
  // Without a dialog, button or service the press is passed over as a success, where the control
  // tab would fail.
  if (host == nullptr || button == nullptr || service == nullptr) return TRUE;
  auto* lines = DYNAMIC_DOWNCAST(CVOKDlgCtrlListBox, host->FindCtrl(kLogList));
  if (button->GetID() == kClearButton) {
    // Any answer but Yes ends as cancelled, before the file or the list is touched.
    if (VOKShowMessageBoxYesNo(*this, kClearQuestion) != IDYES) return ErrorFailCancelled();
    // The log is looked up again at the press, since it may have come or gone since the tab was
    // read. With no log nothing is deleted, and the list is still updated.
    if (auto* log = DYNAMIC_DOWNCAST(CZIBVOKFile, VOKFindByLookup(this, VOKEditedPath(u"ServiceLog"), FALSE))) {
      CVOKFileSystem fileSystem;
      // A failed deletion is shown to the user but does not end the command; the list is updated
      // all the same and the method returns TRUE.
      if (!fileSystem.FileDelete(log)) VOKShowErrors(&fileSystem, 0);
    }
    if (lines != nullptr) lines->SetValue(nullptr);
  } else if (button->GetID() == kRefreshButton) {
    if (lines != nullptr) {
      // The old lines are cleared before the list is given its value again, so that they do not
      // remain beside the new ones.
      lines->ResetContent();
      lines->SetValue(nullptr);
    }
  }
  return TRUE;
}

// --- Processing tab ------------------------------------------------------------------------------

CZWTVOKServiceProcessing::CZWTVOKServiceProcessing()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {}

BOOL CZWTVOKServiceProcessing::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
  auto* processor =
      service != nullptr
          ? DYNAMIC_DOWNCAST(CZPVOKAssignmentsProcessor,
                             service->FindSubBlockOfClass(RUNTIME_CLASS(CZPVOKAssignmentsProcessor), FALSE, TRUE))
          : nullptr;
  if (processor == nullptr) return ErrorFail();
  // The assignment list's presence marks that the items were built. They are made here and not in
  // the constructor because the heading depends on the processor, which is known only once a
  // service is read.
  if (GetItem(kAssignmentList) == nullptr) {
    CZZVOKWindowList assignments;
    assignments.SetLookupSource(VOKEditedPath(u"AssignmentsProcessor.12000108"));
    AddItemList(kAssignmentList, assignments);
    // The heading names the objects the processor works on.
    DWORD heading = 15000885;
    const CRuntimeClass* objects = processor->GetObjectClass();
    // The null test matters: a class id that is not registered may also give null, and two nulls
    // would compare equal and choose the wrong heading. Mailboxes get 15000884, public folders
    // 15000886, and anything else keeps 15000885.
    if (objects != nullptr && objects == ClassRegistryGetClass(kMailboxClassID)) heading = 15000884;
    if (objects != nullptr && objects == ClassRegistryGetClass(kPublicFolderClassID)) heading = 15000886;
    CZZVOKWindowList threads;
    threads.SetLookupSource(VOKEditedPath(u"AssignmentsProcessor.13000361"));
    threads.GetColumns().AddColumnDisplayName(heading);
    AddItemList(kThreadList, threads);
    AddItemCondition(kAssignmentList, Made(new CZCVOKServiceRunning), CVOKLookup());
    AddItemCondition(kThreadList, Made(new CZCVOKServiceRunning), CVOKLookup());
  }
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

// --- Master tab ----------------------------------------------------------------------------------

CZWTVOKServiceMaster::CZWTVOKServiceMaster()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKServiceMaster), kTemplate, kTitleTextID) {}

BOOL CZWTVOKServiceMaster::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* master = DYNAMIC_DOWNCAST(CZIBVOKServiceMaster, block);
  if (master == nullptr) return ErrorFail();
  // Later reads find the service list in place and skip the building, so columns and buttons are
  // not added twice.
  if (GetItem(kServiceList) == nullptr) {
    CZZVOKWindowList list;
    list.SetLookupSource(VOKEditedPath(u"12000120.13000480.SubBlocks!Class=13000472"));
    CVOKWindowColumns& columns = list.GetColumns();
    // Each column reads from the entry of its own row, not from the master that the window shows.
    columns.AddColumn(15001791, kColumnText, VOKOwnItem(u"InSenderDisplayName"));
    columns.AddColumn(15001793, kColumnText, VOKOwnItem(u"ExtraData.UniqueObjectProcessed.DisplayName"));
    columns.AddColumn(15001792, kColumnTime, VOKOwnItem(u"LastSynchronizationTime"));
    AddItemList(kServiceList, list);
    // Remove and Sync are tied to the list and work on the rows handed over as chosen. Refresh is
    // tied to no list and ignores them.
    AddItemButtonCustom(kRemoveButton, 1003, kServiceList);
    AddItemButtonCustom(kSyncButton, 1016, kServiceList);
    AddItemButtonCustom(kRefreshButton, 1007, 0);
    AddItemButton(kSelectAllButton, CVOKLookup(), 1021, kServiceList, 0, FALSE);
    AddItemButton(kSelectNoneButton, CVOKLookup(), 1022, kServiceList, 0, FALSE);
  }
  BOOL noServer = FALSE;
  // A master without a server or list still opens its tab; noServer is not used here. Only an
  // explicit refresh reports it.
  if (auto* services = ServicesOf(*master, &noServer)) VOKConfigReadIfNeeded(*services, CString(), FALSE);
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

BOOL CZWTVOKServiceMaster::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) {
  if (button == nullptr) return ErrorFail();
  switch (button->GetID()) {
    case kRemoveButton: return RemoveServices(dialog, button, chosen);
    case kSyncButton: return SyncServices(dialog, button, chosen);
    case kRefreshButton: return RefreshServices(dialog, button, chosen);
    default: return TRUE;
  }
}

BOOL CZWTVOKServiceMaster::RemoveServices(CVOKObject* dialog, CZZVOKWindowItem* /*button*/, CVOKArrayPtr* chosen) {
  return SendRequest(dialog, chosen, TRUE);
}

BOOL CZWTVOKServiceMaster::SyncServices(CVOKObject* dialog, CZZVOKWindowItem* /*button*/, CVOKArrayPtr* chosen) {
  return SendRequest(dialog, chosen, FALSE);
}

// Removal and synchronisation share this path: same checks, same action, a different request
// object. Both requests live on the stack, so the action has to be done with the chosen one when
// RunOn returns.
BOOL CZWTVOKServiceMaster::SendRequest(CVOKObject* dialog, CVOKArrayPtr* chosen, BOOL remove) {
  // An empty choice fails at once, so no request without services is ever sent.
  if (chosen == nullptr || chosen->GetCount() == 0) return ErrorFailNullObject();
  CZIBVOKServiceMasterRequestServicesRemove removal;
  CZIBVOKServiceMasterRequestServicesSync sync;
  CZIBVOKCommunicationsInfo& request =
      remove ? static_cast<CZIBVOKCommunicationsInfo&>(removal) : static_cast<CZIBVOKCommunicationsInfo&>(sync);
  CZIBVOKCommunicationsInfos* list = remove ? removal.GetServices() : sync.GetServices();
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, GetShownBlock());
  if (service == nullptr || list == nullptr) return ErrorFail();
  INT added = 0;
  for (INT i = 0; i < chosen->GetCount(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(chosen->GetAt(i)));
    if (entry != nullptr && list->AddSubBlock(entry) != nullptr) ++added;
  }
  // All or nothing: if three rows are chosen and one is not an info block or cannot be added,
  // added is 2 and the method fails before anything is sent.
  if (added != chosen->GetCount()) return ErrorFail();
  if (!RunOn(*service, RUNTIME_CLASS(CZAVOKCommunicationsRequestFileService), &request)) {
    return ErrorFailFrom(service);
  }
  const CString result = request.GetOutResultText().GetCString();
  // After a removal the list is refreshed first, so the message appears over a list already up to
  // date; after a synchronisation the message comes first. A failed refresh does not fail the
  // command, since the request has already been carried out. Neither branch uses chosen after
  // this, as the refresh empties the master's list.
  if (remove) {
    RefreshServices(dialog, nullptr, nullptr);
    if (!result.IsEmpty()) VOKShowMessageBox(result, MB_OK | MB_ICONINFORMATION, nullptr);
  } else {
    if (!result.IsEmpty()) VOKShowMessageBox(result, MB_OK | MB_ICONINFORMATION, nullptr);
    RefreshServices(dialog, nullptr, nullptr);
  }
  return TRUE;
}

// Forces a fresh read of the master's services: empties the list, marks it unread, reads it and
// tells the control. SendRequest calls it with null for button and chosen, so neither may be
// relied on here.
BOOL CZWTVOKServiceMaster::RefreshServices(CVOKObject* dialog, CZZVOKWindowItem* /*button*/, CVOKArrayPtr* /*chosen*/) {
  auto* master = DYNAMIC_DOWNCAST(CZIBVOKServiceMaster, GetShownBlock());
  if (master == nullptr) return ErrorFail();
  BOOL noServer = FALSE;
  CZIBVOKCommunicationsProcessorMasterServicesExternal* services = ServicesOf(*master, &noServer);
  if (noServer) return ErrorFailNullObject();
  if (services == nullptr) return ErrorFail();
  // Emptied before the read, so that services no longer reported do not linger and the others are
  // not listed twice.
  services->RemoveAllSubBlocks();
  const mBOOL notRead(FALSE);
  // VOKConfigReadIfNeeded goes by this mark. Left at TRUE, the list just emptied would count as
  // read and stay empty.
  services->SetDataItemValue(CString(u"ConfigHasBeenRead"), &notRead);
  if (!VOKConfigReadIfNeeded(*services, CString(), FALSE)) return ErrorFailFrom(services);
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host != nullptr && host->GetDialogHwnd() != nullptr) {
    // Reached only after a successful read. With no dialog window the blocks are still refreshed
    // and the method succeeds.
    SendMessageW(host->GetDialogHwnd(), WM_VOK_SET_CONTROL_VALUE, kServiceList, 0);
  }
  return TRUE;
}
