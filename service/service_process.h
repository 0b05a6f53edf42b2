// CZPVOKService: the process that the service host runs on the service main
// thread once the application has started. It initialises the service (its
// start-up configuration, the initialisation text, the mail logon), starts
// each child process of the service block on a thread of its own, and
// watches them every 500 ms until they have all ended or a stop request
// comes; then it asks them to stop, last started first, and waits for them a
// bounded time. CZIBVOKServiceLog is its event-log file: every event-log item
// of the service process goes to the service log.
#pragma once

#include "core/containers/array_ptr.h"
#include "core/seams.h"
#include "infoblock/rules/action_process.h"
#include "system/files/event_log_files.h"
#include "config/filesystem/file_system.h"

class CVOKService;
class CZIBVOKService;

class CZIBVOKServiceLog : public CZIBVOKEventLogFile {
  DECLARE_DYNCREATE(CZIBVOKServiceLog)

 public:
  static constexpr DWORD kClassID = 12000103;
  explicit CZIBVOKServiceLog(DWORD classId = kClassID);
};

// The mail-session logon of a service block, run by the initialisation.
// Until the mail layer installs its logon, a service logs on to no mail
// session and the step succeeds.
using VOKServiceMailLogon = BOOL (*)(CZIBVOKService* serviceBlock, CVOKInfoBlock* errorBlock);
VOKServiceMailLogon SetServiceMailLogon(VOKServiceMailLogon logon);
BOOL ServiceMailLogon(CZIBVOKService* serviceBlock, CVOKInfoBlock* errorBlock);

class CZPVOKService : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKService)

 public:
  static constexpr DWORD kClassID = 12000102;
  // Log texts.
  static constexpr DWORD kTextStarts = 15000843;
  static constexpr DWORD kTextInitializing = 15000847;
  static constexpr DWORD kTextInitialized = 15000848;
  static constexpr DWORD kTextStoppingChildren = 15000855;
  static constexpr DWORD kTextEnded = 15000844;
  static constexpr DWORD kTextPaused = 15000845;
  static constexpr DWORD kTextContinued = 15000846;
  // The watch loop's interval, the wait hint of the pending reports and the
  // passes of the stop wait.
  static constexpr DWORD kPollMs = 500;
  static constexpr DWORD kPendingWaitHintMs = 30000;
  static constexpr DWORD kStopWaitPasses = 60;

  explicit CZPVOKService(DWORD classId = kClassID);
  ~CZPVOKService() override;

  BOOL RunProcess(CVOKObject* object) override;
  BOOL InitializeService(CVOKService* service);
  // Finds, reads and sets up the service block (and, for a service that
  // works for a server, that server's block and share).
  BOOL LoadServiceConfiguration(CVOKService* service);
  void RemoveEndedChildren();

  // Refreshes the service's reported state, writes the item to the service
  // log with the priority of its type and hands it on as every process
  // does.
  BOOL WriteEventLog(CVOKEventLogItem* item) override;
  // The log priority of an event-log item's type.
  static VOKLogPriority LogPriorityOfEventType(DWORD type);
  // The service process runs inline on the main thread without thread
  // information of its own: a pause of the service holds it here, in 100 ms
  // polls of the application's (the main thread's) requests, until the pause
  // is cleared or a stop is requested. The children go on running.
  BOOL Pause() override;
  // Pausing and continuing the children with pending reports; the service's
  // pause does not run them.
  BOOL PauseThread() override;
  BOOL ContinueThread() override;

  // The service block this run works on (the input after the start-up
  // configuration); null before.
  CZIBVOKService* FindServiceBlock(CVOKService* service);
  const CVOKArrayPtrInfoBlock& GetChildList() const { return m_children; }
  // TRUE when the last stop ended with children still running: they keep
  // using the service block, this process and the application.
  BOOL HasChildrenLeftRunning() const { return m_childrenLeftRunning ? TRUE : FALSE; }

 protected:
  // The folder of the running program, with its trailing backslash (where
  // the server's configuration file lies); FALSE with the file system's
  // errors.
  virtual BOOL ReadExecutableFolder(CVOKFileSystem& fileSystem, CString& folder);

 private:
  void StopChildren(CVOKService* service);

  CZIBVOKServiceLog m_serviceLog;
  CVOKArrayPtrInfoBlock m_children;
  bool m_childrenLeftRunning = false;
};
