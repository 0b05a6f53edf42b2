// CVOKService: the program as a service of its own process. InitInstance
// reads the service's name from "Service.dat" beside the executable and hands
// the main thread to the service control dispatcher; the service main
// function (on the dispatcher's service thread) creates the application
// object, runs its start-up and then the service process (CZPVOKService)
// until the service stops; the control handler (on the dispatcher's thread)
// turns stop, shutdown, pause, continue and interrogate into the requests
// of the application's thread information and waits, bounded, until the
// service process has answered them; the log-reopen control (SIGHUP) makes
// the application's service log let go of its file at once.
//
// A program derives its own class from CVOKService, chooses the service
// info-block class in its constructor and makes one static object of it.
#pragma once

#include <atomic>
#include <mutex>

#include "core/containers/ptr.h"
#include "core/lock.h"
#include "core/seams.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "platform/afx/winapp.h"
#include "platform/scm/winsvc.h"

class CVOKApp;
class CZIBVOKThreadInfo;
class CZPVOKService;

class CVOKService : public CWinApp {
  DECLARE_DYNAMIC(CVOKService)

 public:
  // The stop control waits this long for the service to stop: above the
  // 30-second wait for the children and the second before SERVICE_STOPPED.
  static constexpr DWORD kStopWaitMs = 60000;
  // Pause and continue wait as long as their pending reports announce.
  static constexpr DWORD kPauseWaitMs = 30000;
  static constexpr DWORD kControlPollMs = 100;
  // The service's file beside the executable that names it.
  static constexpr const char16_t* kServiceNameFile = u"Service.dat";
  // The exit code of a service that is not configured (systemd's
  // EXIT_NOTCONFIGURED): no name file, or a configuration file it needs
  // does not exist.
  static constexpr int kExitNotConfigured = 6;
  static constexpr DWORD kErrorConfigurationFileMissing = 16000163;

  CVOKService();
  ~CVOKService() override;

  // Reads "Service.dat" and runs the dispatcher; FALSE in every case.
  BOOL InitInstance() override;
  // The process's exit code: 0 after an orderly run, 6 when the service is
  // not configured ("Service.dat" gave no name, or the start failed on a
  // configuration file that does not exist), 1 when the dispatcher could
  // not run or the start-up or the service process failed otherwise.
  int ExitInstance() override;

  // The service main body (on the service thread).
  void RunService();
  // Acts on one control code (on the dispatcher's thread).
  void HandleControl(DWORD control);
  // Reports the state with the wait hint. State 0 re-sends the last pending
  // or stopped state reported, else reports the state that the application's
  // "Status" gives (running or paused), else nothing. FALSE when nothing
  // was reported.
  BOOL ReportStatus(DWORD state, DWORD waitHint);

  // --- State --------------------------------------------------------------------
  const CRuntimeClass* GetServiceInfoBlockClass() const { return m_serviceInfoBlockClass.GetClass(); }
  void SetServiceInfoBlockClass(const CRuntimeClass* runtimeClass) {
    m_serviceInfoBlockClass = CVOKPtrRuntimeClass(runtimeClass);
  }
  const CVOKString& GetServiceName() const { return m_serviceName; }
  SERVICE_STATUS_HANDLE GetStatusHandle() const { return m_statusHandle.load(); }
  BOOL IsStopped() const { return m_stopped.load() ? TRUE : FALSE; }
  CVOKApp* GetApplicationObject() const { return m_app.load(); }
  CZPVOKService* GetServiceProcess() const { return m_process.load(); }
  // TRUE when the service stopped with children still running; the process
  // must then end without destroying what they use.
  BOOL HasChildrenLeftRunning() const { return m_childrenLeft.load() ? TRUE : FALSE; }

  // The process's service object (the global service pointer); null before
  // InitInstance.
  static CVOKService* GetGlobalService();
  // Reads the name from "Service.dat" beside the executable (a byte-order
  // mark is dropped); FALSE when the file is missing, unreadable or empty.
  BOOL ReadServiceName();
  // Says why the program cannot start: one line on standard error (the
  // journal) and in the service log beside the executable.
  static void ReportStartFailure(const CString& message);
  // The system's text of the Win32 code with the code: "<text> (error <n>)".
  static CString ErrorText(DWORD error);
  // Tells the manager that the start-up succeeded (systemd's READY=1): the
  // service process calls it once the configuration is read and the service
  // can work.
  virtual BOOL SendReady();

 protected:
  // The application's own thread information; null without application.
  CZIBVOKThreadInfo* GetAppThreadInfo() const;
  // The code of the service's failure for SERVICE_STOPPED: the application's
  // last framework error code, else its general failure.
  DWORD GetFailureCode() const;
  // Writes one line to the service log.
  static void LogLine(const CString& line, VOKLogPriority priority = VOKLogPriority::kInformation);
  // Hands a status to the manager (SetServiceStatus on the status handle).
  virtual BOOL SendStatus(SERVICE_STATUS& status);
  // For hosts that run a service without the dispatcher (tests): the global
  // service pointer and the status handle.
  static void SetGlobalService(CVOKService* service);
  void SetStatusHandle(SERVICE_STATUS_HANDLE handle) { m_statusHandle.store(handle); }
  // Takes over an application and a service process as the run's own (the
  // host deletes them).
  void AdoptRunObjects(CVOKApp* app, CZPVOKService* process);

 private:
  BOOL Report(DWORD state, DWORD waitHint, DWORD win32ExitCode, DWORD specificExitCode);
  // The name file's path as the administrator sees it.
  static CString NameFileShown();
  // Polls every 100 ms (on the clock) until the test answers TRUE or the
  // bound runs out (FALSE, logged).
  template <class Test>
  BOOL WaitFor(Test test, DWORD boundMs, const char16_t* what);

  CVOKPtrRuntimeClass m_serviceInfoBlockClass;
  CVOKString m_serviceName;
  std::atomic<bool> m_stopped{false};
  std::atomic<SERVICE_STATUS_HANDLE> m_statusHandle{nullptr};
  // The service process and the application, owned; the handler reads them
  // under m_objectsLock, the service thread changes them under it.
  std::atomic<CZPVOKService*> m_process{nullptr};
  std::atomic<CVOKApp*> m_app{nullptr};
  // Held while the control handler reaches the application (its thread
  // record, its log).
  mutable CVOKLock m_objectsLock{kVOKLockComponent, "CVOKService::m_objectsLock"};
  // A stop or shutdown came before the service process existed (under
  // m_objectsLock).
  bool m_stopPending VOK_GUARDED_BY(m_objectsLock) = false;
  // The last state reported with an explicit state, and its wait hint.
  std::atomic<DWORD> m_lastState{0};
  std::atomic<DWORD> m_lastWaitHint{0};
  std::atomic<bool> m_failed{false};
  std::atomic<bool> m_notConfigured{false};
  std::atomic<bool> m_childrenLeft{false};
  std::atomic<bool> m_dispatcherRan{false};
};
