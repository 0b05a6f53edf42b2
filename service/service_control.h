// The service control actions and conditions: one action per operation of
// the service control manager on a service block (open, close, start, stop,
// pause, continue, delete, change account, read status, read account), the
// conditions on a service block's state, and the small blocks the service
// installation uses. Every action takes a CZIBVOKService as its input; the
// manager is the one of the computer that the block's "ServerService"
// names.
#pragma once

#include "engine/exceptions.h"
#include "engine/info_block_conditions.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "service/service_block.h"

class CVOKPtrAutoDeleteObject;

class CZAVOKServiceOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceOpen)

 public:
  static constexpr DWORD kClassID = 11000086;
  // The framework code of a manager that cannot be opened.
  static constexpr DWORD kManagerOpenFailed = 16000152;
  explicit CZAVOKServiceOpen(DWORD access = 0);
  BOOL Execute(CVOKObject* object) override;

  DWORD GetAccess() const { return m_access.GetValue(); }
  BOOL GetDoesNotExist() const { return m_doesNotExist.GetValue(); }
  // When set, the opened handle goes to this holder instead of the
  // service's "Interface" (not owned).
  void SetResultHolder(CVOKServiceAutoCloseHandle* holder) { m_resultHolder = holder; }

 private:
  mDWORD m_access;
  mBOOL m_doesNotExist;
  CVOKServiceAutoCloseHandle* m_resultHolder = nullptr;
};

class CZAVOKServiceClose : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceClose)

 public:
  static constexpr DWORD kClassID = 11000088;
  CZAVOKServiceClose();
  BOOL Execute(CVOKObject* object) override;
};

// The base of the actions that open the service with an access and call the
// manager once on the handle.
class CVOKServiceControlAction : public CVOKAction {
 public:
  CVOKServiceControlAction(DWORD classId, DWORD access);
  BOOL Execute(CVOKObject* object) override;

 protected:
  // Calls the manager on the open handle; TRUE on success. On failure the
  // last error is the manager's.
  virtual BOOL CallManager(CZIBVOKService* service, SC_HANDLE handle) = 0;
  // The service's status after success.
  virtual DWORD GetStatusAfter() const = 0;
  // TRUE when the failure's code counts as success.
  virtual BOOL IsSuccessCode(DWORD code) const {
    (void)code;
    return FALSE;
  }
  // Opens the service (its interface closed first) with the access; the
  // service block or null with the errors on this action.
  CZIBVOKService* OpenService(CVOKObject* object, DWORD access);

 private:
  DWORD m_access;
};

class CZAVOKServiceStart : public CVOKServiceControlAction {
  DECLARE_DYNCREATE(CZAVOKServiceStart)

 public:
  static constexpr DWORD kClassID = 11000026;
  CZAVOKServiceStart();

 protected:
  BOOL CallManager(CZIBVOKService* service, SC_HANDLE handle) override;
  DWORD GetStatusAfter() const override { return CZIBVOKService::kStatusRunning; }
};

class CZAVOKServiceStop : public CVOKServiceControlAction {
  DECLARE_DYNCREATE(CZAVOKServiceStop)

 public:
  static constexpr DWORD kClassID = 11000027;
  CZAVOKServiceStop();

 protected:
  BOOL CallManager(CZIBVOKService* service, SC_HANDLE handle) override;
  DWORD GetStatusAfter() const override { return CZIBVOKService::kStatusStopped; }
  // Stopping a service that does not run succeeds.
  BOOL IsSuccessCode(DWORD code) const override { return code == ERROR_SERVICE_NOT_ACTIVE ? TRUE : FALSE; }
};

class CZAVOKServicePause : public CVOKServiceControlAction {
  DECLARE_DYNCREATE(CZAVOKServicePause)

 public:
  static constexpr DWORD kClassID = 11000028;
  CZAVOKServicePause();

 protected:
  BOOL CallManager(CZIBVOKService* service, SC_HANDLE handle) override;
  DWORD GetStatusAfter() const override { return CZIBVOKService::kStatusPaused; }
};

class CZAVOKServiceContinue : public CVOKServiceControlAction {
  DECLARE_DYNCREATE(CZAVOKServiceContinue)

 public:
  static constexpr DWORD kClassID = 11000269;
  CZAVOKServiceContinue();

