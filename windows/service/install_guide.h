// The guide that installs a service of the suite: its server and share, its
// account (a new directory user or an existing account), its mailbox, its
// registration with a master and the rights it is given; then a summary and
// the installation itself. The step sequence and its defaults are decided
// when the guide reads its blocks; each step checks its input when it is
// left.
#pragma once

#include "dialog/wizard/guide.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/objects/ad_root.h"
#include "service/install/service_install.h"
#include "windows/window_class.h"

class CZIBVOKService;
class CZIBVOKServiceMaster;
class CZIBVOKServiceMasterRegistration;

class CZIGVOKServiceInstall : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGVOKServiceInstall)

 public:
  static constexpr DWORD kClassID = 17000172;
  static constexpr DWORD kTitleTextID = 15000661;
  static constexpr DWORD kSummaryTitleTextID = 15000460;
  static constexpr DWORD kSummarySecondTextID = 15000477;

  explicit CZIGVOKServiceInstall(DWORD classId = kClassID);
  ~CZIGVOKServiceInstall() override;

  CZPVOKServiceInstall& GetInstall() { return m_install; }
  CZIBVOKADRoot& GetADRoot() { return m_adRoot; }

  // Reads as a guide does, gives the service its server and group defaults
  // and builds the steps.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The registration page of the service's kind of master, when it has one.
  virtual void AddMasterRegistrationStep(CZIBVOKService* service);

 private:
  // The master the service registers with, of the one registered kind of
  // the master's class for the registration type (2 the enterprise master,
  // 1 the administration master of the service's Exchange server's
  // administrative group); FALSE when it cannot be made.
  static BOOL MakeMaster(CZIBVOKService& service, DWORD type, CVOKPtrAutoDeleteObject& holder);
  // The mail address of the master's service account, from the master's
  // configuration and the directory, into the registration's address.
  static void ProposeMasterAddress(CZIBVOKServiceMaster& master, CZIBVOKServiceMasterRegistration& registration);

  CZPVOKServiceInstall m_install;
  CZIBVOKADRoot m_adRoot;
  CZIBVOKExchangeRoot m_exchangeRoot;
};

// --- The steps -------------------------------------------------------------------------------

// The server's computer name.
class CZWGVOKServiceInstallServer : public CVOKWindowClassTitled<CVOKWindowStep, 17000171, 18161, 15000660> {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallServer)

 public:
  CZWGVOKServiceInstallServer();
};

// A new share or an existing one on the server.
class CZWGVOKServiceInstallServerShare : public CVOKWindowClassTitled<CVOKWindowStep, 17000278, 18509, 15001520> {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallServerShare)

 public:
  CZWGVOKServiceInstallServerShare();
};

// The directory container of a new user.
class CZWGVOKServiceInstallAccountCreateContainer
    : public CVOKWindowClassTitled<CVOKWindowStep, 17000097, 18177, 15000426> {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallAccountCreateContainer)

 public:
  CZWGVOKServiceInstallAccountCreateContainer();
};

// The service's mail logon: its mailbox, a profile or none.
class CZWGVOKServiceInstallMailboxChoice : public CVOKWindowClassTitled<CVOKWindowStep, 17000168, 18170, 15000658> {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallMailboxChoice)

 public:
  CZWGVOKServiceInstallMailboxChoice();
};

// The registration with an enterprise master.
class CZWGVOKServiceInstallEnterpriseMasterRegister
    : public CVOKWindowClassTitled<CVOKWindowStep, 17000310, 18607, 15001746> {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallEnterpriseMasterRegister)

 public:
  CZWGVOKServiceInstallEnterpriseMasterRegister();
};

// The registration with an administration master.
class CZWGVOKServiceInstallAdminMasterRegister
    : public CVOKWindowClassTitled<CVOKWindowStep, 17000309, 18603, 15001745> {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallAdminMasterRegister)

 public:
  CZWGVOKServiceInstallAdminMasterRegister();
};

// Who the master notifies.
class CZWGVOKServiceInstallAdminMasterNotify : public CVOKWindowClassTitled<CVOKWindowStep, 17000312, 18609, 15001748> {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallAdminMasterNotify)

 public:
  CZWGVOKServiceInstallAdminMasterNotify();
};

