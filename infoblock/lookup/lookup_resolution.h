// The lookup language's resolution side: where lookups find the application,
// and the wrappers through which blocks resolve lookups. The lookup value
// itself is infoblock/lookup/lookup_value.h; its resolution members are
// defined in this folder, in the same library.
#pragma once

#include <array>
#include <mutex>

#include "core/lock.h"
#include "infoblock/lookup/lookup_value.h"

// --- Where a lookup finds the application --------------------------------------
// The application block behind the head "Application" and the classes it
// derives from, and the application-wide objects of "ParentOrAppWide". The
// service host installs them; until then both answer null.
struct VOKLookupEnvironment {
  CVOKInfoBlock* (*application)() = nullptr;
  CVOKInfoBlock* (*appWideObject)(const CRuntimeClass* runtimeClass) = nullptr;
};
VOKLookupEnvironment& LookupEnvironment();

// A lookup runs the read action of a member sub-block (the action that
// fills a list on first use) under the object lock (core/containers/
// object_lock.h) of the member's parent: blocks shared between threads (the
// application-wide objects and their lists) are filled once, by one thread,
// while the others wait for the whole result; threads on different blocks do
// not wait for one another. Code that fills such a list directly takes the
// object lock of the list.

// Guard the lookups' memory of blocks' sub-block records (one lock
// per group of memory slots, a slot by the block's address). Leaves: held
// only while one slot is read or written; nothing else is locked or called
// under them.
extern constinit std::array<CVOKLock, 64> g_lookupRecordMemoryLocks;

// --- Wrappers: resolve a copy of the lookup from the block --------------------
// On failure the block takes over the copy's errors (ErrorFailFrom). A
// collection found is owned by `keeper` when given (it receives the copy that
// resolved), else the result must not be a collection: a collection result
// without a keeper answers null.
CVOKObject* VOKFindByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup, BOOL noAncestor,
                            CVOKLookup* keeper = nullptr);
CZIBVOKLookupSubBlocks* VOKFindSubBlocksByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup,
                                                 CZIBVOKLookupSubBlocks* collection, BOOL noAncestor);
CVOKInfoBlock* VOKFindParentOfClass(CVOKInfoBlock* block, const CRuntimeClass* runtimeClass);
// The value of the named data item found by the lookup, copied into the
// holder; FALSE when there is none.
BOOL VOKFindDataItemByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup, CVOKPtrAutoDeleteObject& holder,
                             BOOL noAncestor);
BOOL VOKGetValueByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup, CVOKObject* target, BOOL noAncestor);

// A copy of the lookup (a CVOKLookup value) resolved as a value from the
// block into the holder; on failure the block takes over the lookup's
// errors.
BOOL VOKResolveLookupInto(CVOKInfoBlock* block, const CVOKObject* lookup, CVOKPtrAutoDeleteObject& holder);
// A copy of the lookup resolved from the block to an object; null (with the
// errors on the block) when it finds nothing.
CVOKObject* VOKResolveLookupObject(CVOKInfoBlock* block, const CVOKObject* lookup, BOOL noAncestor);
// The data item's own value object that a copy of the lookup leads to from
// the block; null with the lookup's errors on the block.
CVOKObject* VOKFindDataItemObjectByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup);
