// The service control actions and conditions: one action per operation of the
// service control manager on a service block (open, close, start, stop, pause,
// continue, delete, change account, read status, read account), the conditions
// on a service's state, and the small blocks the installation uses. The manager
// is always the one of the computer the block's "ServerService" names, and a
// refused operation fails with the manager's error on the block.
#include "service/service_control.h"

#include <vector>

#include "core/containers/ptr.h"
#include "system/access/account_blocks.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/block_values.h"

namespace {

// Reads a text value of the block; FALSE with the block's errors.
BOOL ReadText(CVOKInfoBlock* block, const CString& name, CVOKString& out) {
  // Cleared before the read, so text left from an earlier use cannot pass for this value.
  out.Clear();
  return block->ReadNamedValue(name, &out);
}

}  // namespace

// --- Open and close ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKServiceOpen, CVOKAction)

CZAVOKServiceOpen::CZAVOKServiceOpen(DWORD access) : CVOKAction(kClassID), m_access(access) {
  AddDataItem(&m_access, u"Access", kItemNotSaved);
  AddDataItem(&m_doesNotExist, u"DoesNotExist", kItemNotSaved);
}

// Two handles are needed in turn: the manager of the server's computer, then the service within
// it. The result goes either to the holder a caller has set or to the service's own interface.
BOOL CZAVOKServiceOpen::Execute(CVOKObject* object) {
  // Reset on each run, so a "does not exist" from an earlier run of the same action does not
  // linger.
  m_doesNotExist.SetValue(FALSE);
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  // An interface that is already open is kept whatever access it was opened with; m_access is not
  // compared. A caller that needs a certain right therefore closes the interface first, as the
  // other actions here do. A result holder bypasses this shortcut and gets a handle of its own.
  if (m_resultHolder == nullptr && service->IsInterfaceOpen()) return TRUE;

  CVOKInfoBlock* server = service->GetServerService();
  if (server == nullptr) return ErrorFail();
  CVOKString computer;
  if (!ReadText(server, u"DisplayName", computer)) return ErrorFailFrom(server);
  if (computer.IsEmpty()) return ErrorFail();

  // The local holder closes the manager handle on each way out. The service handle opened through
  // it stays valid, since the two are closed independently.
  CVOKServiceAutoCloseHandle manager;
  manager.SetHandle(OpenSCManagerW(computer.GetCString().GetString(), nullptr, SC_MANAGER_ALL_ACCESS));
  if (manager.IsEmpty()) return ErrorAddLastError(kManagerOpenFailed);

  const CVOKString& name = service->GetServiceNameShort();
  if (name.IsEmpty()) return ErrorFailEmpty();
  SC_HANDLE handle = OpenServiceW(manager.GetHandle(), name.GetCString().GetString(), m_access.GetValue());
  if (handle == nullptr) {
    const DWORD code = GetLastError();
    // The action still fails, but leaves two marks: DoesNotExist on itself and kStatusNotFound on
    // the service. CZCVOKServiceExists relies on the second to tell a missing service from a
    // manager that could not be asked.
    if (code == ERROR_SERVICE_DOES_NOT_EXIST) {
      m_doesNotExist.SetValue(TRUE);
      service->SetServiceStatus(CZIBVOKService::kStatusNotFound);
    }
    return ErrorAddSystem(code, 0);
  }
  // Exactly one place receives the handle. With a holder set, the service's interface is neither
  // filled nor closed, and the holder closes the handle when it goes.
  if (m_resultHolder != nullptr) {
    m_resultHolder->SetHandle(handle);
  } else {
    service->GetInterfaceHandle().SetHandle(handle);
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKServiceClose, CVOKAction)

CZAVOKServiceClose::CZAVOKServiceClose() : CVOKAction(kClassID) {}

BOOL CZAVOKServiceClose::Execute(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  // Once the handle is let go, a later open can ask the manager for other rights.
  service->GetInterfaceHandle().Clear();
  return TRUE;
}

// --- Start, stop, pause, continue ------------------------------------------------------

CVOKServiceControlAction::CVOKServiceControlAction(DWORD classId, DWORD access)
    : CVOKAction(classId), m_access(access) {}

// On success the service's interface holds a fresh handle with exactly the access asked for; on
// null, this action already carries the errors, so callers only propagate them.
CZIBVOKService* CVOKServiceControlAction::OpenService(CVOKObject* object, DWORD access) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) {
    ErrorFail();
    return nullptr;
  }
  // Without this close, CZAVOKServiceOpen would return at once on an open interface, and the
  // manager would then be called on a handle that may lack the right.
  VOKInterfaceClose(*service, FALSE);
  CZAVOKServiceOpen open(access);
  if (!open.Run(service, FALSE)) {
    // The errors are taken over here because the open action is a local and ends with this method.
    ErrorFailFrom(&open);
    return nullptr;
  }
  if (service->GetInterfaceHandle().IsEmpty()) {
    ErrorFail();
    return nullptr;
  }
  return service;
}

