// The product library's run-time class records and its start-up step.
// kProductClasses lists every class of the library once (a class missing here
// cannot be made by class ID, so a stored block of it does not load).
// InitProductLibrary starts the libraries below first and makes policies and
// rules refuse a sub-block they do not know, so that a policy file read with
// part of its configuration left out never runs other tests and actions than
// the administrator set up.
#include "product/classes.h"

#include <iterator>

#include "config/xml/block_xml.h"
#include "mapiactions/classes.h"
#include "product/analyser/analyser.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/policies/content_conditions.h"
#include "product/policies/exclusions.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/processing/processing_records.h"
#include "product/reports/attachment_report.h"
#include "product/reports/usage_data.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/singleshare/single_share_report.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_thread.h"
#include "product/singleshare/single_share_usage.h"
#include "product/assignments/assignments_realtime.h"
#include "product/services/console_block.h"
#include "product/processing/manual_pst_processing.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kProductClasses[] = {
    RUNTIME_CLASS(CZIBQJRuleMessageAssociatedAttachmentExtension),
    RUNTIME_CLASS(CZIBQJRuleMessageAssociatedAttachmentExtensions),
    RUNTIME_CLASS(CZIBQJRuleMessageAssociatedProcessing),
    RUNTIME_CLASS(CZIBQJRulesMessageAssociatedProcessing),
    RUNTIME_CLASS(CZIBQJPolicyAssociatedProcessing),
    RUNTIME_CLASS(CZIBQJAssociatedIntervalLogProcessing),
    RUNTIME_CLASS(CZPQJRuleMessage),
    RUNTIME_CLASS(CZPQJRulesMessage),
    RUNTIME_CLASS(CZPQJPolicy),
    RUNTIME_CLASS(CZPQJPolicyPST),
    RUNTIME_CLASS(CZPQJPolicyExchangeMailbox),
    RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder),
    RUNTIME_CLASS(CZPQJPolicies),
    RUNTIME_CLASS(CZPQJPoliciesPST),
    RUNTIME_CLASS(CZPQJPoliciesMailbox),
    RUNTIME_CLASS(CZPQJPoliciesPublicFolders),
    RUNTIME_CLASS(CZEQJPolicyExclusionsExchangePublicFolder),
    RUNTIME_CLASS(CZEQJPolicyExclusionsExchangeMailbox),
    RUNTIME_CLASS(CZEQJPolicyExclusionsExchangeServer),
    RUNTIME_CLASS(CZAQJMapiAttachmentSave),
    RUNTIME_CLASS(CZAQJMapiAttachmentMove),
    RUNTIME_CLASS(CZAQJMapiMessageSave),
    RUNTIME_CLASS(CZAQJMapiMessageMove),
    RUNTIME_CLASS(CZPQJRuleAttachment),
    RUNTIME_CLASS(CZPQJRuleHyperlink),
    RUNTIME_CLASS(CZPQJObjectWithPolicies),
    RUNTIME_CLASS(CZPQJPSTWithPolicies),
    RUNTIME_CLASS(CZPQJExchangeMailboxWithPolicies),
    RUNTIME_CLASS(CZPQJExchangePublicFolderWithPolicies),
    RUNTIME_CLASS(CZCQJMapiFolderShouldBeProcessed),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorThread),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadPST),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadMailbox),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadPublicFolder),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorPST),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorPublicFolder),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorMailbox),
    RUNTIME_CLASS(CZIBQJService),
    RUNTIME_CLASS(CZIBQJServiceScheduler),
    RUNTIME_CLASS(CZIBQJServiceSchedulerPST),
    RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox),
    RUNTIME_CLASS(CZIBQJServiceSchedulerPublicFolder),
    RUNTIME_CLASS(CZIBQJServiceEnterprise),
    RUNTIME_CLASS(CZIBQJServiceAdminMaster),
    RUNTIME_CLASS(CZIBQJServicesAdminMaster),
    RUNTIME_CLASS(CZIBQJServicesMaster),
    RUNTIME_CLASS(CZPQJServiceMasterInstall),
    RUNTIME_CLASS(CZIBQJPSTFileActiveAssociated),
    RUNTIME_CLASS(CZIBQJPSTFileBasicAssociated),
    RUNTIME_CLASS(CZIBQJAssociatedMapiPublicFolder),
    RUNTIME_CLASS(CZIBQJAssociatedExchangeMailbox),
    RUNTIME_CLASS(CZIBQJPSTFilesActiveAssociated),
    RUNTIME_CLASS(CZIBQJPSTFilesBasicAssociated),
    RUNTIME_CLASS(CZIBQJAssociatedMapiPublicFolders),
    RUNTIME_CLASS(CZIBQJAssociatedExchangeMailboxes),
    RUNTIME_CLASS(CZIBQJAssignmentLogPSTFiles),
    RUNTIME_CLASS(CZIBQJAssignmentLogPublicFolders),
    RUNTIME_CLASS(CZIBQJAssignmentLogMailboxes),
    RUNTIME_CLASS(CZIBQJAssignmentIntervalLogPSTFiles),
    RUNTIME_CLASS(CZIBQJAssignmentIntervalLogPSTFilesBasic),
    RUNTIME_CLASS(CZIBQJAssignmentIntervalLogExchangePublicFolders),
    RUNTIME_CLASS(CZIBQJAssignmentIntervalLogExchangeMailboxes),
    RUNTIME_CLASS(CZPQJAssignmentPSTFiles),
    RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders),
    RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes),
    RUNTIME_CLASS(CZIBQJAssignmentsPSTFiles),
    RUNTIME_CLASS(CZIBQJAssignmentsExchangePublicFolders),
    RUNTIME_CLASS(CZIBQJAssignmentsExchangeMailboxes),
    RUNTIME_CLASS(CZIBQJExchangeMailbox),
    RUNTIME_CLASS(CZIBQJExchangeMailboxStore),
    RUNTIME_CLASS(CZIBQJExchangeStorageGroup),
    RUNTIME_CLASS(CZIBQJMailboxes),
    RUNTIME_CLASS(CZIBQJPublicFoldersOnThisServer),
    RUNTIME_CLASS(CZIBQJPublicFolders),
    RUNTIME_CLASS(CZIBQJExchangeServer),
    RUNTIME_CLASS(CZIBQJPSTFilesActive),
    RUNTIME_CLASS(CZIBQJPSTServer),
    RUNTIME_CLASS(CZIBQJExchangeServers),
    RUNTIME_CLASS(CZIBQJPSTServers),
    RUNTIME_CLASS(CZIBQJADObjectActive),
    RUNTIME_CLASS(CZIBQJADObjectsActive),
    RUNTIME_CLASS(CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition),
    RUNTIME_CLASS(CZCQJRuleMailMessageContainsUserConfiguredEnabledException),
    RUNTIME_CLASS(CZCQJRuleMailMessageContainsUserConfiguredEnabledAction),
    RUNTIME_CLASS(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionAttachments),
    RUNTIME_CLASS(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionHyperlinks),
    RUNTIME_CLASS(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionMessages),
    RUNTIME_CLASS(CZCQJConfigDoesAnyProcessing),
    RUNTIME_CLASS(CZCQJConfigHasNoActions),
    // The analyser.
    RUNTIME_CLASS(CZPQJAnalyzerPSTWithPolicies),
    RUNTIME_CLASS(CZPQJAnalyzerExchangeMailboxWithPolicies),
    RUNTIME_CLASS(CZPQJAnalyzerExchangePublicFolderWithPolicies),
    RUNTIME_CLASS(CZPQJAnalyzerAssignmentPSTFile),
    RUNTIME_CLASS(CZPQJAnalyzerAssignmentExchangeMailbox),
    RUNTIME_CLASS(CZPQJAnalyzerAssignmentExchangePublicFolder),
    RUNTIME_CLASS(CZPQJAnalyzer),
    RUNTIME_CLASS(CZAQJReportAttObjectWithValues),
    RUNTIME_CLASS(CZAQJReport),
    RUNTIME_CLASS(CZIBQJUsageDataDay),
    RUNTIME_CLASS(CZIBQJUsageDataDays),
    RUNTIME_CLASS(CZIBQJUsageData),
    RUNTIME_CLASS(CZIBQJUsageDataSchedulerPST),
    RUNTIME_CLASS(CZIBQJUsageDataSchedulerPublicFolder),
    RUNTIME_CLASS(CZIBQJUsageDataMailboxStore),
    RUNTIME_CLASS(CZIBQJUsageDataMailbox),
    RUNTIME_CLASS(CZIBQJUsageDataSchedulerMailbox),
    RUNTIME_CLASS(CZIBQJUsageDataRealTimeMailbox),
    RUNTIME_CLASS(CZIBQJSingleShareThreadInfo),
    RUNTIME_CLASS(CZPQJSingleShareThread),
    RUNTIME_CLASS(CZPQJSingleShareCommunicationsProcessor),
    RUNTIME_CLASS(CZIBQJServiceSingleShare),
    RUNTIME_CLASS(CZIBQJSingleShareLocation),
    RUNTIME_CLASS(CZIBQJSingleShareServer),
    RUNTIME_CLASS(CZIBQJSingleShareServers),
    RUNTIME_CLASS(CZAQJExchangeServerSingleSharesGet),
    RUNTIME_CLASS(CZIBQJSingleShareUsageDataDay),
    RUNTIME_CLASS(CZIBQJSingleShareUsageDataDays),
    RUNTIME_CLASS(CZIBQJSingleShareUsageDataMailboxStore),
    RUNTIME_CLASS(CZIBQJSingleShareUsageData),
    RUNTIME_CLASS(CZAQJSingleShareUsageDataReportCreate),
    RUNTIME_CLASS(CZAQJSingleShareUsageDataReportView),
    RUNTIME_CLASS(CZIBQJExchangeMailboxRealTime),
    RUNTIME_CLASS(CZIBQJExchangeMailboxesRealTime),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadMailboxRealTime),
    RUNTIME_CLASS(CZPQJAssignmentsProcessorMailboxRealTime),
    RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox),
    RUNTIME_CLASS(CZIBQJMMCConsole),
    RUNTIME_CLASS(CZPQJProcessPSTFilesManual),
    RUNTIME_CLASS(CZIBQJPublicFolderActive),
    RUNTIME_CLASS(CZIBQJPublicFoldersActive),
};

}  // namespace

