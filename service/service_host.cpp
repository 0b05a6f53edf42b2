// The program as a service of its own process. The service name comes from
// "Service.dat" beside the executable; the main thread goes to the service
// control dispatcher, the service main function runs the application's start-up
// and then the service process until the service stops, and the control handler
// turns stop, shutdown, pause, continue and interrogate into requests and
// waits, bounded, for the answer. SIGHUP makes the service log let go of its
// file at once, so a rotated log is reopened. A failed service reports a code,
// its own or the general failure, never success.
#include "service/service_host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/seams.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_thread.h"
#include "platform/com/com.h"
#include "platform/scm/journal.h"
#include "platform/win32/clock.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/winreg.h"
#include "service/app.h"
#include "service/service_block.h"
#include "service/service_log.h"
#include "service/service_process.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

namespace {

std::atomic<CVOKService*> g_service{nullptr};

// The framework's general failure, the code of a failed service without a
// recorded code of its own.
constexpr DWORD kGeneralFailure = 16000115;

void ServiceMain(DWORD argc, LPWSTR* argv) {
  (void)argc;
  (void)argv;
  if (CVOKService* service = g_service.load()) service->RunService();
}

void ServiceCtrlHandler(DWORD control) {
  if (CVOKService* service = g_service.load()) service->HandleControl(control);
}

CString NumberText(DWORD value) {
  const std::string digits = std::to_string(value);
  return CString(std::u16string(digits.begin(), digits.end()));
}

}  // namespace

IMPLEMENT_DYNAMIC(CVOKService, CWinApp)

CVOKService::CVOKService() = default;

CVOKService::~CVOKService() {
  CVOKService* self = this;
  g_service.compare_exchange_strong(self, nullptr);
  // Nothing is freed that children left running may still use.
  if (m_childrenLeft.load()) return;
  delete m_process.exchange(nullptr);
  delete m_app.exchange(nullptr);
}

CVOKService* CVOKService::GetGlobalService() { return g_service.load(); }

namespace {

// Where the directory library finds the machine's directory server (the
// library's own settings, which this layer does not include).
constexpr const char16_t* kDirectorySettingsKey = u"SOFTWARE\\Linux\\Directory";
constexpr const char16_t* kDirectoryServerUriValue = u"ServerUri";
constexpr const char* kDirectoryServerUriEnvironment = "VOK_LDAP_URI";

// What a service that could not bind its directory objects (16000280) is
// told: the directory address it used and where that is set.
CString DirectoryHint() {
  std::u16string uri;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDirectorySettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char16_t buffer[1024] = {};
    DWORD size = sizeof(buffer) - sizeof(char16_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, kDirectoryServerUriValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      uri = buffer;
    }
    RegCloseKey(key);
  }
  if (uri.empty()) {
    if (const char* variable = std::getenv(kDirectoryServerUriEnvironment)) uri = platform::DecodeUtf8(variable);
  }
  const CString where = CString(u"the machine's registry value HKEY_LOCAL_MACHINE\\") + CString(kDirectorySettingsKey) +
                        CString(u" \"") + CString(kDirectoryServerUriValue) +
                        CString(u"\" (or the environment variable ") +
                        CString(platform::DecodeUtf8(kDirectoryServerUriEnvironment)) + CString(u")");
  if (uri.empty()) return CString(u"No directory server is named: name its LDAP address in ") + where + CString(u".");
  return CString(u"The directory server ") + CString(uri) +
         CString(u" does not answer: start it, or name the directory server's LDAP address in ") + where +
         CString(u".");
}

}  // namespace

BOOL CVOKService::ReadServiceName() {
  CVOKFileSystem fileSystem;
  CString folder;
  if (!fileSystem.GetModuleFolder(folder) || folder.IsEmpty()) return FALSE;
  CZIBVOKFile file;
  file.SetFullPath(folder + CString(kServiceNameFile));
  CVOKString text;
  if (!fileSystem.FileReadText(&file, text)) return FALSE;
  m_serviceName = text;
  return m_serviceName.IsEmpty() ? FALSE : TRUE;
}

