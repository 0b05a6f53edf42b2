// The removal of an installed service (stop, wait bounded for its process to
// end, delete it at the service control manager, remove its files and its
// account), and the update of an installed service from the newer copy in the
// application's services folder. A service path that reads empty is an error,
// so a removal never works on the wrong folder.
#include "service/install/service_uninstall.h"

#include "core/containers/ptr.h"
#include "engine/file_conditions.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/scm/winsvc.h"
#include "platform/win32/clock.h"
#include "service/app.h"
#include "service/install/install_settings.h"
#include "service/service_control.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "config/files/file_tree_actions.h"
#include "system/resources/resources.h"
#include "infoblock/block/block_values.h"

namespace {

// The text value of the service; FALSE with the service's errors taken over
// by the block, or 16000115 for an empty one.
BOOL ReadServicePath(CVOKInfoBlock& block, CZIBVOKService* service, const CString& name, CString& out) {
  // The errors land on the block passed in, so processes, conditions and actions can share this
  // function. On failure out keeps the value it had.
  CVOKString text;
  if (!service->ReadNamedValue(name, &text)) return block.ErrorFailFrom(service);
  if (text.IsEmpty()) return block.ErrorFail();
  out = text.GetCString();
  return TRUE;
}

// Whether the first file is newer than the second (CZCVOKFileIsNewer on the
// pair); FALSE with the condition's errors on the block.
BOOL IsFileNewer(CVOKInfoBlock& block, const CString& source, const CString& target, BOOL& newer) {
  // The return value reports only whether the comparison worked; its outcome is in newer. Callers
  // must test both.
  CZIBVOKFile from;
  CZIBVOKFile to;
  from.SetFullPath(source);
  to.SetFullPath(target);
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&from);
  pair.SetDestination(&to);
  CZCVOKFileIsNewer condition;
  if (!condition.Evaluate(&pair, newer)) return block.ErrorFailFrom(&condition);
  return TRUE;
}

// The application's resource file.
BOOL AppResourceFile(CVOKInfoBlock& block, CString& path) {
  CVOKApp* app = GetApp();
  if (app == nullptr) return block.ErrorFail();
  if (!app->GetResources().GetResourcesDatPath(path)) return block.ErrorFailFrom(&app->GetResources());
  if (path.IsEmpty()) return block.ErrorFailEmpty();
  return TRUE;
}

}  // namespace

// Polls the manager until the service's process is gone. A service that does not exist counts as
// ended, so the caller can go on; any other failure to open it is an error on the given action.
BOOL VOKServiceWaitUntilEnded(CVOKAction& action, CZIBVOKService* service, DWORD boundMs) {
  if (service == nullptr) return action.ErrorFail();
  CVOKServiceAutoCloseHandle handle;
  // Only the right to query the status is requested, which is all QueryServiceStatusEx needs.
  CZAVOKServiceOpen open(SERVICE_QUERY_STATUS);
  open.SetResultHolder(&handle);
  if (!open.Run(service, FALSE)) {
    if (open.GetDoesNotExist()) return TRUE;
    return action.ErrorFailFrom(&open);
  }
  if (handle.IsEmpty()) return action.ErrorFail();
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(handle.GetHandle(), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                              sizeof status, &needed)) {
      return action.ErrorAddLastError(0);
    }
    // Both tests are needed, since the state can already be stopped while the process is still
    // shutting down. A stopped service with process ID 4120 is polled again; with ID 0 the wait is
    // over.
    if (status.dwCurrentState == SERVICE_STOPPED && status.dwProcessId == 0) return TRUE;
    // The limit is tested after the query, so even a bound of 0 looks once and succeeds for a
    // service that has already ended. Because a sleep may begin just before the limit, the wait
    // can last about one poll interval longer than boundMs.
    if (GetTickCount64() - start >= boundMs) return action.ErrorAddSystem(ERROR_SERVICE_REQUEST_TIMEOUT, 0);
    Sleep(kVOKServiceStopPollMs);
  }
}

// --- Removal ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKServiceUninstall, CVOKProcess)

CZPVOKServiceUninstall::CZPVOKServiceUninstall(DWORD classId) : CVOKServiceSetupProcess(classId) {
  SetTextResourceID(6, 15000893);
  SetTextResourceID(kTextRunFinished, 15000894);
  SetTextResourceID(kTextRunErrors, 15000895);
  SetTextResourceID(kTextRunStopped, 15000896);
}

BOOL CZPVOKServiceUninstall::RunProcess(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  SetLogTarget(service->GetUninstallLog());
  WriteLogMessage(kTextStart, nullptr);
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKServiceStop)), service, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  // The stop request returns before the service's process has ended: its
  // files stay in use until it has.
  if (!VOKServiceWaitUntilEnded(*this, service)) return ErrorPropagate();
  // The service's record is deleted only after the files and the account. If one of these steps
  // fails, the service is still registered at the manager and the removal can be run again.
  if (!ServiceFilesRemove(service) || !ServiceUserDelete(service)) return ErrorPropagate();
  WriteLogMessage(kTextServiceDelete, nullptr);
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKServiceDelete)), service, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  // The manager lets the record go once no handle of it is open.
  VOKInterfaceClose(*service, FALSE);
  // The block is brought into line with the removal here, without asking the manager again.
  service->SetServiceStatus(CZIBVOKService::kStatusNotFound);
  service->SetFolderInstalledFullPath(CString());
  return TRUE;
}

