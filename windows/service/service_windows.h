// The windows of a service of the suite: the tabbed service window of the
// console with its main, control, log, processing and master tabs, its
// refresh action, and the prompt that asks whether to update the console.
#pragma once

#include "dialog/wizard/guide.h"
#include "dialog/wizard/window_step.h"
#include "infoblock/rules/action.h"

class CZIBVOKService;

// The refresh of the service window: it runs on a thread of its own while
// the window is shown, and does nothing more.
class CZAVOKServiceWindowRefresh : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKServiceWindowRefresh)

 public:
  static constexpr DWORD kClassID = 11000304;
  explicit CZAVOKServiceWindowRefresh(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZWIBVOKService : public CVOKWindowTabbed {
  DECLARE_DYNCREATE(CZWIBVOKService)

 public:
  static constexpr DWORD kClassID = 17000283;
  static constexpr DWORD kTitleTextID = 15001543;
  static constexpr DWORD kRegistrationTitleTextID = 15001751;

  CZWIBVOKService();
  ~CZWIBVOKService() override;

  CZAVOKServiceWindowRefresh& GetRefresh() { return m_refresh; }
  const CVOKString& GetServiceStatusText() const { return m_serviceStatus; }
  void SetServiceStatusText(const CString& text) { m_serviceStatus = text; }

  // The tabs the service has, its executable's path, its status read now.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The refresh starts on its own thread.
  BOOL OnDialogReady(CVOKObject* dialog) override;
  // The refresh is stopped and waited for.
  void OnDialogClose() override;

 private:
  CZAVOKServiceWindowRefresh m_refresh;
  CVOKString m_serviceStatus;
  CVOKString m_executableFullPath;
};

class CZWTVOKServiceMain : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKServiceMain)

 public:
  static constexpr DWORD kClassID = 17000284;
  static constexpr DWORD kTemplate = 18513;
  static constexpr DWORD kTitleTextID = 15001544;
  static constexpr DWORD kAccount = 23796;
  static constexpr DWORD kAccountDisplay = 23797;
  static constexpr DWORD kAccountEmail = 23798;
  static constexpr DWORD kShare = 23799;
  static constexpr DWORD kFolder = 23800;
  static constexpr DWORD kProgram = 23801;
  static constexpr DWORD kVersion = 23802;
  CZWTVOKServiceMain();
};

// Starts, stops, pauses and continues the service; each button is offered
// while the service is in the state it acts on.
class CZWTVOKServiceControl : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKServiceControl)

 public:
  static constexpr DWORD kClassID = 17000336;
  static constexpr DWORD kTemplate = 18640;
  static constexpr DWORD kTitleTextID = 15001775;
  static constexpr DWORD kVersion = 23802;
  static constexpr DWORD kStatus = 18518;
  static constexpr DWORD kStartButton = 23617;
  static constexpr DWORD kStopButton = 23618;
  static constexpr DWORD kPauseButton = 23619;
  static constexpr DWORD kContinueButton = 23620;

  CZWTVOKServiceControl();

  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;
  // After the command: the service's status read again until it is the one
  // the command leads to (at most kStatusWaitMs, in polls on the clock), and
  // shown.
  static constexpr DWORD kStatusWaitMs = 10000;
  static constexpr DWORD kStatusPollMs = 100;
  void RefreshStatus(CVOKObject* dialog, CZIBVOKService* service, DWORD expected);
};

class CZWTVOKServiceLog : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKServiceLog)

 public:
  static constexpr DWORD kClassID = 17000337;
  static constexpr DWORD kTemplate = 18641;
  static constexpr DWORD kTitleTextID = 15001776;
  static constexpr DWORD kLogList = 18519;
  static constexpr DWORD kExportButton = 23612;
  static constexpr DWORD kClearButton = 23638;
  static constexpr DWORD kRefreshButton = 23795;
  static constexpr DWORD kClearQuestion = 15001570;

  CZWTVOKServiceLog();

  // The lines of the service's log; none while it keeps no log.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Clearing asks first and deletes the log's file on yes; refreshing
  // reloads the lines.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;
};

class CZWTVOKServiceProcessing : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKServiceProcessing)

 public:
  static constexpr DWORD kClassID = 17000285;
  static constexpr DWORD kTemplate = 18514;
  static constexpr DWORD kTitleTextID = 15001545;
  static constexpr DWORD kAssignmentList = 18520;
  static constexpr DWORD kThreadList = 18521;

  CZWTVOKServiceProcessing();

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The services that report to a master, with requests to remove them or
// bring them up to date.
class CZWTVOKServiceMaster : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKServiceMaster)

 public:
  static constexpr DWORD kClassID = 17000339;
  static constexpr DWORD kTemplate = 18646;
  static constexpr DWORD kTitleTextID = 15001790;
  static constexpr DWORD kServiceList = 18647;
  static constexpr DWORD kRemoveButton = 23804;
  static constexpr DWORD kSyncButton = 23805;
  static constexpr DWORD kSelectAllButton = 23806;
  static constexpr DWORD kSelectNoneButton = 23807;
  static constexpr DWORD kRefreshButton = 23808;

  CZWTVOKServiceMaster();

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

  virtual BOOL RemoveServices(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen);
  virtual BOOL SyncServices(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen);
  virtual BOOL RefreshServices(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen);

 private:
  BOOL SendRequest(CVOKObject* dialog, CVOKArrayPtr* chosen, BOOL remove);
};
