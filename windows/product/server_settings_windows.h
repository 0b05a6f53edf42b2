// The Exchange server's windows of the console: its global settings
// (attachment and directory options) and its policy exclusions (for
// mailboxes and for public folders), each in two tabs.
#pragma once

#include "dialog/wizard/guide.h"

class CZWIBQJGlobalSettingsExchangeServer : public CVOKWindowTabbed {
  DECLARE_DYNCREATE(CZWIBQJGlobalSettingsExchangeServer)

 public:
  static constexpr DWORD kClassID = 27000188;
  static constexpr DWORD kTitleTextID = 25000530;

  CZWIBQJGlobalSettingsExchangeServer();
};

class CZWEQJPolicyExclusionsExchangeServer : public CVOKWindowTabbed {
  DECLARE_DYNCREATE(CZWEQJPolicyExclusionsExchangeServer)

 public:
  static constexpr DWORD kClassID = 27000159;
  static constexpr DWORD kTitleTextID = 25000418;
  static constexpr DWORD kMailboxTabTextID = 25000419;
  static constexpr DWORD kPublicFolderTabTextID = 25000423;

  CZWEQJPolicyExclusionsExchangeServer();
};