// The shared course of start, stop, pause and continue: open with the access given to the
// constructor, call the manager once, then note the new status. The subclasses supply only the
// call, the status and the codes that count as success. The handle stays in the interface
// afterwards.
BOOL CVOKServiceControlAction::Execute(CVOKObject* object) {
  CZIBVOKService* service = OpenService(object, m_access);
  if (service == nullptr) return ErrorPropagate();
  if (!CallManager(service, service->GetInterfaceHandle().GetHandle())) {
    // The last error is fetched straight after the call, before other code can change it. Stopping
    // a service that is not running gives ERROR_SERVICE_NOT_ACTIVE, which the stop action accepts,
    // so control falls through to the status below.
    const DWORD code = GetLastError();
    if (!IsSuccessCode(code)) return ErrorAddSystem(code, 0);
  }
  // This is the state asked for, not one read back: an accepted stop writes kStatusStopped even if
  // the manager still reports a pending stop. CZAVOKServiceStatusRead gives the manager's own
  // view.
  service->SetServiceStatus(GetStatusAfter());
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKServiceStart, CVOKAction)
CZAVOKServiceStart::CZAVOKServiceStart() : CVOKServiceControlAction(kClassID, SERVICE_START) {}
BOOL CZAVOKServiceStart::CallManager(CZIBVOKService* service, SC_HANDLE handle) {
  (void)service;
  // The service gets no start arguments. Start does not override IsSuccessCode, so a service that
  // already runs makes this fail with the manager's error.
  return StartServiceW(handle, 0, nullptr);
}

IMPLEMENT_DYNCREATE(CZAVOKServiceStop, CVOKAction)
CZAVOKServiceStop::CZAVOKServiceStop() : CVOKServiceControlAction(kClassID, SERVICE_STOP) {}
BOOL CZAVOKServiceStop::CallManager(CZIBVOKService* service, SC_HANDLE handle) {
  (void)service;
  // ControlService requires a place for the status; the content is not used, because the base sets
  // the status itself.
  SERVICE_STATUS status{};
  return ControlService(handle, SERVICE_CONTROL_STOP, &status);
}

// Pause and continue open with the same right, SERVICE_PAUSE_CONTINUE; they differ only in the
// control sent and the status noted.
IMPLEMENT_DYNCREATE(CZAVOKServicePause, CVOKAction)
CZAVOKServicePause::CZAVOKServicePause() : CVOKServiceControlAction(kClassID, SERVICE_PAUSE_CONTINUE) {}
BOOL CZAVOKServicePause::CallManager(CZIBVOKService* service, SC_HANDLE handle) {
  (void)service;
  SERVICE_STATUS status{};
  return ControlService(handle, SERVICE_CONTROL_PAUSE, &status);
}

IMPLEMENT_DYNCREATE(CZAVOKServiceContinue, CVOKAction)
CZAVOKServiceContinue::CZAVOKServiceContinue() : CVOKServiceControlAction(kClassID, SERVICE_PAUSE_CONTINUE) {}
BOOL CZAVOKServiceContinue::CallManager(CZIBVOKService* service, SC_HANDLE handle) {
  (void)service;
  SERVICE_STATUS status{};
  return ControlService(handle, SERVICE_CONTROL_CONTINUE, &status);
}

// --- Delete and change account ----------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKServiceDelete, CVOKAction)

CZAVOKServiceDelete::CZAVOKServiceDelete() : CVOKAction(kClassID) {}

BOOL CZAVOKServiceDelete::Execute(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  // A service that is already stopped passes this step, since the stop action accepts that code.
  // Any other failure to stop ends the action before anything is deleted. The temporary action
  // runs on behalf of the service block, so the errors are taken from there.
  if (!VOKRunTempAction(*service, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKServiceStop)), service, nullptr, nullptr)) {
    return ErrorFailFrom(service);
  }
  // The stop leaves the interface open with the SERVICE_STOP right only. It must be closed, or the
  // open below would keep that handle and DeleteService would lack the DELETE right.
  VOKInterfaceClose(*service, FALSE);
  CZAVOKServiceOpen open(DELETE);
  if (!open.Run(service, FALSE)) return ErrorFailFrom(&open);
  if (service->GetInterfaceHandle().IsEmpty()) return ErrorFail();
  // DeleteService marks the service for deletion; Windows removes the record once the service has
  // stopped and its open handles are closed. The handle used here remains in the service's
  // interface.
  if (!DeleteService(service->GetInterfaceHandle().GetHandle())) return ErrorAddLastError(0);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKServiceChangeAccount, CVOKAction)

