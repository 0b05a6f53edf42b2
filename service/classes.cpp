// The service library's run-time class records and its start-up step. The list
// holds every class of the library once; a class missing from it cannot be made
// by class ID, so a stored block of it does not load. Start-up starts the
// engine first and then lets the engine find a block's service block through
// this library (the engine's ServiceBlockFinder seam).
#include "service/classes.h"

#include <iterator>

#include "engine/assignment_interval_log.h"
#include "engine/classes.h"
#include "service/app.h"
#include "service/assignments_processor.h"
#include "service/install/install_settings.h"
#include "service/install/service_install.h"
#include "service/install/service_uninstall.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_processor.h"
#include "service/communications/communications_request.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_processor.h"
#include "service/service_block.h"
#include "service/service_control.h"
#include "service/service_process.h"
#include "service/service_processor.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kServiceClasses[] = {
    RUNTIME_CLASS(CVOKApp),
    RUNTIME_CLASS(CZIBVOKAppSettings),
    RUNTIME_CLASS(CVOKAppWindowInfo),
    RUNTIME_CLASS(CZIBVOKService),
    RUNTIME_CLASS(CZIBVOKServices),
    RUNTIME_CLASS(CZPVOKServiceProcessor),
    RUNTIME_CLASS(CZPVOKAssignmentsProcessor),
    RUNTIME_CLASS(CZPVOKAssignmentsProcessorThread),
    RUNTIME_CLASS(CZIBVOKAssignmentsProcessorThreads),
    RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataAssignments),
    RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataAssignment),
    RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataThreadsRunning),
    RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataThreadRunning),
    RUNTIME_CLASS(CZPVOKService),
    RUNTIME_CLASS(CZIBVOKServiceLog),
    RUNTIME_CLASS(CZAVOKServiceOpen),
    RUNTIME_CLASS(CZAVOKServiceClose),
    RUNTIME_CLASS(CZAVOKServiceStart),
    RUNTIME_CLASS(CZAVOKServiceStop),
    RUNTIME_CLASS(CZAVOKServicePause),
    RUNTIME_CLASS(CZAVOKServiceContinue),
    RUNTIME_CLASS(CZAVOKServiceDelete),
    RUNTIME_CLASS(CZAVOKServiceChangeAccount),
    RUNTIME_CLASS(CZAVOKServiceStatusRead),
    RUNTIME_CLASS(CZAVOKServiceAccountRead),
    RUNTIME_CLASS(CZAVOKServiceADUserGet),
    RUNTIME_CLASS(CZCVOKServiceExists),
    RUNTIME_CLASS(CZCVOKServiceRunning),
    RUNTIME_CLASS(CZCVOKServiceStopped),
    RUNTIME_CLASS(CZCVOKServicePaused),
    RUNTIME_CLASS(CZCVOKServiceNotFound),
    RUNTIME_CLASS(CZEVOKServiceExists),
    RUNTIME_CLASS(CZEVOKServiceStopped),
    RUNTIME_CLASS(CZIBVOKServiceNotification),
    RUNTIME_CLASS(CZIBVOKServiceInstallSettings),
    RUNTIME_CLASS(CZIBVOKServiceUninstallSettings),
    RUNTIME_CLASS(CZIBVOKServiceInstallLog),
    RUNTIME_CLASS(CZIBVOKServiceUninstallLog),
    RUNTIME_CLASS(CZPVOKServiceInstall),
    RUNTIME_CLASS(CZAVOKServiceCreate),
    RUNTIME_CLASS(CZPVOKServiceUninstall),
    RUNTIME_CLASS(CZCVOKServiceUpdateRequired),
    RUNTIME_CLASS(CZAVOKServiceUpdate),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfo),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfoServiceRequest),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfoStatus),
    RUNTIME_CLASS(CZIBVOKCommunicationsFileFolderReports),
    RUNTIME_CLASS(CZIBVOKCommunicationsRequestFileFolderReports),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfoFileFolderReports),
    RUNTIME_CLASS(CZIBVOKCommunicationsRequestFileFolderReportNewerFiles),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfoFileFolderReportFiles),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfos),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfoStatuses),
    RUNTIME_CLASS(CZIBVOKCommunicationsInfoArray),
    RUNTIME_CLASS(CZPVOKCommunicationsProcessor),
    RUNTIME_CLASS(CZPVOKCommunicationsProcessorThread),
    RUNTIME_CLASS(CZIBVOKCommunicationsProcessorThreads),
    RUNTIME_CLASS(CZPVOKCommunicationsProcessorEmail),
    RUNTIME_CLASS(CZAVOKCommunicationsRequestFile),
    RUNTIME_CLASS(CZAVOKCommunicationsRequestFileService),
    RUNTIME_CLASS(CZIBVOKServiceMaster),
    RUNTIME_CLASS(CZIBVOKServiceMasterRegistration),
    RUNTIME_CLASS(CZIBVOKServiceNotifications),
    RUNTIME_CLASS(CZIBVOKCommunicationsProcessorMasterServicesExternal),
    RUNTIME_CLASS(CZIBVOKServiceMasterRequestServicesRemove),
    RUNTIME_CLASS(CZIBVOKServiceMasterRequestServicesSync),
    RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster),
    RUNTIME_CLASS(CZPVOKCommunicationsProcessorThreadMaster),
    RUNTIME_CLASS(CZIBVOKServiceEnterprise),
};

}  // namespace

// Hands out the table itself, not a copy: the caller gets a pointer to its first element and must
// neither free it nor write through it. The table has static storage and is constinit, so its
// pointers are in place before any dynamic initializer runs, and this call does not depend on
// InitServiceLibrary having run. The records come in the order of the lines above.
const CRuntimeClass* const* ServiceClassRecords(size_t* count) {
  // The number comes from the array's type at compile time, so a class added to the table raises
  // it by one with no constant to update. A caller that wants only the pointer may pass null.
  if (count != nullptr) *count = std::size(kServiceClasses);
  // No null entry ends the table, so a walk over it must stop at the count: with n records the
  // valid indexes are 0 to n - 1.
  return kServiceClasses;
}

// Keeps no "already done" flag of its own: a second call runs the engine's step again and stores
// the same function in the seam, which leaves the seam as it was. It returns nothing, so a caller
// learns of no failure here.
void InitServiceLibrary() {
  // Runs before the seam is filled, so whatever the engine's step may leave in serviceOf, the
  // assignment below has the last word.
  InitEngineLibrary();
  // The lambda captures nothing, so it holds no state that could go out of date or need releasing.
  // The stated return type fixes the result as the base block pointer the seam deals in, so the
  // engine needs no service type to use it.
  ServiceBlockFinder().serviceOf = [](const CVOKInfoBlock* block) -> CVOKInfoBlock* {
    // Runs at each lookup, not at start-up, and passes the result on unchanged, so a null result
    // reaches the engine as null.
    return VOKServiceOfBlock(block);
  };
}