BOOL CZPVOKServiceUninstall::ServiceFilesRemove(CZIBVOKService* service) {
  CZIBVOKServiceUninstallSettings* settings = service->GetUninstallSettings();
  if (settings == nullptr) return ErrorFail();
  if (!settings->GetServiceFilesRemove()) return TRUE;
  WriteLogMessage(kTextFilesRemove, nullptr);
  CString folder;
  if (!ReadServicePath(*this, service, u"ExecutableFolder", folder)) return FALSE;
  folder = VOKWithTrailingBackslash(folder);
  // Only these three files are deleted. The numbered configuration file that the installation
  // writes is not in the list and stays, and so does the folder.
  const CString names[] = {service->GetExecutableFilename().GetCString(), CString(u"Resources.dat"),
                           CString(u"Service.dat")};
  for (const CString& name : names) {
    // With an empty name the path to delete would be the folder itself.
    if (name.IsEmpty()) continue;
    CZIBVOKFile file;
    file.SetFullPath(folder + name);
    // A file that cannot be deleted, or is gone, does not stop the removal.
    CZAVOKFileDelete remove;
    remove.Run(&file, FALSE);
  }
  return TRUE;
}

BOOL CZPVOKServiceUninstall::ServiceUserDelete(CZIBVOKService* service) {
  CZIBVOKServiceUninstallSettings* settings = service->GetUninstallSettings();
  if (settings == nullptr) return ErrorFail();
  if (!settings->GetAccountDelete()) return TRUE;
  WriteLogMessage(kTextUserDelete, nullptr);
  CVOKInfoBlock* user = service->GetDirectoryUser();
  if (user == nullptr) return ErrorFail();
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKADObjectDelete")), user, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}

// --- Update --------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKServiceUpdateRequired, CVOKCondition)

CZCVOKServiceUpdateRequired::CZCVOKServiceUpdateRequired(DWORD classId) : CVOKCondition(classId) {}

BOOL CZCVOKServiceUpdateRequired::Evaluate(CVOKObject* object, BOOL& result) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  // The answer is no until a comparison says otherwise. Once a check has completed, later calls
  // answer no as well: if the first call finds a newer file it gives TRUE, and the next gives
  // FALSE while the flag is set.
  result = FALSE;
  if (service->GetUpdateChecked()) return TRUE;
  CZCVOKServiceExists exists;
  BOOL installed = FALSE;
  if (!exists.Evaluate(service, installed)) return ErrorFailFrom(&exists);
  // Returns without setting the flag, so a service installed later is still compared on the next
  // call.
  if (!installed) return TRUE;
  CString source;
  CString target;
  if (!ReadServicePath(*this, service, u"ExecutableFullPathConsole", source) ||
      !ReadServicePath(*this, service, u"ExecutableFullPath", target)) {
    return FALSE;
  }
  BOOL newer = FALSE;
  if (!IsFileNewer(*this, source, target, newer)) return FALSE;
  // One newer file is enough, so the resource file is compared only when the executable is not
  // newer. Its path then takes the place of the executable's in source.
  if (!newer) {
    CString folder;
    if (!ReadServicePath(*this, service, u"ExecutableFolder", folder) || !AppResourceFile(*this, source) ||
        !IsFileNewer(*this, source, VOKWithTrailingBackslash(folder) + u"Resources.dat", newer)) {
      return FALSE;
    }
  }
  // Reached only when the comparisons have worked. After an error the flag stays unset and the
  // next call tries again.
  service->SetUpdateChecked(TRUE);
  result = newer;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKServiceUpdate, CVOKAction)

CZAVOKServiceUpdate::CZAVOKServiceUpdate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKService));
}

BOOL CZAVOKServiceUpdate::Execute(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  CZCVOKServiceRunning running;
  // Remembers the state before the update: it decides about the stop here and about the start at
  // the end.
  BOOL wasRunning = FALSE;
  if (!running.Evaluate(service, wasRunning)) return ErrorFailFrom(&running);
  if (wasRunning) {
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKServiceStop)), service, nullptr, nullptr)) {
      return ErrorPropagate();
    }
    // Its executable is replaced only once its process has ended.
    if (!VOKServiceWaitUntilEnded(*this, service)) return ErrorPropagate();
  }
  CString source;
  CString target;
  if (!ReadServicePath(*this, service, u"ExecutableFullPathConsole", source) ||
      !ReadServicePath(*this, service, u"ExecutableFullPath", target)) {
    return FALSE;
  }
  CString folder;
  CString resources;
  if (!ReadServicePath(*this, service, u"ExecutableFolder", folder) || !AppResourceFile(*this, resources)) {
    return FALSE;
  }
  // Each pair is compared again here, independently of CZCVOKServiceUpdateRequired, and only a
  // newer source is copied. With a new resource file and an unchanged executable, only
  // Resources.dat is replaced.
  const std::pair<CString, CString> copies[] = {{source, target},
                                                {resources, VOKWithTrailingBackslash(folder) + u"Resources.dat"}};
  for (const auto& [from, to] : copies) {
    BOOL newer = FALSE;
    if (!IsFileNewer(*this, from, to, newer)) return FALSE;
    if (!newer) continue;
    CZIBVOKFile fromFile;
    CZIBVOKFile toFile;
    fromFile.SetFullPath(from);
    toFile.SetFullPath(to);
    CZAVOKFileCopy copy;
    if (!copy.RunWithSourceAndDestination(&fromFile, &toFile)) return ErrorFailFrom(&copy);
  }
  // A service that was stopped before the update stays stopped.
  if (wasRunning)
    VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKServiceStart)), service, nullptr, nullptr);
  return TRUE;
}