CZAVOKServiceChangeAccount::CZAVOKServiceChangeAccount() : CVOKAction(kClassID) {}

BOOL CZAVOKServiceChangeAccount::Execute(CVOKObject* object) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* account = nullptr;
  // The source of the pair is the service and the destination is the account block, which is only
  // read here.
  if (!VOKGetSourceAndDestination(*this, object, source, account)) return ErrorPropagate();
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, source);
  if (service == nullptr) return ErrorFail();
  VOKInterfaceClose(*service, FALSE);
  CZAVOKServiceOpen open(SERVICE_CHANGE_CONFIG);
  if (!open.Run(service, FALSE)) return ErrorFailFrom(&open);
  if (service->GetInterfaceHandle().IsEmpty()) return ErrorFail();
  CVOKString password;
  CVOKString name;
  // A real account block hands out its password through ReadPassword; any other block must offer
  // it as a value named "Password". In both cases a failure is reported from the account block.
  if (auto* typed = DYNAMIC_DOWNCAST(CZIBVOKAccount, account)) {
    if (!typed->ReadPassword(password)) return ErrorFailFrom(account);
  } else if (!ReadText(account, u"Password", password)) {
    return ErrorFailFrom(account);
  }
  if (!ReadText(account, u"AccountName", name)) return ErrorFailFrom(account);
  // Both texts are required, so an account without a password cannot be set through this action.
  if (password.IsEmpty() || name.IsEmpty()) return ErrorFail();
  // SERVICE_NO_CHANGE and the null pointers leave the type, start mode, error control, program
  // path, group, tag, dependencies and display name as they are. Only the account and its password
  // are replaced.
  const BOOL changed = ChangeServiceConfigW(service->GetInterfaceHandle().GetHandle(), SERVICE_NO_CHANGE,
                                            SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                                            name.GetCString().GetString(), password.GetCString().GetString(), nullptr);
  password.Clear();
  if (!changed) return ErrorAddLastError(0);
  return TRUE;
}

// --- Reading the status and the account ---------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKServiceStatusRead, CVOKAction)

CZAVOKServiceStatusRead::CZAVOKServiceStatusRead() : CVOKAction(kClassID) {}

// A pending state counts as the state the service is leaving: SERVICE_STOP_PENDING gives
// kStatusRunning until the stop is complete, and SERVICE_START_PENDING gives kStatusStopped until
// the service runs.
DWORD CZAVOKServiceStatusRead::StatusOfState(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED:
    case SERVICE_START_PENDING: return CZIBVOKService::kStatusStopped;
    case SERVICE_CONTINUE_PENDING:
    case SERVICE_PAUSED: return CZIBVOKService::kStatusPaused;
    case SERVICE_STOP_PENDING:
    case SERVICE_RUNNING:
    case SERVICE_PAUSE_PENDING: return CZIBVOKService::kStatusRunning;
    default: return CZIBVOKService::kStatusUnknown;
  }
}

BOOL CZAVOKServiceStatusRead::Execute(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  // Closed so that the open below really asks for SERVICE_QUERY_STATUS instead of keeping a handle
  // with other rights.
  VOKInterfaceClose(*service, FALSE);
  if (!VOKConfigReadIfNeeded(*service, CString(), TRUE)) return ErrorFailFrom(service);
  CVOKInfoBlock* server = service->GetServerService();
  if (server == nullptr) return ErrorFail();
  // One non-empty name is enough to say that a server is set, and a read that fails counts as an
  // empty name, not as a failure. With none, the service is noted as not found without asking a
  // manager, and the action succeeds.
  BOOL anyName = FALSE;
  for (const char16_t* name : {u"displayName", u"distinguishedName", u"objectGUID"}) {
    CVOKString text;
    if (ReadText(server, name, text) && !text.IsEmpty()) anyName = TRUE;
  }
  if (!anyName) {
    service->SetServiceStatus(CZIBVOKService::kStatusNotFound);
    return TRUE;
  }
  CZAVOKServiceOpen open(SERVICE_QUERY_STATUS);
  // If the manager does not know the service, the action fails here, but the open has already set
  // kStatusNotFound on the block.
  if (!open.Run(service, FALSE)) return ErrorFailFrom(&open);
  if (service->GetInterfaceHandle().IsEmpty()) return ErrorFail();
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service->GetInterfaceHandle().GetHandle(), &status)) return ErrorAddLastError(0);
  service->SetServiceStatus(StatusOfState(status.dwCurrentState));
  return TRUE;
}

