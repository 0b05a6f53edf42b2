// The removal of an installed service, the bounded wait for a stopped
// service's process to end, and the update of an installed service from the
// newer copy in the application's services folder.
#pragma once

#include "engine/info_block_conditions.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "service/install/service_install.h"
#include "service/service_block.h"

// How long a caller waits for a stopped service's process to end: above the
// service's own wait for its children.
constexpr DWORD kVOKServiceStopWaitMs = 60000;
constexpr DWORD kVOKServiceStopPollMs = 250;

// Waits, polling on the clock, until the manager reads the service of the
// block as stopped and its process has ended; a service the manager does
// not know counts as ended. FALSE with the errors on the action: the open's,
// or ERROR_SERVICE_REQUEST_TIMEOUT when the bound passes first.
BOOL VOKServiceWaitUntilEnded(CVOKAction& action, CZIBVOKService* service, DWORD boundMs = kVOKServiceStopWaitMs);

// Removes the service block given as input from its server: stops the
// service and waits for its process to end, deletes its executable,
// "Resources.dat" and "Service.dat" (when the settings say so; a file that
// cannot be deleted does not stop the removal), deletes its directory user
// (when asked), then deletes the service. Afterwards the block reads "not
// found" and has no installed folder. The share, the configuration file,
// the copied folders, the mailbox and the rights stay.
class CZPVOKServiceUninstall : public CVOKServiceSetupProcess {
  DECLARE_DYNCREATE(CZPVOKServiceUninstall)

 public:
  static constexpr DWORD kClassID = 12000110;
  static constexpr DWORD kTextStart = 15000897;
  static constexpr DWORD kTextFilesRemove = 15000891;
  static constexpr DWORD kTextUserDelete = 15000892;
  static constexpr DWORD kTextServiceDelete = 15000898;

  explicit CZPVOKServiceUninstall(DWORD classId = kClassID);

  BOOL RunProcess(CVOKObject* object) override;
  BOOL ServiceFilesRemove(CZIBVOKService* service);
  BOOL ServiceUserDelete(CZIBVOKService* service);
};

// TRUE, once per service block, when the service is installed and the
// application's copy of its executable, or else of its resource file, is
// newer than the installed one.
class CZCVOKServiceUpdateRequired : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKServiceUpdateRequired)

 public:
  static constexpr DWORD kClassID = 14000248;
  explicit CZCVOKServiceUpdateRequired(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// Copies the application's newer executable and resource file over the
// installed ones. A running service is stopped first (and its process
// waited for) and started again afterwards.
class CZAVOKServiceUpdate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceUpdate)

 public:
  static constexpr DWORD kClassID = 11000297;
  explicit CZAVOKServiceUpdate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
