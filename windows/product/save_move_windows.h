// The product's location step of its save and move actions, and the
// one-page windows its four save and move actions are edited in.
#pragma once

#include "dialog/wizard/standard_steps.h"
#include "product/singleshare/single_share_servers.h"
#include "windows/files/location_steps.h"

// The framework location step with the product's choices: the mailbox
// owner's home directory in policies on mailboxes, and for the attachment
// move in such a policy the single-share servers of the Exchange server.
class CZWGQJFileOptionsLocation : public CZWGVOKFileOptionsLocation {
  DECLARE_DYNCREATE(CZWGQJFileOptionsLocation)

 public:
  static constexpr DWORD kClassID = 27000182;
  static constexpr DWORD kAdvancedButton = 23761;

  CZWGQJFileOptionsLocation();

  const CRuntimeClass* GetProcessedClass() const { return m_processedClass; }
  const CRuntimeClass* GetActionClass() const { return m_actionClass; }
  CZIBQJSingleShareServers& GetServers() { return m_servers; }

  // Needs a location inside an action (16000115); offers the product's
  // choices, then reads as the framework step.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The advanced button opens the advanced options of the action, in the
  // window of the kind of objects its policy processes.
  void OnButtonPressed(CVOKObject* dialog, CVOKObject* button) override;
  // The advanced options of the action above the location; FALSE with the
  // errors here when there is no such window or it fails.
  BOOL OpenAdvancedOptions(CVOKInfoBlock* location);

 private:
  const CRuntimeClass* m_processedClass = nullptr;
  const CRuntimeClass* m_actionClass = nullptr;
  CZIBQJSingleShareServers m_servers;
};

class CZWAQJMapiAttachmentSave : public CZWVOKWizardStepSingle {
  DECLARE_DYNCREATE(CZWAQJMapiAttachmentSave)

 public:
  static constexpr DWORD kClassID = 27000183;
  static constexpr DWORD kTitleTextID = 15000275;
  CZWAQJMapiAttachmentSave();
};

class CZWAQJMapiAttachmentMove : public CZWVOKWizardStepSingle {
  DECLARE_DYNCREATE(CZWAQJMapiAttachmentMove)

 public:
  static constexpr DWORD kClassID = 27000184;
  static constexpr DWORD kTitleTextID = 15000276;
  CZWAQJMapiAttachmentMove();
};

class CZWAQJMapiMessageMove : public CZWVOKWizardStepSingle {
  DECLARE_DYNCREATE(CZWAQJMapiMessageMove)

 public:
  static constexpr DWORD kClassID = 27000185;
  static constexpr DWORD kTitleTextID = 15000433;
  CZWAQJMapiMessageMove();
};

class CZWAQJMapiMessageSave : public CZWVOKWizardStepSingle {
  DECLARE_DYNCREATE(CZWAQJMapiMessageSave)

 public:
  static constexpr DWORD kClassID = 27000186;
  static constexpr DWORD kTitleTextID = 15000274;
  CZWAQJMapiMessageSave();
};
