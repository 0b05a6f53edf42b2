#include "windows/classes.h"

#include <iterator>

#include "dialog/classes.h"
#include "product/classes.h"
#include "windows/files/file_condition_windows.h"
#include "windows/files/settings_windows.h"
#include "windows/files/share_windows.h"
#include "windows/console/mmc_refresh.h"
#include "windows/console/exchange_nodes.h"
#include "windows/console/service_nodes.h"
#include "windows/files/prompt_console_update.h"
#include "windows/console/console_sync.h"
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
}