BOOL CVOKService::InitInstance() {
  g_service.store(this);
  // Without a name nothing runs: the service is not configured, and says so
  // (on standard error or the journal, and in the log beside the program).
  if (!ReadServiceName()) {
    ReportStartFailure(CString(u"The service cannot start: it is not configured: the file ") + NameFileShown() +
                       CString(u" that names it is missing, unreadable or empty"));
    m_notConfigured.store(true);
    m_failed.store(true);
    return FALSE;
  }
  const std::u16string name(m_serviceName.GetCString().GetString());
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(name.c_str()), &ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) {
    const DWORD error = GetLastError();
    const CString root = CString(platform::DecodeUtf8(platform::MachineRoot()));
    CString why = error == ERROR_SERVICE_ALREADY_RUNNING
                      ? CString(u"another instance of the service runs on the machine root ") + root
                      : CString(u"its run folder in the machine root ") + root + CString(u" cannot be used");
    ReportStartFailure(CString(u"The service ") + m_serviceName.GetCString() + CString(u" cannot start: ") + why +
                       CString(u": ") + ErrorText(error));
    m_failed.store(true);
  }
  return FALSE;
}

CString CVOKService::NameFileShown() {
  CVOKFileSystem fileSystem;
  CString folder;
  if (!fileSystem.GetModuleFolder(folder) || folder.IsEmpty()) return CString(kServiceNameFile);
  const CString path = folder + CString(kServiceNameFile);
  std::string linuxPath;
  return platform::MapPath(std::u16string(path.view()), linuxPath) ? CString::FromUtf8(linuxPath) : path;
}

CString CVOKService::ErrorText(DWORD error) {
  char16_t buffer[512];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      buffer, 512, nullptr);
  std::u16string text(buffer, length);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  if (text.empty()) text = u"Error";
  return CString(text) + CString(u" (error ") + NumberText(error) + CString(u")");
}

