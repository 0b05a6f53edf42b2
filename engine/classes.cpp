// The rule engine's run-time class records and its start-up step. The list
// holds every class of the library once; a class missing from it cannot be made
// by class ID, so a stored block of that class does not load.
#include "engine/classes.h"

#include <iterator>

#include "engine/schedule.h"
#include "engine/condition_types.h"
#include "engine/exceptions.h"
#include "engine/file_conditions.h"
#include "engine/info_block_conditions.h"
#include "engine/multiple_objects.h"
#include "engine/object_conditions.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/assignment_interval_logs.h"
#include "system/classes.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kEngineClasses[] = {
    RUNTIME_CLASS(CZCVOKSchedule),
    RUNTIME_CLASS(CZCVOKScheduleTypeIsScheduled),
    RUNTIME_CLASS(CZCVOKTypeWords),
    RUNTIME_CLASS(CZCVOKTypeSize),
    RUNTIME_CLASS(CZCVOKTypeDate),
    RUNTIME_CLASS(CZCVOKInfoBlockIsNew),
    RUNTIME_CLASS(CZCVOKInfoBlockIsUserConfigured),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksHasAny),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksHasAnyDynamic),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlockDisplayNameIsUnique),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabled),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledConditionOrExceptionOrAction),
    RUNTIME_CLASS(CZCVOKInfoBlockWordsDisplayName),
    RUNTIME_CLASS(CZCVOKDataItemEquals),
    RUNTIME_CLASS(CZCVOKDataItemEqualsDWORD),
    RUNTIME_CLASS(CZCVOKDataItemEqualsBOOL),
    RUNTIME_CLASS(CZCVOKDataItemEqualsTRUE),
    RUNTIME_CLASS(CZCVOKExchangeMailboxesSelectedAllOnServer),
    RUNTIME_CLASS(CZCVOKExchangeMailboxesSelectedOnlySpecified),
    RUNTIME_CLASS(CZCVOKExchangeMailboxesSelectedAnyExcluded),
    RUNTIME_CLASS(CZEVOKInfoBlockIsNew),
    RUNTIME_CLASS(CZEVOKInfoBlockIsNotNew),
    RUNTIME_CLASS(CZEVOKInfoBlockIsUserConfigured),
    RUNTIME_CLASS(CZEVOKUserConfiguredConditionsOrExceptionsEnabled),
    RUNTIME_CLASS(CZEVOKInfoBlockConfigFileIsExternal),
    RUNTIME_CLASS(CZEVOKInfoBlockSubBlocksHasAny),
    RUNTIME_CLASS(CZEVOKInfoBlockSubBlocksHasAnyDynamic),
    RUNTIME_CLASS(CZEVOKInfoBlockSubBlockExistsWithUniqueKey),
    RUNTIME_CLASS(CZEVOKInfoBlockInterfaceIsOpen),
    RUNTIME_CLASS(CZEVOKInfoBlockSubBlocksUserConfiguredEnabledException),
    RUNTIME_CLASS(CZEVOKInfoBlockIsKindOf),
    RUNTIME_CLASS(CZEVOKScheduleTypeIsScheduled),
    RUNTIME_CLASS(CZEVOKDataItemEquals),
    RUNTIME_CLASS(CZEVOKDataItemEmpty),
    RUNTIME_CLASS(CVOKConditionMultipleObjects),
    RUNTIME_CLASS(CVOKExceptionMultipleObjects),
    RUNTIME_CLASS(CVOKConditionsMultipleObjects),
    RUNTIME_CLASS(CVOKExceptionsMultipleObjects),
    RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogs),
    RUNTIME_CLASS(CZCVOKFileExtension),
    RUNTIME_CLASS(CZCVOKFileWordsName),
    RUNTIME_CLASS(CZCVOKFileSize),
    RUNTIME_CLASS(CZCVOKFileDateCreated),
    RUNTIME_CLASS(CZCVOKFileBelongsToFileFolder),
    RUNTIME_CLASS(CZCVOKFileSpecific),
    RUNTIME_CLASS(CZCVOKPSTFileSpecific),
    RUNTIME_CLASS(CZCVOKPSTFileSpecificActive),
    RUNTIME_CLASS(CZCVOKPSTFileWordsName),
    RUNTIME_CLASS(CZCVOKPSTFileSize),
    RUNTIME_CLASS(CZCVOKPSTFileDateCreated),
    RUNTIME_CLASS(CZCVOKPSTFileBelongsToFileFolder),
    RUNTIME_CLASS(CZCVOKFileIsNewer),
    RUNTIME_CLASS(CZEVOKFileExists),
    RUNTIME_CLASS(CZEVOKFileFolderExists),
    RUNTIME_CLASS(CZEVOKFileSize),
    RUNTIME_CLASS(CZEVOKFileDateCreated),
    RUNTIME_CLASS(CZEVOKFileBelongsToFileFolder),
    RUNTIME_CLASS(CZEVOKPSTFileSpecific),
    RUNTIME_CLASS(CZEVOKPSTFileSpecificActive),
    RUNTIME_CLASS(CZEVOKPSTFileWordsName),
    RUNTIME_CLASS(CZEVOKPSTFileSize),
    RUNTIME_CLASS(CZEVOKPSTFileDateCreated),
    RUNTIME_CLASS(CZEVOKPSTFileBelongsToFileFolder),
    RUNTIME_CLASS(CZCVOKMapiPublicFolderSpecific),
    RUNTIME_CLASS(CZCVOKMapiPublicFolderWordsDisplayName),
    RUNTIME_CLASS(CZCVOKMapiPublicFolderBelongsToExchangeServer),
    RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeServer),
    RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeStorageGroup),
    RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore),
    RUNTIME_CLASS(CZCVOKExchangeMailboxSpecific),
    RUNTIME_CLASS(CZPVOKAssignment),
    RUNTIME_CLASS(CZPVOKAssignmentExchangeMailboxes),
    RUNTIME_CLASS(CZPVOKAssignmentPSTFiles),
    RUNTIME_CLASS(CZPVOKAssignmentExchangePublicFolders),
    RUNTIME_CLASS(CZIBVOKAssignments),
    RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog),
    RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogExchangeMailboxes),
    RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogMapiPublicFolders),
    RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogPSTFiles),
    RUNTIME_CLASS(CZIBVOKAssignmentLog),
    RUNTIME_CLASS(CZAVOKAssignmentIntervalLogInitialize),
    RUNTIME_CLASS(CZAVOKAssignmentIntervalLogInitializeObjects),
    RUNTIME_CLASS(CZCVOKAssignmentIntervalLogCompleted),
    RUNTIME_CLASS(CZEVOKMapiPublicFolderSpecific),
    RUNTIME_CLASS(CZEVOKMapiPublicFolderWordsDisplayName),
    RUNTIME_CLASS(CZEVOKExchangeMailboxBelongsToExchangeStorageGroup),
    RUNTIME_CLASS(CZEVOKExchangeMailboxBelongsToExchangeMailboxStore),
    RUNTIME_CLASS(CZEVOKExchangeMailboxSpecific),
    RUNTIME_CLASS(CZCVOKMapiFolderIsForMessages),
};

}  // namespace

// The array's address and its length are the whole answer: nothing is copied, sorted or built at
// the call. The length comes from std::size, so a line added to or taken from the table changes it
// with no number to keep in step. The table has no null entry at its end, so a caller that walks
// it must ask for the count; passing null for count is allowed and only leaves the length untold.
// The entries are records, not class IDs, so a caller looking for an ID has to go through the
// records.
const CRuntimeClass* const* EngineClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kEngineClasses);
  // The array becomes a pointer to its first record and stays valid for the whole run, since it
  // has static storage; the caller must not free it. Both levels are const, so neither the table
  // nor a record can be changed through it. The table is constinit, so it is filled before dynamic
  // initialisation starts, and a static object in another source file can call this function
  // whatever the order in which files are initialised. For the same reason each entry must be a
  // constant expression, or the table does not compile.
  return kEngineClasses;
}

// The step has no work or state of its own: it passes the call on to InitSystemLibrary, so what a
// first or a repeated call does is settled there. It does not hand over the class table, which
// leaves this file only through EngineClassRecords, so code that needs the records must ask for
// them by that call. A step added for this library belongs after the call to the lower layer,
// because the header promises that the lower start-up runs first.
void InitEngineLibrary() { InitSystemLibrary(); }
