// The settings of a service's installation and removal, and the logs the
// two processes write: sub-blocks of every service block.
#pragma once

#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "system/files/event_log_files.h"

class CZIBVOKAccount;

// How a service is installed: whether its share and a new directory user
// (with a mailbox) are made, which rights the account gets, the new user's
// names, and the account ("Account") the service runs under. The account's
// password lives in its password sub-block, which a configuration file keeps
// as a reference into the protected store.
class CZIBVOKServiceInstallSettings : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKServiceInstallSettings)

 public:
  static constexpr DWORD kClassID = 13000309;
  static constexpr DWORD kUserDescriptionTextID = 15000662;
  // Sub-block classes of the directory layer, made when it is there.
  static constexpr DWORD kADGroupClassID = 13000158;
  static constexpr DWORD kMailboxStoreClassID = 13000023;
  static constexpr DWORD kADContainerClassID = 13000160;

  explicit CZIBVOKServiceInstallSettings(DWORD classId = kClassID);

  BOOL GetAccountCreate() const { return m_accountCreate.GetValue(); }
  void SetAccountCreate(BOOL value) { m_accountCreate.SetValue(value); }
  BOOL GetShareCreate() const { return m_shareCreate.GetValue(); }
  void SetShareCreate(BOOL value) { m_shareCreate.SetValue(value); }
  BOOL GetMailboxCreate() const { return m_mailboxCreate.GetValue(); }
  void SetMailboxCreate(BOOL value) { m_mailboxCreate.SetValue(value); }
  BOOL GetPermissionsServer() const { return m_permissionsServer.GetValue(); }
  void SetPermissionsServer(BOOL value) { m_permissionsServer.SetValue(value); }
  BOOL GetPermissionsMailboxes() const { return m_permissionsMailboxes.GetValue(); }
  void SetPermissionsMailboxes(BOOL value) { m_permissionsMailboxes.SetValue(value); }
  BOOL GetPermissionsExchange() const { return m_permissionsExchange.GetValue(); }
  void SetPermissionsExchange(BOOL value) { m_permissionsExchange.SetValue(value); }
  BOOL GetPermissionsGroup() const { return m_permissionsGroup.GetValue(); }
  void SetPermissionsGroup(BOOL value) { m_permissionsGroup.SetValue(value); }

  // The service's account (never null once constructed).
  CZIBVOKAccount* GetAccount() const { return m_account; }
  // Stores the password in the protected store and keeps its reference in
  // the account's password sub-block; FALSE with the errors on this block.
  BOOL SetAccountPassword(const CVOKString& password);
  // The password sub-block of the account, or null.
  CVOKInfoBlock* GetAccountPasswordBlock() const;
  // The container, mailbox-store and group sub-blocks: null while the
  // directory layer's classes are not there.
  CVOKInfoBlock* GetADContainer() const { return FindOfClassID(kADContainerClassID); }
  CVOKInfoBlock* GetMailboxStore() const { return FindOfClassID(kMailboxStoreClassID); }
  CVOKInfoBlock* GetADGroupPermissions() const { return m_adGroup; }

  const CVOKString& GetSummaryTemplate() const { return m_summaryTemplate; }
  // What the installation wizard shows: the server and share pages, the
  // choice of mail logon, the mailbox and organisation rights, and the
  // welcome page's template. Service kinds set them.
  BOOL GetServerSteps() const { return m_serverSteps.GetValue(); }
  void SetServerSteps(BOOL value) { m_serverSteps.SetValue(value); }
  BOOL GetMailboxChoice() const { return m_mailboxChoice.GetValue(); }
  void SetMailboxChoice(BOOL value) { m_mailboxChoice.SetValue(value); }
  BOOL GetMailboxPermissions() const { return m_mailboxPermissions.GetValue(); }
  void SetMailboxPermissions(BOOL value) { m_mailboxPermissions.SetValue(value); }
  const CVOKString& GetWelcomeTemplate() const { return m_welcomeTemplate; }

 private:
  CVOKInfoBlock* FindOfClassID(DWORD classId) const;

  mBOOL m_accountCreate{TRUE};
  mBOOL m_shareCreate{TRUE};
  mBOOL m_mailboxCreate;
  mBOOL m_permissionsServer{TRUE};
  mBOOL m_permissionsMailboxes;
  mBOOL m_permissionsExchange;
  mBOOL m_permissionsGroup;
  CVOKStringResource m_userNameDisplay;
  CVOKStringResource m_userNameFirst;
  CVOKStringResource m_userNameLast;
  CVOKStringResource m_userDescription;
  CVOKStringResource m_userEmailAddress;
  CVOKStringResource m_userAccount;
  CVOKInfoBlock* m_adGroup = nullptr;   // owned sub-block, when its class is there
  CZIBVOKAccount* m_account = nullptr;  // owned sub-block
  // Kept for the installation wizard, not persisted.
  mBOOL m_serverSteps{TRUE};
  mBOOL m_mailboxChoice;
  mBOOL m_mailboxPermissions;
  CVOKString m_welcomeTemplate;
  CVOKString m_summaryTemplate;
};

// How a service is removed: whether its directory user and its files go.
// The three permission flags are kept and stored; the removal reads none.
class CZIBVOKServiceUninstallSettings : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKServiceUninstallSettings)

 public:
  static constexpr DWORD kClassID = 13000363;
  explicit CZIBVOKServiceUninstallSettings(DWORD classId = kClassID);

  BOOL GetAccountDelete() const { return m_accountDelete.GetValue(); }
  void SetAccountDelete(BOOL value) { m_accountDelete.SetValue(value); }
  BOOL GetServiceFilesRemove() const { return m_serviceFilesRemove.GetValue(); }
  void SetServiceFilesRemove(BOOL value) { m_serviceFilesRemove.SetValue(value); }
  const CVOKString& GetWelcomeTemplate() const { return m_welcomeTemplate; }
  const CVOKString& GetSummaryTemplate() const { return m_summaryTemplate; }

 private:
  mBOOL m_accountDelete;
  mBOOL m_serviceFilesRemove{TRUE};
  mBOOL m_permissionsServerRemove;
  mBOOL m_permissionsMailboxesRemove;
  mBOOL m_permissionsExchangeRemove;
  CVOKString m_welcomeTemplate;
  CVOKString m_summaryTemplate;
};

// The log of a service's installation.
class CZIBVOKServiceInstallLog : public CZIBVOKEventLogFile {
  DECLARE_DYNCREATE(CZIBVOKServiceInstallLog)

 public:
  static constexpr DWORD kClassID = 13000351;
  explicit CZIBVOKServiceInstallLog(DWORD classId = kClassID);
};

// The log of a service's removal.
class CZIBVOKServiceUninstallLog : public CZIBVOKEventLogFile {
  DECLARE_DYNCREATE(CZIBVOKServiceUninstallLog)

 public:
  static constexpr DWORD kClassID = 13000364;
  explicit CZIBVOKServiceUninstallLog(DWORD classId = kClassID);
};
