// The product's kinds of service: the schedulers of archive files,
// mailboxes and public folders, and the product's administration and
// enterprise masters, with the lists of masters. Every product service runs
// a communications processor; a scheduler also runs the assignments
// processor of its kind.
#pragma once

#include "directory/exchange/service_admin_master.h"
#include "service/communications/service_master.h"
#include "service/install/service_install.h"
#include "service/service_block.h"

// The common base: a communications processor as the first child process;
// registers with the administration master.
class CZIBQJService : public CZIBVOKService {
  DECLARE_DYNCREATE(CZIBQJService)

 public:
  static constexpr DWORD kClassID = 23000151;
  CZIBQJService(DWORD classId, const CRuntimeClass* processorClass);
  // The administration master (23000110).
  DWORD GetMasterClassID() override;

 protected:
  // A service that works for a server keeps its configuration, file 1 of
  // its class, in the settings folder of that server's share, where the
  // service running there reads it and where the console of any computer
  // finds it; a service under no server, or under a server without a share
  // (one that works on its own computer), in the application's.
  BOOL GetServerSettingsFolder(CVOKString& out);

  // The kinds' common settings: the executable's name, the class of the
  // server processed, the install wizard's mailbox and Exchange
  // permissions, and the texts of the service account's names.
  struct Settings {
    const char16_t* executable;
    DWORD serverProcessedId;
    BOOL permissionsMailboxes;
    BOOL permissionsExchange;
    DWORD userNameDisplay;
    DWORD userNameFirst;
    DWORD userNameLast;
    DWORD userAccount;
  };
  void ApplySettings(const Settings& settings);
};

class CZIBQJServiceScheduler : public CZIBQJService {
  DECLARE_DYNCREATE(CZIBQJServiceScheduler)

 public:
  static constexpr DWORD kClassID = 23000112;
  CZIBQJServiceScheduler(DWORD classId, const CRuntimeClass* processorClass);
  // The server's settings folder (GetServerSettingsFolder).
  BOOL GetConfigFolderPath(CVOKString& out) override;
};

class CZIBQJServiceSchedulerPST : public CZIBQJServiceScheduler {
  DECLARE_DYNCREATE(CZIBQJServiceSchedulerPST)

 public:
  static constexpr DWORD kClassID = 23000028;
  explicit CZIBQJServiceSchedulerPST(DWORD classId = kClassID);
};

class CZIBQJServiceSchedulerMailbox : public CZIBQJServiceScheduler {
  DECLARE_DYNCREATE(CZIBQJServiceSchedulerMailbox)

 public:
  static constexpr DWORD kClassID = 23000029;
  explicit CZIBQJServiceSchedulerMailbox(DWORD classId = kClassID);
};

class CZIBQJServiceSchedulerPublicFolder : public CZIBQJServiceScheduler {
  DECLARE_DYNCREATE(CZIBQJServiceSchedulerPublicFolder)

 public:
  static constexpr DWORD kClassID = 23000030;
  explicit CZIBQJServiceSchedulerPublicFolder(DWORD classId = kClassID);
};

// The real-time mailbox service: the communications processor and the
// real-time mailbox processor, for an Exchange server.
class CZIBQJServiceRealTimeMailbox : public CZIBQJService {
  DECLARE_DYNCREATE(CZIBQJServiceRealTimeMailbox)

 public:
  static constexpr DWORD kClassID = 23000031;
  explicit CZIBQJServiceRealTimeMailbox(DWORD classId = kClassID);
  // The server's settings folder (GetServerSettingsFolder).
  BOOL GetConfigFolderPath(CVOKString& out) override;
};

// The product's enterprise master: "QKEnterpriseMaster.exe".
class CZIBQJServiceEnterprise : public CZIBVOKServiceEnterprise {
  DECLARE_DYNCREATE(CZIBQJServiceEnterprise)

 public:
  static constexpr DWORD kClassID = 23000107;
  CZIBQJServiceEnterprise(DWORD classId, const CRuntimeClass* processorClass);
};

// The product's administration master: "QKAdminMaster.exe"; it registers
// with the enterprise master and processes its administrative group.
class CZIBQJServiceAdminMaster : public CZIBVOKServiceAdminMaster {
  DECLARE_DYNCREATE(CZIBQJServiceAdminMaster)

 public:
  static constexpr DWORD kClassID = 23000110;
  CZIBQJServiceAdminMaster(DWORD classId, const CRuntimeClass* processorClass);
  // The enterprise master (23000107).
  DWORD GetMasterClassID() override;
  // "23000107".
  BOOL GetProcessedObjectText(CVOKString& out) override;
  // The administrative group.
  BOOL GetProcessedObject(CVOKInfoBlock*& out) override;
};

// The administration masters that report to one enterprise master.
class CZIBQJServicesAdminMaster : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJServicesAdminMaster)

 public:
  static constexpr DWORD kClassID = 23000108;
  explicit CZIBQJServicesAdminMaster(DWORD classId = kClassID);
};

// The enterprise master and the administration masters under it.
class CZIBQJServicesMaster : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJServicesMaster)

 public:
  static constexpr DWORD kClassID = 23000105;
  explicit CZIBQJServicesMaster(DWORD classId = kClassID);
  CZIBQJServiceEnterprise* GetEnterprise() const { return m_enterprise; }
  CZIBQJServicesAdminMaster* GetAdminMasters() const { return m_adminMasters; }

 private:
  CZIBQJServiceEnterprise* m_enterprise = nullptr;      // an owned sub-block
  CZIBQJServicesAdminMaster* m_adminMasters = nullptr;  // an owned sub-block
};

// The installation of a master service: it cannot be shown for editing;
// Display tells the user so (error text 16000167 as information) and
// answers FALSE.
class CZPQJServiceMasterInstall : public CZPVOKServiceInstall {
  DECLARE_DYNCREATE(CZPQJServiceMasterInstall)

 public:
  static constexpr DWORD kClassID = 22000028;
  explicit CZPQJServiceMasterInstall(DWORD classId = kClassID);
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
};