 protected:
  BOOL CallManager(CZIBVOKService* service, SC_HANDLE handle) override;
  DWORD GetStatusAfter() const override { return CZIBVOKService::kStatusRunning; }
};

// Stops the service, then deletes it.
class CZAVOKServiceDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceDelete)

 public:
  static constexpr DWORD kClassID = 11000087;
  CZAVOKServiceDelete();
  BOOL Execute(CVOKObject* object) override;
};

// Gives the service the account and password of an account block. The
// input is a pair: the service and the account (a block with "AccountName"
// and "Password").
class CZAVOKServiceChangeAccount : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceChangeAccount)

 public:
  static constexpr DWORD kClassID = 11000089;
  CZAVOKServiceChangeAccount();
  BOOL Execute(CVOKObject* object) override;
};

// Reads the manager's state of the service into "ServiceStatus": 1 running
// (also stop and pause pending), 2 stopped (also start pending), 3 paused
// (also continue pending), 4 not found, 0 any other state.
class CZAVOKServiceStatusRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceStatusRead)

 public:
  static constexpr DWORD kClassID = 11000172;
  CZAVOKServiceStatusRead();
  BOOL Execute(CVOKObject* object) override;
  // The "ServiceStatus" of a manager state.
  static DWORD StatusOfState(DWORD state);
};

// Reads the account the service runs under, once.
class CZAVOKServiceAccountRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceAccountRead)

 public:
  static constexpr DWORD kClassID = 11000358;
  CZAVOKServiceAccountRead();
  BOOL Execute(CVOKObject* object) override;
};

// The program file the service manager of the service's server starts for
// it (its record's binary path, without quotes and arguments): the file the
// machine runs, whose version the console shows. FALSE with the errors on
// the service when the record cannot be read or names no program.
BOOL VOKServiceReadProgramPath(CZIBVOKService& service, CString& path);

// Finds the directory user of the account the service runs under, once:
// the service's directory user block names it afterwards (16000128 when the
// account has none).
class CZAVOKServiceADUserGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceADUserGet)

 public:
  static constexpr DWORD kClassID = 11000359;
  CZAVOKServiceADUserGet();
  BOOL Execute(CVOKObject* object) override;
};

// TRUE when the service is installed: a known status other than 4 without
// asking the manager, else by reading the status.
class CZCVOKServiceExists : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKServiceExists)

 public:
  static constexpr DWORD kClassID = 14000074;
  CZCVOKServiceExists();
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The conditions that "ServiceStatus" equals a fixed value (kStatus).
class CZCVOKServiceRunning : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKServiceRunning)

 public:
  static constexpr DWORD kClassID = 14000065;
  static constexpr DWORD kStatus = CZIBVOKService::kStatusRunning;
  CZCVOKServiceRunning();
};
class CZCVOKServiceStopped : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKServiceStopped)

 public:
  static constexpr DWORD kClassID = 14000064;
  static constexpr DWORD kStatus = CZIBVOKService::kStatusStopped;
  CZCVOKServiceStopped();
};
class CZCVOKServicePaused : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKServicePaused)

 public:
  static constexpr DWORD kClassID = 14000066;
  static constexpr DWORD kStatus = CZIBVOKService::kStatusPaused;
  CZCVOKServicePaused();
};
class CZCVOKServiceNotFound : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKServiceNotFound)

 public:
  static constexpr DWORD kClassID = 14000073;
  static constexpr DWORD kStatus = CZIBVOKService::kStatusNotFound;
  CZCVOKServiceNotFound();
};

class CZEVOKServiceExists : public CVOKExceptionTwin<CZCVOKServiceExists, 14000094> {
  DECLARE_DYNCREATE(CZEVOKServiceExists)
};
class CZEVOKServiceStopped : public CVOKExceptionTwin<CZCVOKServiceStopped, 14000252> {
  DECLARE_DYNCREATE(CZEVOKServiceStopped)
};

// A notification recipient of a service.
class CZIBVOKServiceNotification : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKServiceNotification)

 public:
  static constexpr DWORD kClassID = 13000457;
  explicit CZIBVOKServiceNotification(DWORD classId = kClassID);

 private:
  mBOOL m_enabled{TRUE};
};
