// The info-block library's run-time class records, for the class registry's
// start-up binding, and the library's start-up step, which also fills the
// core's hooks for failures and for the enabled sub-blocks of a block. The list
// holds every class of the library once; a class missing from it cannot be made
// by class ID, so a stored block of it does not load.
#include "infoblock/classes.h"

#include <iterator>

#include "core/containers/object_values.h"
#include "core/seams.h"
#include "infoblock/associated/associated.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/associated/report_blocks.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/record_blocks.h"
#include "infoblock/rules/action_subblock_temp.h"
#include "infoblock/block/record_store_internal.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/lookup_data.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/rules/exclude_objects.h"
#include "infoblock/rules/framework_actions.h"
#include "infoblock/rules/framework_conditions.h"
#include "infoblock/rules/input.h"
#include "infoblock/seams.h"
#include "infoblock/lookup/lookup_data.h"
#include "infoblock/block/record_store_internal.h"
#include "infoblock/block/record_blocks.h"
#include "infoblock/associated/report_blocks.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/policy_exclusions.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kInfoBlockClasses[] = {
    RUNTIME_CLASS(CVOKErrors),
    RUNTIME_CLASS(CVOKInfoBlock),
    RUNTIME_CLASS(CVOKPtrInfoBlock),
    RUNTIME_CLASS(CVOKPtrAutoDeleteObjectInfoBlock),
    RUNTIME_CLASS(CVOKLookupDataItem),
    RUNTIME_CLASS(CVOKLookupDataItems),
    RUNTIME_CLASS(CZZVOKInfoBlockDataItemInfo),
    RUNTIME_CLASS(CZZVOKInfoBlockSubBlockInfo),
    RUNTIME_CLASS(CVOKStringDataItemName),
    RUNTIME_CLASS(CVOKObjectWithValues),
    RUNTIME_CLASS(CVOKInfoBlockAssociatedProcessing),
    RUNTIME_CLASS(CVOKInfoBlockAssociated),
    RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID),
    RUNTIME_CLASS(CVOKArrayInfoBlockAssociated),
    RUNTIME_CLASS(CVOKInfoBlocksAssociated),
    RUNTIME_CLASS(CVOKExcludeObjects),
    RUNTIME_CLASS(CZIBVOKFileObjectAssociated),
    RUNTIME_CLASS(CZIBVOKFileAssociated),
    RUNTIME_CLASS(CZIBVOKError),
    RUNTIME_CLASS(CZIBVOKErrorInternal),
    RUNTIME_CLASS(CZIBVOKErrors),
    RUNTIME_CLASS(CZIBVOKErrorMapiDescription),
    RUNTIME_CLASS(CZIBVOKErrorCOMDescription),
    RUNTIME_CLASS(CVOKInputInfo),
    RUNTIME_CLASS(CZIBVOKSourceAndDestination),
    RUNTIME_CLASS(CZIBVOKThreadInfo),
    RUNTIME_CLASS(CVOKThread),
    RUNTIME_CLASS(CVOKAction),
    RUNTIME_CLASS(CVOKProcess),
    RUNTIME_CLASS(CVOKNotification),
    RUNTIME_CLASS(CVOKCondition),
    RUNTIME_CLASS(CVOKArrayCondition),
    RUNTIME_CLASS(CVOKException),
    RUNTIME_CLASS(CVOKArrayException),
    RUNTIME_CLASS(CVOKConditionsAndExceptions),
    RUNTIME_CLASS(CZCVOKInfoBlockUniqueKeysMatch),
    RUNTIME_CLASS(CZIBVOKConditions),
    RUNTIME_CLASS(CZIBVOKExceptions),
    RUNTIME_CLASS(CZCVOKTypeStrings),
    RUNTIME_CLASS(CZCVOKTypeAmount),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksTotal),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksTotalDynamic),
    RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne),
    RUNTIME_CLASS(CZCVOKInfoBlockEnabled),
    RUNTIME_CLASS(CZCVOKInfoBlockIsNotNew),
    RUNTIME_CLASS(CZCVOKInfoBlockInterfaceIsOpen),
    RUNTIME_CLASS(CZCVOKInfoBlockConfigFileIsExternal),
    RUNTIME_CLASS(CZCVOKInfoBlockInputInfoClass),
    RUNTIME_CLASS(CZCVOKInfoBlockInputInfoClassProcessItem),
    RUNTIME_CLASS(CZCVOKInfoBlockIsKindOf),
    RUNTIME_CLASS(CZCVOKUserConfiguredConditionsOrExceptionsEnabled),
    RUNTIME_CLASS(CZAVOKInfoBlockReset),
    RUNTIME_CLASS(CZAVOKInfoBlockConfigRead),
    RUNTIME_CLASS(CZAVOKInfoBlockConfigSave),
    RUNTIME_CLASS(CZAVOKInfoBlockSubBlocksOrderReverse),
    RUNTIME_CLASS(CZAVOKInfoBlockSubBlockCreate),
    RUNTIME_CLASS(CZAVOKInfoBlockSubBlocksOrderSortByIndex),
    RUNTIME_CLASS(CZIBVOKReportColumn),
    RUNTIME_CLASS(CZIBVOKTotals),
    RUNTIME_CLASS(CZIBVOKReport),
    RUNTIME_CLASS(CZIBVOKReports),
    RUNTIME_CLASS(CZIBVOKLanguage),
    RUNTIME_CLASS(CZIBVOKActionSubBlockTemp),
    RUNTIME_CLASS(CZIBVOKActionSubBlockTempArray),
    RUNTIME_CLASS(CZZVOKInfoBlockDisplaySettings),
    RUNTIME_CLASS(CZIBVOKLookupSubBlocks),
    RUNTIME_CLASS(CZEVOKPolicyExclusions),
    RUNTIME_CLASS(CZIBVOKReportsActions),
};

