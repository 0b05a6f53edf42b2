// The installation of a service of the suite onto a server: its files, the
// folders of help and resources, its account with the account's rights, and
// the service itself at the server's service control manager; and the
// action that creates that service.
#pragma once

#include <string>

#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"
#include "service/service_block.h"

class CVOKEventLogItem;
class CZIBVOKAccount;

// The base of the installation and removal processes: every log event of a
// run also goes to the log of the service block being worked on.
class CVOKServiceSetupProcess : public CVOKProcess {
 public:
  explicit CVOKServiceSetupProcess(DWORD classId);

  BOOL WriteEventLog(CVOKEventLogItem* item) override;

 protected:
  // The log that receives the events (a sub-block of the service; null:
  // none).
  void SetLogTarget(CVOKInfoBlock* log) { m_logTarget = log; }
  // Reads the service block's text value into out; FALSE with the service's
  // errors taken over, or 16000115 when it is empty.
  BOOL ReadRequiredText(CZIBVOKService* service, const CString& name, CString& out);

 private:
  CVOKInfoBlock* m_logTarget = nullptr;  // not owned
};

// Installs the service block given as input: its files, help and resource
// folders, account, rights and the service at the manager, in that order,
// each step logged before it runs. A failed step ends the run; nothing done
// before is undone, and a repeated run repeats every step (an existing
// service gets the account instead of being created again).
class CZPVOKServiceInstall : public CVOKServiceSetupProcess {
  DECLARE_DYNCREATE(CZPVOKServiceInstall)

 public:
  static constexpr DWORD kClassID = 12000025;
  // Log messages of the steps.
  static constexpr DWORD kTextShareCreate = 15000410;
  static constexpr DWORD kTextFilesDeploy = 15000412;
  static constexpr DWORD kTextAccountCreate = 15000413;
  static constexpr DWORD kTextMailboxCreate = 15000414;
  static constexpr DWORD kTextPermissions = 15000901;
  static constexpr DWORD kTextPermissionsMailboxes = 15000902;
  static constexpr DWORD kTextPermissionsExchange = 15000903;
  static constexpr DWORD kTextPermissionsServer = 15000904;
  static constexpr DWORD kTextPermissionsGroup = 15001519;
  // The local group of the server that the account joins.
  static constexpr DWORD kTextLocalGroup = 15000476;
  static constexpr const char16_t* kServiceLogonRight = u"SeServiceLogonRight";

  explicit CZPVOKServiceInstall(DWORD classId = kClassID);

  BOOL RunProcess(CVOKObject* object) override;

  // The steps, each on the service block; FALSE with the errors on the
  // process.
  BOOL ServiceFilesDeploy(CZIBVOKService* service);
  BOOL ServiceFoldersCopy(CZIBVOKService* service);
  BOOL ServiceAccountCreate(CZIBVOKService* service);
  BOOL ServicePermissionsSet(CZIBVOKService* service);
  BOOL ServiceCreateOrUpdate(CZIBVOKService* service);

 private:
  // Runs a transfer of the files from the source folder to the destination
  // folder.
  BOOL TransferFiles(const CString& source, const CString& destination, const CString& files);
  // Copies a file over the target, always; FALSE with the file system's
  // errors.
  BOOL CopyFileAlways(const CString& source, const CString& target);
  // Hands the communications key, and the name of the master its services
  // report to, to the machine the service is installed on.
  BOOL InstallCommunicationsKey(CZIBVOKService* service);
  // The master's name (master_name.h): a master's own, recorded on this
  // machine too, else this machine's; handed to the machine of the root.
  BOOL InstallCommunicationsMaster(CZIBVOKService* service, const std::string& root);

  CString m_folderInstalled;
};

// Creates the service of the block at its server's manager: its own
// process, started automatically, under the install settings' account, and
// depending on the listed services that exist on that server. It is not
// started here.
class CZAVOKServiceCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceCreate)

 public:
  static constexpr DWORD kClassID = 11000035;
  // The names of the mail service a service with a mail logon depends on.
  static constexpr DWORD kTextMailServiceName = 15000408;
  static constexpr DWORD kTextMailServiceDisplay = 15000409;
  explicit CZAVOKServiceCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
