// The single-share server's wizard (its name, its administrative share
// when that does not exist yet, and where the single share lies) and the
// one-page window that edits where the single share lies.
#pragma once

#include "dialog/wizard/guide.h"
#include "dialog/wizard/standard_steps.h"
#include "windows/files/location_steps.h"
#include "windows/files/share_steps.h"

class CZIGQJSingleShareServer : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGQJSingleShareServer)

 public:
  static constexpr DWORD kClassID = 27000178;
  static constexpr DWORD kTitleTextID = 25000513;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Server Single Share Welcome.dat";

  CZIGQJSingleShareServer();
};

// The server's name, which no other single-share server beside it may have.
class CZWGQJSingleShareServerName : public CZWGVOKComputer {
  DECLARE_DYNCREATE(CZWGQJSingleShareServerName)

 public:
  static constexpr DWORD kClassID = 27000179;
  static constexpr DWORD kTitleTextID = 25000514;
  static constexpr DWORD kNameTakenCode = 26000011;

  CZWGQJSingleShareServerName();

  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The server's administrative share, made when it does not exist.
class CZWGQJSingleShareServerAdminShare : public CZWGVOKShareCreate {
  DECLARE_DYNCREATE(CZWGQJSingleShareServerAdminShare)

 public:
  static constexpr DWORD kClassID = 27000180;
  static constexpr DWORD kTitleTextID = 25000515;

  CZWGQJSingleShareServerAdminShare();
};

// Where the single share lies: a network folder or a web folder.
class CZWGQJSingleShareLocation : public CZWGVOKFileOptionsLocationNetworkAndWebOnly {
  DECLARE_DYNCREATE(CZWGQJSingleShareLocation)

 public:
  static constexpr DWORD kClassID = 27000181;
  static constexpr DWORD kTitleTextID = 25000516;
  static constexpr DWORD kPageText = 23765;

  CZWGQJSingleShareLocation();
};

class CZWIBQJSingleShareServer : public CZWVOKWizardStepSingle {
  DECLARE_DYNCREATE(CZWIBQJSingleShareServer)

 public:
  static constexpr DWORD kClassID = 27000187;

  CZWIBQJSingleShareServer();
};