// The core calls this through a hook and knows the target just as a CVOKObject, so the class is
// tested here before the cast. A null object or one that is not a CVOKErrors is passed over
// silently, and the caller gets no sign of it because the hook returns nothing.
void RecordGeneralFailure(CVOKObject* errorBlock) {
  if (errorBlock != nullptr && errorBlock->IsKindOf(RUNTIME_CLASS(CVOKErrors))) {
    static_cast<CVOKErrors*>(errorBlock)->ErrorFail();
  }
}

// The sub-blocks of a block's declared class whose gate is open; none for
// any other object and for an associated-object list, whose entries are no
// sub-blocks.
BOOL CollectEnabledSubBlocksOf(CVOKObject* object, CVOKArrayPtr& out) {
  // Cleared before any test, so a caller that reuses an array does not see entries of an earlier
  // object, even when this one has no sub-blocks to give.
  out.Clear();
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  // Having no sub-blocks is an answer and not a failure: a null object, an object of another class
  // and an associated list all give TRUE with an empty array. The associated list needs its own
  // test because the downcast lets it through as an info block.
  if (block == nullptr || block->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) return TRUE;
  return VOKCollectActiveSubBlocks(out, block);
}

}  // namespace

// Hands out the static table itself, not a copy, so the pointer stays valid for the whole run and
// the caller must not free it. The table has no closing null entry, which makes the count the only
// way to know where it ends.
const CRuntimeClass* const* InfoBlockClassRecords(size_t* count) {
  // The count is taken from the array, so a class line added above is included without a number to
  // keep in step. A caller may pass null when it does not want the count.
  if (count != nullptr) *count = std::size(kInfoBlockClasses);
  return kInfoBlockClasses;
}

// Fills the hook tables through which lower code reaches this library without including its
// headers. It must run before the core uses one of these hooks, since the slots get this library's
// functions and classes here.
void InitInfoBlockLibrary() {
  // Held by reference, so the assignments below change the shared table and not a local copy.
  VOKUpperLayerClasses& classes = UpperLayerClasses();
  classes.infoBlock = RUNTIME_CLASS(CVOKInfoBlock);
  classes.recordGeneralFailure = &RecordGeneralFailure;
  classes.reportAccessViolation = &VOKReportAccessViolationAt;
  // Nested records depend on this hook as well: VOKStoreRecordInInfoBlock calls StoreInInfoBlock
  // on a nested record, and the core hands that step back through here, one round for each level
  // of nesting.
  classes.storeRecordInInfoBlock = &VOKStoreRecordInInfoBlock;
  classes.collectEnabledSubBlocks = &CollectEnabledSubBlocksOf;
  VOKInstallLookupDataClasses();
  // The lookup layer's class goes through the table so that code outside that layer, such as
  // VOKIsLookupSubBlocks, can recognise its list without naming the class.
  classes.lookupSubBlocks = RUNTIME_CLASS(CZIBVOKLookupSubBlocks);
  // This goes into the library's own hook table, separate from the core's table filled above.
  InfoBlockHooks().runReadAction = &VOKRunReadActionInline;
}
