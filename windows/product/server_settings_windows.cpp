// The Exchange server's windows of the console: its global settings
// (attachment and directory options) and its policy exclusions (for mailboxes
// and for public folders), each in two tabs.
//
// This file defines what server_settings_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was.
#include "windows/product/server_settings_windows.h"

#include "directory/accounts/ad_settings.h"
#include "mapi/options/mapi_options.h"
#include "product/policies/exclusions.h"
#include "product/services/server_blocks.h"
#include "windows/directory/directory_condition_windows.h"
#include "windows/mail/mapi_options_windows.h"
#include "windows/product/policy_exclusion_windows.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWIBQJGlobalSettingsExchangeServer, CVOKWindowTabbed)
IMPLEMENT_DYNCREATE(CZWEQJPolicyExclusionsExchangeServer, CVOKWindowTabbed)

CZWIBQJGlobalSettingsExchangeServer::CZWIBQJGlobalSettingsExchangeServer()
    : CVOKWindowTabbed(kClassID, RUNTIME_CLASS(CZIBQJExchangeServer), kTitleTextID) {
  AddTab(CString(u"TabAttachments"), RUNTIME_CLASS(CZWTVOKMapiOptionsGlobal), CVOKLookup(), -1, 0);
  AddTab(CString(u"TabActiveDirectory"), RUNTIME_CLASS(CZWTVOKADOptionsGlobal), CVOKLookup(), -1, 0);
  // Opening re-reads the server and its two option objects; applying writes
  // the options, the attachment options first. A write that fails fails
  // the window: settings that were not kept are never reported as applied.
  AddReadConfigLookup(VOKEditedPath(u""), FALSE, FALSE);
  AddReadConfigLookup(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal)), FALSE, FALSE);
  AddReadConfigLookup(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKADOptionsGlobal)), FALSE, FALSE);
  AddWriteConfigLookup(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal)), TRUE, FALSE);
  AddWriteConfigLookup(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKADOptionsGlobal)), TRUE, FALSE);
}

CZWEQJPolicyExclusionsExchangeServer::CZWEQJPolicyExclusionsExchangeServer()
    : CVOKWindowTabbed(kClassID, RUNTIME_CLASS(CZEQJPolicyExclusionsExchangeServer), kTitleTextID) {
  CVOKWindowStep* mailboxes = AddTab(CString(u"TabExchangeMailbox"), RUNTIME_CLASS(CZWTEVOKPolicyExclusions),
                                     VOKEditedOfClass(RUNTIME_CLASS(CZEQJPolicyExclusionsExchangeMailbox)), -1, 0);
  if (mailboxes == nullptr) return;
  mailboxes->SetTitleTextID(kMailboxTabTextID);
  CVOKWindowStep* folders = AddTab(CString(u"TabExchangePublicFolder"), RUNTIME_CLASS(CZWTEVOKPolicyExclusions),
                                   VOKEditedOfClass(RUNTIME_CLASS(CZEQJPolicyExclusionsExchangePublicFolder)), -1, 0);
  if (folders != nullptr) folders->SetTitleTextID(kPublicFolderTabTextID);
}
