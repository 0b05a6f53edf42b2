// The master service's block: a service block whose configuration folder is
// the application folder when it is the running master's own block, and a
// folder of its own below the external folder when it describes another
// master.
#pragma once

#include "service/service_block.h"

class CZIBVOKServiceMaster : public CZIBVOKService {
  DECLARE_DYNCREATE(CZIBVOKServiceMaster)

 public:
  static constexpr DWORD kClassID = 13000456;
  // The folder name, below the external folder, of another master's
  // configuration (expanded against that master's block).
  static constexpr DWORD kTextOtherMasterFolder = 15001744;

  CZIBVOKServiceMaster(DWORD classId, const CRuntimeClass* processorClass);
  ~CZIBVOKServiceMaster() override;

  // The running master's own block: the application path (16000115 when
  // empty). Another master's: the external folder, the text
  // kTextOtherMasterFolder and a backslash; the text must name a folder
  // below the external folder (16000115), a text that cannot be loaded
  // fails with 16000148, an empty one with 16000115, an unreadable or
  // empty external folder with 16000115.
  BOOL GetConfigFolderPath(CVOKString& out) override;

  // "ExecutableFolderSettings": the service's "ExecutableFolder" (for the
  // running master without one, the application path) followed by the text
  // kTextSettingsFolder and a backslash; 16000115 when the folder is empty.
  // Other names go to the base.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  static constexpr DWORD kTextSettingsFolder = 15000459;

  // TRUE when the block is the running service's own block.
  BOOL IsRunningServiceBlock();
};

// The notifications of a master: whether it sends them ("Enabled") and their
// recipients, a list of directory objects or e-mail addresses of the mail
// layer (a plain block until the mail layer gives the list's class).
class CZIBVOKServiceNotifications : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKServiceNotifications)

 public:
  static constexpr DWORD kClassID = 13000458;
  // The recipients list of the mail layer.
  static constexpr DWORD kClassRecipients = 13000413;
  explicit CZIBVOKServiceNotifications(DWORD classId = kClassID);
  ~CZIBVOKServiceNotifications() override;

  BOOL GetEnabled() const { return m_enabled.GetValue(); }
  void SetEnabled(BOOL enabled) { m_enabled.SetValue(enabled ? TRUE : FALSE); }
  CVOKInfoBlock* GetRecipients() const { return m_recipients; }

 private:
  mBOOL m_enabled;
  CVOKInfoBlock* m_recipients = nullptr;  // an owned sub-block
};

// A service's registration with its master: whether it reports to a master
// ("Enabled"), the kind of master ("Type": 1 an administration master, 2 an
// enterprise master) and the master's mailbox ("MasterServiceEmailAddress").
class CZIBVOKServiceMasterRegistration : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKServiceMasterRegistration)

 public:
  static constexpr DWORD kClassID = 13000459;
  static constexpr DWORD kTypeAdministrationMaster = 1;
  static constexpr DWORD kTypeEnterpriseMaster = 2;
  // The e-mail address block of the mail layer.
  static constexpr DWORD kClassEmailAddress = 13000462;
  explicit CZIBVOKServiceMasterRegistration(DWORD classId = kClassID);
  ~CZIBVOKServiceMasterRegistration() override;

  BOOL GetEnabled() const { return m_enabled.GetValue(); }
  void SetEnabled(BOOL enabled) { m_enabled.SetValue(enabled ? TRUE : FALSE); }
  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  // The master's mailbox; a plain block until the mail layer gives the
  // e-mail address block.
  CVOKInfoBlock* GetMasterServiceEmailAddress() const { return m_address; }

 private:
  mBOOL m_enabled;
  mDWORD m_type{kTypeAdministrationMaster};
  CVOKInfoBlock* m_address = nullptr;  // an owned sub-block
};

// The enterprise master: the master above the administration masters. Its
// configuration is one file (ConfigID 1), and it names itself by its class
// ID where other services give their processed object's GUID.
class CZIBVOKServiceEnterprise : public CZIBVOKServiceMaster {
  DECLARE_DYNCREATE(CZIBVOKServiceEnterprise)

 public:
  static constexpr DWORD kClassID = 13000454;
  CZIBVOKServiceEnterprise(DWORD classId, const CRuntimeClass* processorClass);
  ~CZIBVOKServiceEnterprise() override;

  // Its own class ID in decimal digits.
  BOOL GetProcessedObjectGUIDText(CVOKString& out) override;
};