namespace {

// The service manager's record of the service, in the buffer given; nullptr
// with the failure on `errors` (the block or the action that asked).
template <class Errors>
const QUERY_SERVICE_CONFIGW* ReadServiceConfig(CZIBVOKService& service, Errors& errors,
                                               std::vector<unsigned char>& buffer) {
  // A private holder keeps the query apart from the service's interface, which stays as it was,
  // open or closed. The handle is closed on return.
  CVOKServiceAutoCloseHandle handle;
  CZAVOKServiceOpen open(SERVICE_QUERY_CONFIG);
  open.SetResultHolder(&handle);
  if (!open.Run(&service, FALSE)) {
    errors.ErrorFailFrom(&open);
    return nullptr;
  }
  if (handle.IsEmpty()) {
    errors.ErrorFail();
    return nullptr;
  }
  DWORD needed = 0;
  // The first call passes no buffer, only to learn the size. It is expected to fail with
  // ERROR_INSUFFICIENT_BUFFER and fill in `needed`; success would mean there is no record to read.
  if (QueryServiceConfigW(handle.GetHandle(), nullptr, 0, &needed)) {
    errors.ErrorFailNullObject();
    return nullptr;
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    errors.ErrorAddLastError(0);
    return nullptr;
  }
  // The record's text pointers point into this same buffer. The caller owns it and must keep it
  // alive as long as it uses the returned record.
  buffer.assign(needed, 0);
  auto* config = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
  if (!QueryServiceConfigW(handle.GetHandle(), config, needed, &needed)) {
    errors.ErrorAddLastError(0);
    return nullptr;
  }
  return config;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKServiceAccountRead, CVOKAction)

CZAVOKServiceAccountRead::CZAVOKServiceAccountRead() : CVOKAction(kClassID) {}

BOOL CZAVOKServiceAccountRead::Execute(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  // Either mark shows that the account was read before, so the manager is asked once per block. A
  // changed account is not noticed until both marks are reset.
  if (!service->GetAccountName().IsEmpty() || service->GetRunsAsLocalSystem()) return TRUE;
  std::vector<unsigned char> buffer;
  const QUERY_SERVICE_CONFIGW* config = ReadServiceConfig(*service, *this, buffer);
  // ReadServiceConfig has already put the errors on this action, which was passed as the receiver.
  if (config == nullptr) return FALSE;
  if (config->lpServiceStartName != nullptr) {
    service->SetAccountName(CString(config->lpServiceStartName));
  } else {
    // A record without an account name is kept as a flag, so that the test above recognises it the
    // next time.
    service->SetRunsAsLocalSystem(TRUE);
  }
  return TRUE;
}

BOOL VOKServiceReadProgramPath(CZIBVOKService& service, CString& path) {
  // Emptied first, so each failure leaves the caller with an empty path. The service is passed
  // twice below: as the block to read and as the receiver of the errors.
  path = CString();
  std::vector<unsigned char> buffer;
  const QUERY_SERVICE_CONFIGW* config = ReadServiceConfig(service, service, buffer);
  if (config == nullptr) return FALSE;
  std::u16string_view line(config->lpBinaryPathName != nullptr ? config->lpBinaryPathName : u"");
  // A quoted program name ends at its closing quote; an unquoted one at the
  // first blank (the arguments follow it).
  if (!line.empty() && line.front() == u'"') {
    line.remove_prefix(1);
    // For example, "C:\Program Files\App\svc.exe" -run in quotes becomes C:\Program
    // Files\App\svc.exe. If the closing quote is missing, find gives npos and the whole rest is
    // kept.
    line = line.substr(0, line.find(u'"'));
  } else {
    // For example, /usr/sbin/svc -run becomes /usr/sbin/svc; a line without a blank is kept whole.
    line = line.substr(0, line.find(u' '));
  }
  // Reached by a missing path, by an empty pair of quotes and by a line that begins with a blank.
  if (line.empty()) return service.ErrorFail();
  path = CString(std::u16string(line));
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKServiceADUserGet, CVOKAction)

CZAVOKServiceADUserGet::CZAVOKServiceADUserGet() : CVOKAction(kClassID) {}

namespace {

// Whether the directory user block names a user: its distinguished name or
// GUID item is set (read as stored, so that no look-up runs).
BOOL NamesDirectoryUser(CVOKInfoBlock& user) {
  for (const char16_t* name : {u"distinguishedName", u"objectGUID"}) {
    const CVOKObject* item = user.GetDataItem(name);
    if (item != nullptr && !item->IsEmpty()) return TRUE;
  }
  return FALSE;
}

}  // namespace

// Goes from service to account name to directory user, and skips whatever is already known: a user
// block that names its user ends the action at once, and the account read returns early if the
// account was read before.
BOOL CZAVOKServiceADUserGet::Execute(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  CVOKInfoBlock* user = service->GetDirectoryUser();
  if (user == nullptr) return ErrorFailNullObject();
  if (NamesDirectoryUser(*user)) return TRUE;
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKServiceAccountRead)), service, nullptr,
                        nullptr)) {
    return ErrorPropagate();
  }
  // A service noted as running as local system has no account name, so there is nothing to look
  // up, and the final test decides.
  if (!service->GetAccountName().IsEmpty()) {
    CZIBVOKAccount account;
    account.GetAccountName() = service->GetAccountName().GetCString();
    // The locating action is named by text and found at run time, so the compiler does not notice
    // if that class is renamed. The temporary account block is its input and the service's user
    // block its destination.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKADObjectLocateFromAccount")), &account, user,
                          nullptr)) {
      return ErrorPropagate();
    }
  }
  // A look-up that succeeds is not enough: the user block must now carry a name or GUID, else the
  // result is the null object error.
  return NamesDirectoryUser(*user) ? TRUE : ErrorFailNullObject();
}

