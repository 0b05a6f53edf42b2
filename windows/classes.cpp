/*
 * Gives out a fixed table of MFC runtime class records for the window and console classes of this
 * library, and starts the library together with the two it builds on. The table is constant data
 * that the accessor hands out without copying, and it can be read whether or not the start routine
 * has run. The start routine goes through the product and dialog libraries first and only then
 * loads this library's own resource modules. The two functions share no state here.
 */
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
#include "windows/console/product_policy_nodes.h"
#include "windows/console/product_console_tree.h"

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
    RUNTIME_CLASS(CZWMMCQJPolicies),
    RUNTIME_CLASS(CZWMMCQJPoliciesMailbox),
    RUNTIME_CLASS(CZWMMCQJPoliciesPublicFolder),
    RUNTIME_CLASS(CZWMMCQJPoliciesPST),
    RUNTIME_CLASS(CZWMMCQJPolicyMailbox),
    RUNTIME_CLASS(CZWMMCQJPolicyPublicFolder),
    RUNTIME_CLASS(CZWMMCQJPolicyPST),
    RUNTIME_CLASS(CZWMMCQJAssignments),
    RUNTIME_CLASS(CZWMMCQJAssignmentsMailbox),
    RUNTIME_CLASS(CZWMMCQJAssignmentsPublicFolder),
    RUNTIME_CLASS(CZWMMCQJAssignmentsPST),
    RUNTIME_CLASS(CZWMMCQJAssignmentExchangeMailboxes),
    RUNTIME_CLASS(CZWMMCQJAssignmentExchangePublicFolders),
    RUNTIME_CLASS(CZWMMCQJAssignmentPSTFiles),
    RUNTIME_CLASS(CZWMMCQJConsole),
    RUNTIME_CLASS(CZWMMCQJExchangeServer),
    RUNTIME_CLASS(CZWMMCQJPSTServer),
    RUNTIME_CLASS(CZWMMCQJExchangeServers),
    RUNTIME_CLASS(CZWMMCQJPSTServers),
    RUNTIME_CLASS(CZWMMCQJMailboxes),
    RUNTIME_CLASS(CZWMMCQJPublicFolders),
    RUNTIME_CLASS(CZWMMCQJPublicFoldersOnThisServer),
    RUNTIME_CLASS(CZWMMCQJPSTFilesActive),
    RUNTIME_CLASS(CZWMMCQJPSTFileActive),
    RUNTIME_CLASS(CZWMMCQJExchangeStorageGroups),
    RUNTIME_CLASS(CZWMMCQJExchangeStorageGroup),
    RUNTIME_CLASS(CZWMMCQJExchangeMailboxStore),
    RUNTIME_CLASS(CZWMMCQJExchangeMailbox),
    RUNTIME_CLASS(CZWMMCQJServiceScheduler),
    RUNTIME_CLASS(CZWMMCQJServiceRealTime),
    RUNTIME_CLASS(CZWMMCQJServiceAdminMaster),
    RUNTIME_CLASS(CZWMMCQJServiceEnterprise),
    RUNTIME_CLASS(CZWMMCQJServicesMaster),
    RUNTIME_CLASS(CZWMMCQJServicesAdminMasters),
    RUNTIME_CLASS(CZWMMCQJSingleShareServers),
    RUNTIME_CLASS(CZWMMCQJServiceStatusScheduler),
    RUNTIME_CLASS(CZWMMCQJServiceStatusMaster),
    RUNTIME_CLASS(CZWMMCQJServiceStatusRealTime),
    RUNTIME_CLASS(CZWMMCQJToolReportQueries),
    RUNTIME_CLASS(CZWMMCQJToolReattachAttachments),
    RUNTIME_CLASS(CZWMMCQJToolOrphanedAttachmentManagement),
    RUNTIME_CLASS(CZWMMCQJToolMailboxFolderOptions),
    RUNTIME_CLASS(CZWMMCQJToolMailboxMaintenance),
    RUNTIME_CLASS(CZWMMCQJToolMailboxMonitor),
    RUNTIME_CLASS(CZWMMCQJToolLinkRedirector),
    RUNTIME_CLASS(CZWMMCQJTools),
    RUNTIME_CLASS(CZWQJAbout),
};

}  // namespace

// Returns the address of the first entry in the static table, so the caller must not free it and
// it stays good for the life of the module. The table has no null entry at its end: a caller that
// walks it needs the count, and one that passes null for it gets the pointer alone.
const CRuntimeClass* const* WindowsClassRecords(size_t* count) {
  // Counts entries, not bytes, and is worked out from the array at compile time, so a class added
  // to the table is included with no second number to keep in step.
  if (count != nullptr) *count = std::size(kWindowsClasses);
  return kWindowsClasses;
}

// Returns nothing, so a caller learns of no failure through a result. A window of this library
// that is created by template without naming a module depends on this having run before it.
void InitWindowsLibrary() {
  InitProductLibrary();
  InitDialogLibrary();
  // The library's resource modules are loaded, so that a window asked for
  // without a module finds its template whichever module is current.
  VOKWindowsFilesResources();
  // Called for its loading effect, like the line before it; nothing it may return is used. Both
  // calls are needed, since each stands for a separate set of resources.
  VOKConsoleResources();
}
