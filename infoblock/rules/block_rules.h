// The rule-side machinery that works on a block: running actions for it,
// evaluating conditions on its behalf, selecting objects by a holder's
// conditions and exceptions, and the sub-blocks that exception sets and
// condition lists are made of.
#pragma once

#include "infoblock/block/infoblock.h"

struct CRuntimeClass;
class CVOKArrayPtr;
class CVOKArrayPtrRuntimeClass;
class CVOKCondition;
class CVOKException;
class CVOKInfoBlock;
class CVOKInfoBlocksAssociated;
class CVOKLookup;
class CVOKObject;
class CVOKPtrAutoDeleteObject;
class CVOKPtrRuntimeClass;

// --- Running actions for a block (infoblock/rules/action.cpp) -----------------------------
// Runs an action (a CVOKAction) for the block on the calling thread: with a
// destination on a source-and-destination pair of the input and the
// destination, else on the input. An action whose gate is closed is skipped
// with success. No action, not an action, or a blocked block (read
// suppressed): 16000115; a failed run copies the action's errors onto the
// block.
BOOL VOKRunAction(CVOKInfoBlock& block, CVOKObject* action, CVOKObject* input, CVOKInfoBlock* destination);
// Runs the temporary action of the class: the first one of that class in
// the block's "TempActions" (made on first use, never stored), else a new
// one there; handed out through the out pointer when given.
BOOL VOKRunTempAction(CVOKInfoBlock& block, const CVOKPtrRuntimeClass& actionClass, CVOKObject* input,
                      CVOKInfoBlock* destination, CVOKObject** outAction);

// --- Source and destination (infoblock/rules/block_rules.cpp) -------------------------------
// The two sides of a source-and-destination pair; anything else, or a pair
// with a side missing, fails (16000115 on the block).
BOOL VOKGetSourceAndDestination(CVOKInfoBlock& block, CVOKObject* object, CVOKInfoBlock*& source,
                                CVOKInfoBlock*& destination);
// The same pair with each side of the given class; a side of another class
// fails (16000115) and both out pointers stay null.
template <class TSource, class TDestination>
BOOL VOKGetSourceAndDestinationAs(CVOKInfoBlock& block, CVOKObject* object, TSource*& source,
                                  TDestination*& destination) {
  source = nullptr;
  destination = nullptr;
  CVOKInfoBlock* sourceBlock = nullptr;
  CVOKInfoBlock* destinationBlock = nullptr;
  if (!VOKGetSourceAndDestination(block, object, sourceBlock, destinationBlock)) return FALSE;
  TSource* typedSource = DYNAMIC_DOWNCAST(TSource, sourceBlock);
  TDestination* typedDestination = DYNAMIC_DOWNCAST(TDestination, destinationBlock);
  if (typedSource == nullptr || typedDestination == nullptr) return block.ErrorFail();
  source = typedSource;
  destination = typedDestination;
  return TRUE;
}

// --- Conditions on behalf of a block (infoblock/rules/action_condition.cpp) -----------------
// On a condition or exception: a closed gate answers FALSE with success, a
// null object fails (16000115), else its own Evaluate. Any other block
// fails (16000115).
BOOL VOKEvaluateGated(CVOKInfoBlock& block, CVOKObject* object, BOOL& result);
// Evaluations on behalf of the block, in which a disabled condition counts
// as TRUE; failures are copied to the block.
BOOL VOKEvaluateCondition(CVOKInfoBlock& block, CVOKCondition* condition, CVOKObject* object, BOOL* answer);
// The same through VOKEvaluateGated (no redirect, no input check); takes
// exceptions too.
BOOL VOKEvaluateConditionDirect(CVOKInfoBlock& block, CVOKInfoBlock* conditionOrException, CVOKObject* object,
                                BOOL* answer);
BOOL VOKEvaluateConditionSourceAndDestination(CVOKInfoBlock& block, CVOKCondition* condition, CVOKInfoBlock* source,
                                              CVOKInfoBlock* destination, BOOL* answer);
// A condition of the class kept under the block's "TempConditions" (made on
// first use, reused after) with the block as its parent, evaluated as above.
BOOL VOKEvaluateTempCondition(CVOKInfoBlock& block, const CRuntimeClass* runtimeClass, CVOKObject* object,
                              BOOL* answer);
BOOL VOKEvaluateTempConditionSourceAndDestination(CVOKInfoBlock& block, const CRuntimeClass* runtimeClass,
                                                  CVOKInfoBlock* source, CVOKInfoBlock* destination, BOOL* answer);
// TRUE when a sub-block of the block's declared class has an open gate.
BOOL VOKHasEnabledSubBlockOfDeclaredClass(CVOKInfoBlock& block);
// The first sub-block whose gate is open; null when none.
CVOKInfoBlock* VOKGetFirstEnabledSubBlock(CVOKInfoBlock& block);
// Appends the sub-blocks that are user-configured and whose gate is open;
// with allLevels, then the same below every sub-block that is not an
// associated-objects list, level by level.
void VOKCollectUserConfiguredEnabled(CVOKInfoBlock& block, CVOKArrayPtr& out, BOOL allLevels);

// --- Selecting objects (infoblock/rules/condition_selection.cpp) -----------------------------
// Fills the empty result list with the objects the holder's conditions and
// exceptions (and the exclusion lists its "LookupExclusions" names) let
// through; failures go to the block.
BOOL VOKSelectObjectsByConditions(CVOKInfoBlock& block, CVOKInfoBlock* holder, CVOKInfoBlocksAssociated* results,
                                  CVOKObject* search, CVOKInfoBlock* searchAction,
                                  const CVOKArrayPtrRuntimeClass& preferredClasses);

// --- Exceptions and lookups among the sub-blocks (infoblock/rules/block_rules.cpp) ----------
// The sub-block at the index when it is an exception, else null.
CVOKException* VOKGetExceptionAt(const CVOKInfoBlock& block, INT index);
// Attaches the block to the owner without a name and with the flag, and
// gives it the lookup when the lookup has steps; the block, or null for none.
CVOKInfoBlock* VOKAddSubBlockWithLookup(CVOKInfoBlock& owner, CVOKInfoBlock* block, const CVOKLookup& lookup, int flag);
// For the embedded members of exception sets: attaches the block, gives it
// the lookup when the lookup has steps, marks it user-configured and sets
// its "Enabled" to the flag; the block, or null for none.
CVOKInfoBlock* VOKAddMemberWithLookup(CVOKInfoBlock& owner, CVOKInfoBlock* block, const CVOKLookup& lookup,
                                      BOOL enabled);
// When the holder holds an exception (a condition), a new unnamed sub-block
// of its class at the end of the block (saved with it), assigned from it and
// given the lookup when the lookup has steps; null otherwise.
CVOKInfoBlock* VOKAddExceptionCopy(CVOKInfoBlock& block, const CVOKPtrAutoDeleteObject& holder,
                                   const CVOKLookup& lookup);
CVOKInfoBlock* VOKAddConditionCopy(CVOKInfoBlock& block, const CVOKPtrAutoDeleteObject& holder,
                                   const CVOKLookup& lookup);
