// The service info block (CZIBVOKService): what the suite knows of one
// service, here or on another server: its names, files, state, the open
// handle of the service control manager and the child processes the service
// process starts. CZIBVOKServices lists service blocks.
//
// The block carries what the service host, the service process and the
// service control actions use. The server it runs on ("ServerService") is a
// plain block with the directory server's names until the directory layer
// gives its own server block.
#pragma once

#include "core/containers/array_ptr.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "service/service_handle.h"

class CZIBVOKServices;
class CZIBVOKServiceInstallSettings;
class CZIBVOKServiceUninstallSettings;
class CZIBVOKShare;

class CZIBVOKService : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKService)

 public:
  static constexpr DWORD kClassID = 13000059;
  // "ServiceStatus" values.
  static constexpr DWORD kStatusUnknown = 0;
  static constexpr DWORD kStatusRunning = 1;
  static constexpr DWORD kStatusStopped = 2;
  static constexpr DWORD kStatusPaused = 3;
  static constexpr DWORD kStatusNotFound = 4;

  // The block with one child process of the class given (a process class;
  // null or another class gives no child).
  CZIBVOKService(DWORD classId, const CRuntimeClass* processorClass);
  ~CZIBVOKService() override;

  // The processes the service process starts, in start order (not owned
  // here: they are sub-blocks of this block).
  const CVOKArrayPtrInfoBlock& GetChildProcesses() const { return m_childProcesses; }
  // Creates a sub-block of the process class and lists it as a child; the
  // new child, or null.
  CVOKInfoBlock* AddChildProcess(const CRuntimeClass* processClass);

  DWORD GetServiceStatus() const { return m_serviceStatus.GetValue(); }
  void SetServiceStatus(DWORD status) { m_serviceStatus.SetValue(status); }
  const CVOKString& GetServiceNameShort() const { return m_nameShort; }
  void SetServiceNameShort(const CString& name) { m_nameShort = name; }
  const CVOKString& GetServiceNameDisplay() const { return m_displayName; }
  void SetServiceNameDisplay(const CString& name) { m_displayName = name; }
  DWORD GetServerProcessedID() const { return m_serverProcessedId.GetValue(); }
  void SetServerProcessedID(DWORD classId) { m_serverProcessedId.SetValue(classId); }
  const CVOKString& GetFolderInstalledFullPath() const { return m_folderInstalled; }
  void SetFolderInstalledFullPath(const CString& path) { m_folderInstalled = path; }
  CVOKServiceAutoCloseHandle& GetInterfaceHandle() { return m_interface; }
  // Whether the service's communications processor obeys, besides its
  // master, every service registered with that master (a service that works
  // for the whole suite); FALSE by default. Not persisted: each kind sets it.
  BOOL GetObeysServicesOfMaster() const { return m_obeysServicesOfMaster.GetValue(); }
  void SetObeysServicesOfMaster(BOOL obeys) { m_obeysServicesOfMaster.SetValue(obeys); }
  // The block of the server the service runs on; its "DisplayName" is the
  // computer whose service control manager holds the service (empty: this
  // computer).
  CVOKInfoBlock* GetServerService() const { return m_serverService; }
  // The account the service runs under, as the service control manager
  // gives it; the LocalSystem flag when it runs as the system.
  const CVOKString& GetAccountName() const { return m_accountName; }
  void SetAccountName(const CString& name) { m_accountName = name; }
  BOOL GetRunsAsLocalSystem() const { return m_localSystem.GetValue(); }
  void SetRunsAsLocalSystem(BOOL localSystem) { m_localSystem.SetValue(localSystem); }

  // The share through which the service's folder is reached: a sub-block
  // ("ShareService") of the server block.
  CZIBVOKShare* GetShareService() const { return m_shareService; }
  const CVOKString& GetExecutableFilename() const { return m_executableFilename; }
  void SetExecutableFilename(const CString& name) { m_executableFilename = name; }
  const CVOKString& GetServiceFileFolder() const { return m_fileFolder; }
  void SetServiceFileFolder(const CString& folder) { m_fileFolder = folder; }
  // How the service is installed and removed, the logs of both, the services
  // it depends on and its mail logon settings (sub-blocks; never null once
  // constructed).
  CZIBVOKServiceInstallSettings* GetInstallSettings() const { return m_installSettings; }
  CZIBVOKServiceUninstallSettings* GetUninstallSettings() const { return m_uninstallSettings; }
  CVOKInfoBlock* GetInstallLog() const { return m_installLog; }
  CVOKInfoBlock* GetUninstallLog() const { return m_uninstallLog; }
  CZIBVOKServices* GetServices() const { return m_services; }
  CVOKInfoBlock* GetMailLogonSettings() const { return m_mailLogonSettings; }
  // The directory user of the service's account: null while the directory
  // layer's class is not there.
  CVOKInfoBlock* GetDirectoryUser() const;
  // Whether the update check has run to its end for this block (not
  // persisted).
  BOOL GetUpdateChecked() const { return m_updateChecked.GetValue(); }
  void SetUpdateChecked(BOOL checked) { m_updateChecked.SetValue(checked); }

  // "SummaryStatus": the resource text of "ServiceStatus"; "SummaryVersion":
  // the version, or the "unknown" text when it is empty.
  // "ExecutableFolder": the share's "FullPath", the application's folder
  // name of the services, "\", "ServiceFileFolder" and "\" (each part not
  // empty, else 16000115); "ExecutableFolderSettings": that folder and the
  // settings folder's name with "\"; "ExecutableFullPath": the folder and
  // "ServiceExecutableFilename"; "ExecutableFullPathConsole": the
  // application's services folder and "ServiceExecutableFilename".
  // "SummaryADAccount": the account the service runs under ("(unknown)"
  // when it cannot be read, "(not available)" for the system);
  // "SummaryADDisplay" and "SummaryADEmail": the display name and the e-mail
  // address of the account's directory user ("(not available)" for the
  // system or when there is no directory to ask, "(unknown)" when a step
  // fails). The summaries never fail. Other names go to the base.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // --- The master and the processed object -------------------------------------
  // The class ID of the kind of master this service registers with; the
  // plain block registers with none (0).
  virtual DWORD GetMasterClassID();
  // The processed object's "DisplayName".
  virtual BOOL GetProcessedObjectText(CVOKString& out);
  // The processed object's "objectGUID" as text; 16000115 when it is empty.
  virtual BOOL GetProcessedObjectGUIDText(CVOKString& out);
  // "InfoBlockProcessed", which must be a directory server block (16000115).
  virtual BOOL GetProcessedObject(CVOKInfoBlock*& out);
  // The processed object's unique key as text; 16000115 when it is empty.
  virtual BOOL GetProcessedObjectKey(CVOKString& out);
  // The block the service processes: the "ServerService" block while
  // "ServerProcessedID" is 0, else the nearest ancestor of the class with
  // that ID (null when there is none).
  virtual CVOKInfoBlock* GetInfoBlockProcessed();
  // "ShareService" (the share of the server block) and "InfoBlockProcessed";
  // other names go to the base.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;

 private:
  CVOKString m_nameShort;
  CVOKString m_displayName;
  CVOKString m_executableFilename;
  CVOKString m_fileFolder;
  CVOKString m_folderInstalled;
  CVOKString m_version;
  mDWORD m_serverProcessedId;
  mDWORD m_serviceStatus;
  CVOKServiceAutoCloseHandle m_interface;
  mBOOL m_obeysServicesOfMaster;
  CVOKString m_accountName;
  mBOOL m_localSystem;
  CVOKInfoBlock* m_serverService = nullptr;  // an owned sub-block
  CVOKArrayPtrInfoBlock m_childProcesses;
  // Owned sub-blocks.
  CZIBVOKShare* m_shareService = nullptr;
  CZIBVOKServiceInstallSettings* m_installSettings = nullptr;
  CZIBVOKServiceUninstallSettings* m_uninstallSettings = nullptr;
  CVOKInfoBlock* m_installLog = nullptr;
  CVOKInfoBlock* m_uninstallLog = nullptr;
  CZIBVOKServices* m_services = nullptr;
  CVOKInfoBlock* m_mailLogonSettings = nullptr;
  mBOOL m_updateChecked;

  BOOL ComputeExecutableFolder(CString& folder);
  CString ComputeSummaryAD(const CString& name);
};

// The service block the block belongs to: the block itself or its nearest
// ancestor that is a service block (the running service's processes and
// their copies of the assignments); else, at the nearest ancestor that holds
// service blocks beside the block's branch (a server's side holds its
// assignments and the services that run them), the service that runs the
// block's assignment, by its schedule type (scheduled or real time), or the
// first service there for a block of no assignment. Null when there is none.
CZIBVOKService* VOKServiceOfBlock(const CVOKInfoBlock* block);

// A list of service blocks.
class CZIBVOKServices : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKServices)

 public:
  static constexpr DWORD kClassID = 13000199;
  explicit CZIBVOKServices(DWORD classId = kClassID);

  // The sub-block at the index when it is a service block, else null.
  CZIBVOKService* GetServiceAt(INT index) const;
  // A new sub-block of the declared class when it is a service block.
  CZIBVOKService* AddNewService();
  // AddNewService with the two names set.
  CZIBVOKService* AddService(CVOKString displayName, CVOKString shortName);
};