void CVOKService::ReportStartFailure(const CString& message) {
  // Under systemd the log's line reaches the journal as an error; else
  // standard error says it plainly.
  const bool journal = platform::StandardErrorIsJournal();
  if (!journal) {
    std::string line;
    platform::EncodeUtf8(message.view(), line, false);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
  // The service log lies beside the program, apart from the machine root: it
  // can still be written when the machine root cannot.
  CVOKFileSystem fileSystem;
  CString folder;
  if (!fileSystem.GetModuleFolder(folder) || folder.IsEmpty()) {
    if (journal) platform::WriteJournalLine(platform::JournalPriority::kError, message.view());
    return;
  }
  CVOKServiceLog log;
  log.SetPath(folder + CString(CVOKApp::kLogFileName));
  log.Write(CVOKString(message), VOKLogPriority::kError);
}

int CVOKService::ExitInstance() {
  if (!m_failed.load()) return 0;
  return m_notConfigured.load() ? kExitNotConfigured : 1;
}

void CVOKService::LogLine(const CString& line, VOKLogPriority priority) {
  if (IVOKApplication* app = GetApplication()) app->WriteLogLineOf(priority, line);
}

CZIBVOKThreadInfo* CVOKService::GetAppThreadInfo() const {
  CVOKApp* app = m_app.load();
  return app != nullptr ? app->GetThreadInfo() : nullptr;
}

DWORD CVOKService::GetFailureCode() const {
  CVOKApp* app = m_app.load();
  if (app == nullptr) return kGeneralFailure;
  for (INT i = app->GetErrorCount() - 1; i >= 0; --i) {
    const CZIBVOKError* record = app->GetError(i);
    if (record != nullptr && record->GetCodeType() == 0 && record->GetCode() != 0) return record->GetCode();
  }
  return kGeneralFailure;
}

BOOL CVOKService::Report(DWORD state, DWORD waitHint, DWORD win32ExitCode, DWORD specificExitCode) {
  SERVICE_STATUS_HANDLE handle = m_statusHandle.load();
  if (handle == nullptr) return FALSE;
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
  status.dwWin32ExitCode = win32ExitCode;
  status.dwServiceSpecificExitCode = specificExitCode;
  status.dwCheckPoint = 0;
  status.dwWaitHint = waitHint;
  return SendStatus(status);
}

BOOL CVOKService::SendStatus(SERVICE_STATUS& status) { return SetServiceStatus(m_statusHandle.load(), &status); }

BOOL CVOKService::SendReady() { return platform::ServiceNotifyReady(m_statusHandle.load()); }

void CVOKService::SetGlobalService(CVOKService* service) { g_service.store(service); }

void CVOKService::AdoptRunObjects(CVOKApp* app, CZPVOKService* process) {
  const CVOKLockGuard lock(m_objectsLock);
  m_app.store(app);
  m_process.store(process);
}

BOOL CVOKService::ReportStatus(DWORD state, DWORD waitHint) {
  if (state != 0) {
    m_lastState.store(state);
    m_lastWaitHint.store(waitHint);
    return Report(state, waitHint, NO_ERROR, 0);
  }
  // A refresh keeps a pending or final state that was reported: a log line
  // written while the service stops must not report it running again.
  const DWORD last = m_lastState.load();
  if (last != 0 && last != SERVICE_RUNNING && last != SERVICE_PAUSED) {
    return Report(last, m_lastWaitHint.load(), NO_ERROR, 0);
  }
  DWORD derived = 0;
  {
    const CVOKLockGuard lock(m_objectsLock);
    CZIBVOKThreadInfo* info = GetAppThreadInfo();
    if (info == nullptr) return FALSE;
    const INT status = info->GetStatus();
    if (status == VOK_THREAD_RUNNING) derived = SERVICE_RUNNING;
    if (status == VOK_THREAD_PAUSED) derived = SERVICE_PAUSED;
  }
  if (derived == 0) return FALSE;
  return Report(derived, waitHint, NO_ERROR, 0);
}

void CVOKService::RunService() {
  m_statusHandle.store(RegisterServiceCtrlHandlerW(m_serviceName.GetCString().GetString(), &ServiceCtrlHandler));
  if (m_statusHandle.load() == nullptr) {
    m_failed.store(true);
    return;
  }
  Sleep(1000);
  ReportStatus(SERVICE_RUNNING, 0);

  CVOKApp* app = DYNAMIC_DOWNCAST(CVOKApp, VOKCreateObjectOfClass(RUNTIME_CLASS(CVOKApp), RUNTIME_CLASS(CVOKApp)));
  if (app == nullptr) {
    m_failed.store(true);
    return;
  }
  {
    const CVOKLockGuard lock(m_objectsLock);
    m_app.store(app);
  }
  app->SetService(this);

  BOOL succeeded = FALSE;
  if (app->Startup()) {
    // READY=1 waits for the service process: it reads the configuration
    // and says ready once the service can work.
    ReportStatus(SERVICE_RUNNING, 0);
    auto* process = DYNAMIC_DOWNCAST(
        CZPVOKService, VOKCreateObjectOfClass(RUNTIME_CLASS(CZPVOKService), RUNTIME_CLASS(CZPVOKService)));
    if (process != nullptr) {
      {
        const CVOKLockGuard lock(m_objectsLock);
        m_process.store(process);
        // A stop that came during the start-up is obeyed now: the process
        // sees it at its first stop test.
        if (m_stopPending) {
          if (CZIBVOKThreadInfo* info = GetAppThreadInfo()) info->SetStop(TRUE);
        }
      }
      succeeded = process->Run(process, FALSE);
      if (!succeeded) app->ErrorFailFrom(process);
      if (process->HasChildrenLeftRunning()) m_childrenLeft.store(true);
    } else {
      app->ErrorFail();
    }
  }
  if (!succeeded) {
    if (app->HasErrorCode(16000280)) app->ErrorAddText(DirectoryHint(), 0, 16000280);
    // A configuration file that does not exist: the service is not
    // configured (systemd's exit code 6, which the unit does not restart).
    if (app->HasErrorCode(kErrorConfigurationFileMissing)) m_notConfigured.store(true);
    CVOKString text;
    app->GetErrorsText(text, TRUE, FALSE);
    // The log's lines reach the journal as errors; standard error says it
    // once more only when it is not the journal.
    LogLine(text.GetCString(), VOKLogPriority::kError);
    if (!platform::StandardErrorIsJournal()) {
      const CString message =
          CString(u"The service ") + m_serviceName.GetCString() + CString(u" failed: ") + text.GetCString();
      std::string line;
      platform::EncodeUtf8(message.view(), line, false);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      std::fprintf(stderr, "%s\n", line.c_str());
      std::fflush(stderr);
    }
    m_failed.store(true);
  }
  Sleep(1000);

  if (m_failed.load()) {
    m_lastState.store(SERVICE_STOPPED);
    Report(SERVICE_STOPPED, 0, ERROR_SERVICE_SPECIFIC_ERROR, GetFailureCode());
  } else {
    ReportStatus(SERVICE_STOPPED, 0);
  }

  if (m_childrenLeft.load()) {
    // The children still use their blocks, the service process and the
    // application: all stay; the program ends without freeing them.
    LogLine(u"The service stopped with child processes still running; their objects are kept until the process ends",
            VOKLogPriority::kWarning);
  } else {
    CZPVOKService* process = nullptr;
    {
      const CVOKLockGuard lock(m_objectsLock);
      process = m_process.exchange(nullptr);
      m_app.store(nullptr);
    }
    delete process;
    delete app;
  }
  CoUninitialize();
  m_stopped.store(true);
}

template <class Test>
BOOL CVOKService::WaitFor(Test test, DWORD boundMs, const char16_t* what) {
  const ULONGLONG start = platform::CurrentClock().MonotonicMs();
  while (!test()) {
    if (platform::CurrentClock().MonotonicMs() - start >= boundMs) {
      LogLine(CString(u"The service control handler gave up waiting for the service to ") + CString(what) +
                  CString(u" after ") + NumberText(boundMs / 1000) + CString(u" seconds"),
              VOKLogPriority::kWarning);
      return FALSE;
    }
    Sleep(kControlPollMs);
  }
  return TRUE;
}

void CVOKService::HandleControl(DWORD control) {
  if (control == VOK_SERVICE_CONTROL_REOPEN_LOG) {
    // The log's next line opens the file at its path, whenever it comes.
    const CVOKLockGuard lock(m_objectsLock);
    if (CVOKApp* app = m_app.load()) app->GetLog().Reopen();
    return;
  }
  {
    const CVOKLockGuard lock(m_objectsLock);
    // Before the service process exists, and once the clean-up has begun,
    // controls are dropped, but for a stop: one that comes during the
    // start-up is kept and obeyed as soon as the service process exists.
    if (m_process.load() == nullptr || m_app.load() == nullptr) {
      if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) m_stopPending = true;
      return;
    }
  }
  // Reads or changes the application's thread information under the lock;
  // FALSE when the application is gone.
  auto withInfo = [this](auto action) {
    const CVOKLockGuard lock(m_objectsLock);
    CZIBVOKThreadInfo* info = GetAppThreadInfo();
    if (info == nullptr) return FALSE;
    return action(info) ? TRUE : FALSE;
  };
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      withInfo([](CZIBVOKThreadInfo* info) {
        info->SetStop(TRUE);
        return true;
      });
      WaitFor([this] { return m_stopped.load(); }, kStopWaitMs, u"stop");
      break;
    // The service process holds in its watch loop or leaves it; once it
    // does, its state is reported, so the status file and systemd say paused
    // or running without being asked.
    case SERVICE_CONTROL_PAUSE:
      withInfo([](CZIBVOKThreadInfo* info) {
        info->SetPause(TRUE);
        return true;
      });
      if (WaitFor(
              [&] {
                return m_stopped.load() ||
                       !withInfo([](CZIBVOKThreadInfo* info) { return info->GetStatus() != VOK_THREAD_PAUSED; });
              },
              kPauseWaitMs, u"pause") &&
          !m_stopped.load()) {
        ReportStatus(0, 0);
      }
      break;
    case SERVICE_CONTROL_CONTINUE:
      withInfo([](CZIBVOKThreadInfo* info) {
        info->SetPause(FALSE);
        return true;
      });
      if (WaitFor(
              [&] {
                return m_stopped.load() ||
                       !withInfo([](CZIBVOKThreadInfo* info) { return info->GetStatus() == VOK_THREAD_PAUSED; });
              },
              kPauseWaitMs, u"continue") &&
          !m_stopped.load()) {
        ReportStatus(0, 0);
      }
      break;
    case SERVICE_CONTROL_INTERROGATE: ReportStatus(0, 0); break;
    default: break;
  }
}

CZIBVOKService* FindServiceBlock(CVOKInfoBlock* block) {
  if (block == nullptr) return nullptr;
  CVOKService* service = CVOKService::GetGlobalService();
  const CRuntimeClass* blockClass = service != nullptr ? service->GetServiceInfoBlockClass() : nullptr;
  CZIBVOKService* found = nullptr;
  if (blockClass != nullptr) {
    const CVOKLookup lookup(blockClass);
    found = DYNAMIC_DOWNCAST(CZIBVOKService, VOKResolveLookupObject(block, &lookup, FALSE));
  }
  if (found == nullptr) block->ErrorFail();
  return found;
}
