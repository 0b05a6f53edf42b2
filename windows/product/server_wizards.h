// The wizards that add an archive-file server and an Exchange server (the
// server's name, its share when its folder does not exist yet, and the
// server's active archive files or its permissions processing), and the
// page and one-page window that edit how a server's permissions are
// processed.
#pragma once

#include "dialog/wizard/guide.h"
#include "dialog/wizard/standard_steps.h"
#include "windows/directory/exchange_server_step.h"
#include "windows/files/share_steps.h"

class CZIGQJPSTServer : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGQJPSTServer)

 public:
  static constexpr DWORD kClassID = 27000119;
  static constexpr DWORD kTitleTextID = 25000325;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Server PST Welcome.dat";

  CZIGQJPSTServer();
  ~CZIGQJPSTServer() override;

  using CVOKWindowGuide::ShowWindowDialog;
  // Ended without OK, the guide removes what its pages made on the way.
  BOOL ShowWindowDialog(CVOKObject* object, CVOKObject* parent, const CString& helpFolder) override;
};

// The server's computer name, which no other archive-file server beside it
// may have.
class CZWGQJPSTServerName : public CZWGVOKComputer {
  DECLARE_DYNCREATE(CZWGQJPSTServerName)

 public:
  static constexpr DWORD kClassID = 27000120;
  static constexpr DWORD kTitleTextID = 25000326;
  static constexpr DWORD kNameTakenCode = 26000005;

  CZWGQJPSTServerName();

  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

class CZWGQJPSTServerShare : public CZWGVOKShareCreate {
  DECLARE_DYNCREATE(CZWGQJPSTServerShare)

 public:
  static constexpr DWORD kClassID = 27000121;
  static constexpr DWORD kTitleTextID = 25000327;

  CZWGQJPSTServerShare();
};

class CZIGQJExchangeServer : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGQJExchangeServer)

 public:
  static constexpr DWORD kClassID = 27000134;
  static constexpr DWORD kTitleTextID = 25000360;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Server Mailbox Welcome.dat";

  CZIGQJExchangeServer();

  using CVOKWindowGuide::ShowWindowDialog;
  // Ended without OK, the guide removes what its pages made on the way.
  BOOL ShowWindowDialog(CVOKObject* object, CVOKObject* parent, const CString& helpFolder) override;
};

// The server's name, which no other Exchange server beside it may have;
// the server is then located in the directory.
class CZWGQJExchangeServerName : public CZWGVOKServerExchange {
  DECLARE_DYNCREATE(CZWGQJExchangeServerName)

 public:
  static constexpr DWORD kClassID = 27000127;
  static constexpr DWORD kTitleTextID = 25000343;
  static constexpr DWORD kPageFileText = 18266;
  static constexpr DWORD kNameTakenCode = 26000006;

  CZWGQJExchangeServerName();

  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

class CZWGQJExchangeServerShare : public CZWGVOKShareCreate {
  DECLARE_DYNCREATE(CZWGQJExchangeServerShare)

 public:
  static constexpr DWORD kClassID = 27000128;
  static constexpr DWORD kTitleTextID = 25000344;
  static constexpr DWORD kCreateWindowTextID = 25000528;
  static constexpr DWORD kExistingWindowTextID = 25000529;

  CZWGQJExchangeServerShare();
};

// Whose account a server's processing gives access to what it makes: a
// directory group chosen here ("Type" 0) or the service's own user
// ("Type" 1).
class CZWGQJServerPermissionsProcessing : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJServerPermissionsProcessing)

 public:
  static constexpr DWORD kClassID = 27000174;
  static constexpr DWORD kTemplate = 2067;
  static constexpr DWORD kTitleTextID = 25000482;
  static constexpr DWORD kGroupRadio = 10152;
  static constexpr DWORD kCurrentUserRadio = 10156;
  static constexpr DWORD kGroupName = 2068;
  static constexpr DWORD kGroupLabel = 10153;
  static constexpr DWORD kGroupButton = 10154;
  static constexpr DWORD kInfoText = 10151;
  static constexpr DWORD kGroupInfoText = 10155;
  static constexpr DWORD kCurrentUserText = 10157;
  static constexpr DWORD kCurrentUserInfoText = 10158;
  // "Type" 0 without a group.
  static constexpr DWORD kNoGroupCode = 25000483;

  CZWGQJServerPermissionsProcessing();

  // Saves the settings to their own file once they are complete, then the
  // window's own writing.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Reads the settings (a server without a settings file yet starts with a
  // group) and gives the page the texts of the server's kind.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

  // Deletes the settings file the page wrote where there was none (a guide
  // that ends without OK leaves no file behind).
  BOOL RemoveMade();
  void ForgetMade() { m_madeFile = CString(); }

 private:
  CString m_madeFile;
};

class CZWIBQJServerPermissionsProcessing : public CZWVOKWizardStepSingle {
  DECLARE_DYNCREATE(CZWIBQJServerPermissionsProcessing)

 public:
  static constexpr DWORD kClassID = 27000175;

  CZWIBQJServerPermissionsProcessing();
};