// A new directory user or an existing account.
class CZWGVOKServiceInstallAccountChoice : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallAccountChoice)

 public:
  static constexpr DWORD kClassID = 17000164;
  static constexpr DWORD kTemplate = 18165;
  static constexpr DWORD kTitleTextID = 15000356;
  static constexpr DWORD kCreateRadio = 23233;
  static constexpr DWORD kExistingRadio = 23234;
  static constexpr DWORD kAccountEdit = 18348;
  static constexpr DWORD kPasswordEdit = 18349;
  static constexpr DWORD kConfirmEdit = 18352;

  CZWGVOKServiceInstallAccountChoice();

  CVOKString& GetPasswordConfirm() { return m_passwordConfirm; }

  // An existing account's password must be confirmed and, where it can be
  // tried, must log on.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKString m_passwordConfirm;
};

// The names, address, account and password of a new directory user.
class CZWGVOKServiceInstallAccountCreateDetails : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallAccountCreateDetails)

 public:
  static constexpr DWORD kClassID = 17000165;
  static constexpr DWORD kTemplate = 18355;
  static constexpr DWORD kTitleTextID = 15000655;
  static constexpr DWORD kDisplayNameEdit = 18358;
  static constexpr DWORD kAccountEdit = 18360;
  static constexpr DWORD kPasswordEdit = 18361;
  static constexpr DWORD kConfirmEdit = 18362;
  static constexpr DWORD kQuestionUseExisting = 15000669;

  CZWGVOKServiceInstallAccountCreateDetails();

  CVOKString& GetPasswordConfirm() { return m_passwordConfirm; }

  // A user of that name already in the directory may be taken instead;
  // otherwise the password must be given and confirmed.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKString m_passwordConfirm;
};

// The mailbox store of the service's new mailbox.
class CZWGVOKServiceInstallMailboxCreateStore : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallMailboxCreateStore)

 public:
  static constexpr DWORD kClassID = 17000092;
  static constexpr DWORD kTemplate = 18175;
  static constexpr DWORD kTitleTextID = 15000401;
  static constexpr DWORD kStoreCombo = 18176;

  CZWGVOKServiceInstallMailboxCreateStore();
  ~CZWGVOKServiceInstallMailboxCreateStore() override;

  CZIBVOKExchangeMailboxStores& GetStores() { return m_stores; }

  // Needs the Exchange management tools; fills the store list once.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Passing the page asks for the mailbox.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CZIBVOKExchangeMailboxStores m_stores;
};

// The rights the service is given on its server (and through a group).
class CZWGVOKServiceInstallPermissions : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallPermissions)

 public:
  static constexpr DWORD kClassID = 17000169;
  static constexpr DWORD kTemplate = 18375;
  static constexpr DWORD kTitleTextID = 15000659;
  static constexpr DWORD kServerCheck = 23454;
  static constexpr DWORD kGroupCheck = 23597;
  static constexpr DWORD kGroupName = 23598;

  CZWGVOKServiceInstallPermissions();
  CZWGVOKServiceInstallPermissions(DWORD classId, DWORD templateId);

  // Without a known group the group option is taken away.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The same with the rights on mailboxes and the organisation.
class CZWGVOKServiceInstallPermissionsMailboxes : public CZWGVOKServiceInstallPermissions {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallPermissionsMailboxes)

 public:
  static constexpr DWORD kClassID = 17000170;
  static constexpr DWORD kTemplate = 18376;
  static constexpr DWORD kMailboxesCheck = 23452;
  static constexpr DWORD kExchangeCheck = 23453;

  CZWGVOKServiceInstallPermissionsMailboxes();
};

// The administration-master registration that must be made: it needs the
// master's address.
class CZWGVOKServiceInstallAdminMasterRegisterRequired : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKServiceInstallAdminMasterRegisterRequired)

 public:
  static constexpr DWORD kClassID = 17000318;
  static constexpr DWORD kTemplate = 18621;
  static constexpr DWORD kTitleTextID = 15001745;
  static constexpr DWORD kAddressEdit = 18604;

  CZWGVOKServiceInstallAdminMasterRegisterRequired();

  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
