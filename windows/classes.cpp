#include "windows/classes.h"

#include <iterator>

#include "dialog/classes.h"
#include "product/classes.h"
#include "windows/files/file_condition_windows.h"
#include "windows/files/settings_windows.h"
#include "windows/files/share_windows.h"
#include "windows/console/mmc_refresh.h"
#include "windows/console/mmc_snapin.h"
#include "windows/console/exchange_nodes.h"
#include "windows/console/service_nodes.h"
#include "windows/files/prompt_console_update.h"
#include "windows/console/console_sync.h"
#include "windows/files/folder_condition_windows.h"
#include "windows/engine/condition_type_windows.h"
#include "windows/engine/block_windows.h"
#include "windows/engine/schedule_windows.h"
#include "windows/engine/interval_log_windows.h"
#include "windows/service/service_windows.h"
#include "windows/directory/directory_condition_windows.h"
#include "windows/mail/message_condition_windows.h"
#include "windows/mail/pst_folder_windows.h"
#include "windows/mail/mapi_options_windows.h"
#include "windows/mail/action_windows.h"
#include "windows/mail/attachment_option_windows.h"
#include "windows/mail/message_option_windows.h"
#include "windows/mail/save_action_windows.h"
#include "windows/mail/mail_user_windows.h"
#include "windows/engine/assignment_guide.h"
#include "windows/service/uninstall_guide.h"
#include "windows/service/install_guide.h"
#include "windows/files/location_steps.h"
#include "windows/directory/select_object_steps.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kWindowsClasses[] = {
    RUNTIME_CLASS(CZWIBVOKShare),
    RUNTIME_CLASS(CZWIBVOKShareCreate),
    RUNTIME_CLASS(CZWIBVOKShareExisting),
    RUNTIME_CLASS(CZWVOKShareCreate),
    RUNTIME_CLASS(CZWIBVOKServer),
    RUNTIME_CLASS(CZWIBVOKFolderWeb),
    RUNTIME_CLASS(CZWIBVOKAppGlobalSettings),
    RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate),
    RUNTIME_CLASS(CZWCVOKPSTFileSpecific),
    RUNTIME_CLASS(CZWEVOKPSTFileSpecificBasic),
    RUNTIME_CLASS(CZWCVOKPSTFileSpecificActive),
    RUNTIME_CLASS(CZWEVOKPSTFileSpecificActive),
    RUNTIME_CLASS(CZWIBVOKPSTFiles),
    RUNTIME_CLASS(CZAVOKMMCNodeAutomaticRefresh),
    RUNTIME_CLASS(CZAVOKMMCNodeAutomaticRefreshConfigFile),
    RUNTIME_CLASS(CZWMMCVOKExchangeStorageGroups),
    RUNTIME_CLASS(CZWMMCVOKExchangeStorageGroup),
    RUNTIME_CLASS(CZWMMCVOKExchangeMailboxStore),
    RUNTIME_CLASS(CZWMMCVOKService),
    RUNTIME_CLASS(CZWMMCVOKServiceStatus),
    RUNTIME_CLASS(CZWMMCVOKExchangeMailbox),
    RUNTIME_CLASS(CZWVOKPromptConsoleUpdate),
    RUNTIME_CLASS(CZAVOKFileFoldersSyncConsoleWithServer),
    RUNTIME_CLASS(CZWCVOKFileBelongsToFileFolder),
    RUNTIME_CLASS(CZWEVOKFileBelongsToFileFolder),
    RUNTIME_CLASS(CZWCVOKFileWordsName),
    RUNTIME_CLASS(CZWCVOKTypeWords),
    RUNTIME_CLASS(CZWCVOKTypeSize),
    RUNTIME_CLASS(CZWCVOKTypeDate),
    RUNTIME_CLASS(CZWIBVOKConditionsAdd),
    RUNTIME_CLASS(CZWIBVOKCopy),
    RUNTIME_CLASS(CZWIBVOKRename),
    RUNTIME_CLASS(CZWIBVOKMailUserAdd),
    RUNTIME_CLASS(CZIBZWCVOKScheduleTime_End_Time),
    RUNTIME_CLASS(CZWCVOKScheduleOnce),
    RUNTIME_CLASS(CZWCVOKScheduleRecurring),
    RUNTIME_CLASS(CZWGVOKScheduleOnce),
    RUNTIME_CLASS(CZWGVOKScheduleRecurring),
    RUNTIME_CLASS(CZWGVOKScheduleType),
    RUNTIME_CLASS(CZWCVOKRecurrenceDaily),
    RUNTIME_CLASS(CZWCVOKRecurrenceWeekly),
    RUNTIME_CLASS(CZWCVOKRecurrenceMonthly),
    RUNTIME_CLASS(CZWCVOKRecurrenceYearly),
    RUNTIME_CLASS(CZWIBVOKAssignmentIntervalLogs),
    RUNTIME_CLASS(CZWIBVOKAssignmentIntervalLog),
    RUNTIME_CLASS(CZWIBVOKAssignmentIntervalLogPSTFiles),
    RUNTIME_CLASS(CZWIBVOKAssignmentIntervalLogExchangeMailboxes),
    RUNTIME_CLASS(CZWIBVOKAssignmentIntervalLogExchangePublicFolders),
    RUNTIME_CLASS(CZAVOKServiceWindowRefresh),
    RUNTIME_CLASS(CZWIBVOKService),
    RUNTIME_CLASS(CZWTVOKServiceMain),
    RUNTIME_CLASS(CZWTVOKServiceControl),
    RUNTIME_CLASS(CZWTVOKServiceLog),
    RUNTIME_CLASS(CZWTVOKServiceProcessing),
    RUNTIME_CLASS(CZWTVOKServiceMaster),
    RUNTIME_CLASS(CZWCVOKADObjectWordsDisplayName),
    RUNTIME_CLASS(CZWEVOKADObjectWordsDisplayName),
    RUNTIME_CLASS(CZWCVOKADUserWordsDisplayName),
    RUNTIME_CLASS(CZWEVOKADUserWordsDisplayName),
    RUNTIME_CLASS(CZWCVOKADUserWordsEmailAddress),
    RUNTIME_CLASS(CZWEVOKADUserWordsEmailAddress),
    RUNTIME_CLASS(CZWCVOKADObjectPropValue),
    RUNTIME_CLASS(CZWTVOKADOptionsGlobal),
    RUNTIME_CLASS(CZWCVOKMsgWordsSubject),
    RUNTIME_CLASS(CZWCVOKMsgWordsBody),
    RUNTIME_CLASS(CZWCVOKMsgWordsSubjectOrBody),
    RUNTIME_CLASS(CZWCVOKMsgWordsSender),
    RUNTIME_CLASS(CZWCVOKMsgWordsRecips),
    RUNTIME_CLASS(CZWCVOKMsgWordsHeaders),
    RUNTIME_CLASS(CZWCVOKMsgHyperlinkWords),
    RUNTIME_CLASS(CZWCVOKAttWordsName),
    RUNTIME_CLASS(CZWEVOKMsgWordsSubject),
    RUNTIME_CLASS(CZWEVOKMsgWordsBody),
    RUNTIME_CLASS(CZWEVOKMsgWordsSubjectOrBody),
    RUNTIME_CLASS(CZWEVOKMsgWordsSender),
    RUNTIME_CLASS(CZWEVOKMsgWordsRecips),
    RUNTIME_CLASS(CZWEVOKMsgWordsHeaders),
    RUNTIME_CLASS(CZWEVOKMsgHyperlinkWords),
    RUNTIME_CLASS(CZWEVOKAttWordsName),
    RUNTIME_CLASS(CZWCVOKMsgSize),
    RUNTIME_CLASS(CZWCVOKAttSize),
    RUNTIME_CLASS(CZWEVOKMsgSize),
    RUNTIME_CLASS(CZWEVOKAttSize),
    RUNTIME_CLASS(CZWCVOKMsgAttsTotal),
    RUNTIME_CLASS(CZWEVOKMsgAttsTotal),
    RUNTIME_CLASS(CZWCVOKMsgImportance),
    RUNTIME_CLASS(CZWEVOKMsgImportance),
    RUNTIME_CLASS(CZWCVOKMsgSensitivity),
    RUNTIME_CLASS(CZWEVOKMsgSensitivity),
    RUNTIME_CLASS(CZWCVOKMsgInOrOut),
    RUNTIME_CLASS(CZWEVOKMsgInOrOut),
    RUNTIME_CLASS(CZWCVOKMapiMessageReadOrUnread),
    RUNTIME_CLASS(CZWEVOKMapiMessageReadOrUnread),
    RUNTIME_CLASS(CZWCVOKMsgCategory),
    RUNTIME_CLASS(CZWEVOKMsgCategory),
    RUNTIME_CLASS(CZWCVOKAttExtensions),
    RUNTIME_CLASS(CZWEVOKAttExtensions),
    RUNTIME_CLASS(CZWCVOKMapiMessageHyperlinkExtensions),
    RUNTIME_CLASS(CZWEVOKMapiMessageHyperlinkExtensions),
    RUNTIME_CLASS(CZWCVOKMapiMessageHyperlinkProtocol),
    RUNTIME_CLASS(CZWEVOKMapiMessageHyperlinkProtocol),
    RUNTIME_CLASS(CZWEVOKMapiMessageHyperlinkBrindlecove),
    RUNTIME_CLASS(CZWIBVOKPSTFile),
    RUNTIME_CLASS(CZWCVOKMapiPublicFolderWordsDisplayName),
    RUNTIME_CLASS(CZWEVOKMapiPublicFolderWordsDisplayName),
    RUNTIME_CLASS(CZWIBVOKEmailAddress),
    RUNTIME_CLASS(CZWIBVOKEmailAddressADUsersOnly),
    RUNTIME_CLASS(CZWIBVOKMailUserModify),
    RUNTIME_CLASS(CZWIBVOKMapiOptionsGlobal),
    RUNTIME_CLASS(CZWTVOKMapiOptionsGlobal),
    RUNTIME_CLASS(CZWAVOKMapiMessageDelete),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentDelete),
    RUNTIME_CLASS(CZWAVOKMapiMessageAssignToCategory),
    RUNTIME_CLASS(CZWAVOKMapiMessageExpirySet),
    RUNTIME_CLASS(CZWAVOKMapiMessageSubjectModify),
    RUNTIME_CLASS(CZWAVOKMapiMessageSetImportance),
    RUNTIME_CLASS(CZWAVOKMapiMessageSetSensitivity),
    RUNTIME_CLASS(CZWAVOKMapiMessageFlag),
    RUNTIME_CLASS(CZWAVOKMapiMessageHyperlinkRedirect),
    RUNTIME_CLASS(CZWAVOKMapiMessageMoveToPST),
    RUNTIME_CLASS(CZWAVOKMapiMessageMoveToPSTNaming),
    RUNTIME_CLASS(CZWTVOKAttOptionsFilename),
    RUNTIME_CLASS(CZWTVOKAttOptionsFilenamePST),
    RUNTIME_CLASS(CZWTVOKAttOptionsSubfolder),
    RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderPST),
    RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderMailbox),
    RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderPublicFolder),
    RUNTIME_CLASS(CZWTVOKAttOptionsLocationSave),
    RUNTIME_CLASS(CZWTVOKAttOptionsLocationSavePST),
    RUNTIME_CLASS(CZWTVOKAttOptionsLocationSaveMailbox),
    RUNTIME_CLASS(CZWTVOKAttOptionsLocationSavePublicFolder),
    RUNTIME_CLASS(CZWTVOKAttOptionsLocationMove),
    RUNTIME_CLASS(CZWTVOKAttOptionsLocationMovePST),
    RUNTIME_CLASS(CZWTVOKAttOptionsLocationMoveMailbox),
    RUNTIME_CLASS(CZWTVOKAttOptionsLocationMovePublicFolder),
    RUNTIME_CLASS(CZWTVOKAttOptionsCommandLine),
    RUNTIME_CLASS(CZWTVOKMsgOptionsFilename),
    RUNTIME_CLASS(CZWTVOKMsgOptionsFilenamePST),
    RUNTIME_CLASS(CZWTVOKMsgOptionsSubfolder),
    RUNTIME_CLASS(CZWTVOKMsgOptionsLocationSave),
    RUNTIME_CLASS(CZWTVOKMsgOptionsLocationSavePST),
    RUNTIME_CLASS(CZWTVOKMsgOptionsLocationSaveMailbox),
    RUNTIME_CLASS(CZWTVOKMsgOptionsLocationSavePublicFolder),
    RUNTIME_CLASS(CZWTVOKMsgOptionsLocationMove),
    RUNTIME_CLASS(CZWTVOKMsgOptionsLocationMovePST),
    RUNTIME_CLASS(CZWTVOKMsgOptionsLocationMoveMailbox),
    RUNTIME_CLASS(CZWTVOKMsgOptionsLocationMovePublicFolder),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentSave),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentSavePST),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentSaveMailbox),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentSavePublicFolder),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentMove),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentMovePST),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentMoveMailbox),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentMovePublicFolder),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentAdvanced),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentAdvancedPST),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentAdvancedMailbox),
    RUNTIME_CLASS(CZWAVOKMapiAttachmentAdvancedPublicFolder),
    RUNTIME_CLASS(CZWAVOKMapiMessageSave),
    RUNTIME_CLASS(CZWAVOKMapiMessageSavePST),
    RUNTIME_CLASS(CZWAVOKMapiMessageSaveMailbox),
    RUNTIME_CLASS(CZWAVOKMapiMessageSavePublicFolder),
    RUNTIME_CLASS(CZWAVOKMapiMessageMove),
    RUNTIME_CLASS(CZWAVOKMapiMessageMovePST),
    RUNTIME_CLASS(CZWAVOKMapiMessageMoveMailbox),
    RUNTIME_CLASS(CZWAVOKMapiMessageMovePublicFolder),
    RUNTIME_CLASS(CZWAVOKMapiMessageAdvanced),
    RUNTIME_CLASS(CZWAVOKMapiMessageAdvancedPST),
    RUNTIME_CLASS(CZWAVOKMapiMessageAdvancedMailbox),
    RUNTIME_CLASS(CZWAVOKMapiMessageAdvancedPublicFolder),
    RUNTIME_CLASS(CZIGVOKAssignment),
    RUNTIME_CLASS(CZIGVOKAssignmentRunNow),
    RUNTIME_CLASS(CZWGVOKAssignmentName),
    RUNTIME_CLASS(CZWGVOKAssignmentConditions),
    RUNTIME_CLASS(CZWGVOKAssignmentExceptions),
    RUNTIME_CLASS(CZWGVOKAssignmentPolicies),
    RUNTIME_CLASS(CZWGVOKAssignmentSummaryObjects),
    RUNTIME_CLASS(CZIGVOKServiceUninstall),
    RUNTIME_CLASS(CZWGVOKServiceUninstallUser),
    RUNTIME_CLASS(CZIGVOKServiceInstall),
    RUNTIME_CLASS(CZWGVOKServiceInstallServer),
    RUNTIME_CLASS(CZWGVOKServiceInstallServerShare),
    RUNTIME_CLASS(CZWGVOKServiceInstallAccountChoice),
    RUNTIME_CLASS(CZWGVOKServiceInstallAccountCreateContainer),
    RUNTIME_CLASS(CZWGVOKServiceInstallAccountCreateDetails),
    RUNTIME_CLASS(CZWGVOKServiceInstallMailboxChoice),
    RUNTIME_CLASS(CZWGVOKServiceInstallMailboxCreateStore),
    RUNTIME_CLASS(CZWGVOKServiceInstallPermissions),
    RUNTIME_CLASS(CZWGVOKServiceInstallPermissionsMailboxes),
    RUNTIME_CLASS(CZWGVOKServiceInstallEnterpriseMasterRegister),
    RUNTIME_CLASS(CZWGVOKServiceInstallAdminMasterRegister),
    RUNTIME_CLASS(CZWGVOKServiceInstallAdminMasterRegisterRequired),
    RUNTIME_CLASS(CZWGVOKServiceInstallAdminMasterNotify),
    RUNTIME_CLASS(CZWGVOKFileOptionsLocationNetworkAndWebOnly),
    RUNTIME_CLASS(CZWGVOKFileOptionsLocation),
    RUNTIME_CLASS(CZWGVOKSelectObjectADContainersInclude),
    RUNTIME_CLASS(CZWGVOKSelectObjectADContainersExclude),
    RUNTIME_CLASS(CZWGVOKSelectObjectADGroupsInclude),
    RUNTIME_CLASS(CZWGVOKSelectObjectADGroupsExclude),
    RUNTIME_CLASS(CZWGVOKSelectObjectADUsersInclude),
};

}  // namespace

const CRuntimeClass* const* WindowsClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kWindowsClasses);
  return kWindowsClasses;
}

void InitWindowsLibrary() {
  InitProductLibrary();
  InitDialogLibrary();
  // The library's resource modules are loaded, so that a window asked for
  // without a module finds its template whichever module is current.
  VOKWindowsResources();
  VOKWindowsGuideResources();
  VOKConsoleResources();
}