// --- Conditions ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKServiceExists, CVOKCondition)

CZCVOKServiceExists::CZCVOKServiceExists() : CVOKCondition(kClassID) {}

// The stored status is used as long as it is known, so a service installed or removed since then
// is not noticed. `result` is set only when the method returns TRUE.
BOOL CZCVOKServiceExists::Evaluate(CVOKObject* object, BOOL& result) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  const DWORD status = service->GetServiceStatus();
  if (status == CZIBVOKService::kStatusNotFound) {
    result = FALSE;
    return TRUE;
  }
  if (status != CZIBVOKService::kStatusUnknown) {
    result = TRUE;
    return TRUE;
  }
  CZAVOKServiceStatusRead read;
  if (read.Run(service, FALSE)) {
    // After a successful read, even kStatusUnknown counts as installed, because the manager did
    // answer for the service.
    result = service->GetServiceStatus() != CZIBVOKService::kStatusNotFound ? TRUE : FALSE;
    return TRUE;
  }
  // A failed read is still a clear answer when the open found no such service; it set this status
  // before failing. Other failures, such as an unreachable manager, are passed on as errors.
  if (service->GetServiceStatus() == CZIBVOKService::kStatusNotFound) {
    result = FALSE;
    return TRUE;
  }
  return ErrorFailFrom(&read);
}

// Defines the class and its constructor, which sets the base to compare the item "ServiceStatus"
// with kStatus. The names kStatus and kClassID resolve inside each class, so the class must
// declare both.
#define VOK_IMPLEMENT_SERVICE_STATUS_CONDITION(ConditionClass)         \
  IMPLEMENT_DYNCREATE(ConditionClass, CZCVOKDataItemEquals)            \
  ConditionClass::ConditionClass() : CZCVOKDataItemEquals(kClassID) {  \
    GetDataItemLookup().Assign(CVOKLookup(CString(u"ServiceStatus"))); \
    const mDWORD value(kStatus);                                       \
    GetDataItemValues().Add(&value);                                   \
  }

// For example, this one holds when "ServiceStatus" is kStatusRunning. The constructor starts no
// status read, so the block's status should be brought up to date beforehand.
VOK_IMPLEMENT_SERVICE_STATUS_CONDITION(CZCVOKServiceRunning)
VOK_IMPLEMENT_SERVICE_STATUS_CONDITION(CZCVOKServiceStopped)
VOK_IMPLEMENT_SERVICE_STATUS_CONDITION(CZCVOKServicePaused)
VOK_IMPLEMENT_SERVICE_STATUS_CONDITION(CZCVOKServiceNotFound)

IMPLEMENT_DYNCREATE(CZEVOKServiceExists, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKServiceStopped, CVOKException)

// --- Small blocks ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKServiceNotification, CVOKInfoBlock)

CZIBVOKServiceNotification::CZIBVOKServiceNotification(DWORD classId) : CVOKInfoBlock(classId) {
  // The flag is stored with the block, and a new notification starts out enabled, since the member
  // is initialised to TRUE.
  SetEnabledDataItem(&m_enabled, kItemSaved);
}