// Hands out the table itself and not a copy, so the caller borrows it: there is nothing to free,
// and the pointer stays good for as long as the program runs. Because the table is constinit, its
// pointers are in place before any run-time initialiser runs, and a call made that early already
// sees the full list. The table has no null entry at its end, so a caller that walks it needs the
// count and must stop at index count - 1.
const CRuntimeClass* const* ProductClassRecords(size_t* count) {
  // A caller that only wants the table's address may pass null, and then no count is written. The
  // number is entries, not bytes, and is taken from the array's own type at compile time: a table
  // of three lines gives 3, and a fourth line makes it 4 with no constant to update. This works
  // only here, where the array type is visible; through the returned pointer the length is lost.
  if (count != nullptr) *count = std::size(kProductClasses);
  // The array turns into a pointer to its first entry. Both const levels are kept, so a caller can
  // change neither a slot of the table nor a class record through it. The entries come in the
  // order of the lines above, not sorted by class ID, so finding one class means a walk through
  // the list.
  return kProductClasses;
}

// Runs its steps in a fixed order and keeps no flag that it has run, so a second call goes through
// every step again. A step added here must therefore bear being repeated, or the header's promise
// that a further call does no harm no longer holds. It returns nothing, so a caller cannot learn
// from it whether a step failed. It does not read kProductClasses either; code that needs those
// records gets them from ProductClassRecords.
void InitProductLibrary() {
  // Stays ahead of the other steps, as the header promises: the library below has finished its own
  // start-up before this one adds its settings for policies, rules and assignments.
  InitMapiActionsLibrary();
  // A policy or rule read with part of its configuration left out would
  // run other tests and actions than the administrator set up.
  VOKRefuseUnknownSubBlocksIn(RUNTIME_CLASS(CZPQJPolicy));
  // Rules need their own call because each call names one class, and a rule is itself a block with
  // conditions, exceptions and actions below it. Suppose a stored rule holds one action and one
  // exception, and the exception's class is not known at load time. If the exception were just
  // dropped, the action would also run on mail that the exception was there to keep out. Refusing
  // the unknown sub-block prevents that. The same happens when a class is taken out of
  // kProductClasses while stored rules still use it.
  VOKRefuseUnknownSubBlocksIn(RUNTIME_CLASS(CZPQJRuleMessage));
  // Comes after the lower library's start-up and takes no arguments, so what it installs does not
  // depend on anything computed here. No result is looked at, so start-up carries on to its end
  // whatever this step does short of throwing.
  InstallProductAssignmentRecordClasses();
}
