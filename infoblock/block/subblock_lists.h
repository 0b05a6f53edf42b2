// Lists of a block's sub-blocks: collecting them by class or over the whole
// tree, counting them, and removing them by class or by list. These work on
// any block through its sub-block records.
#pragma once

#include "core/containers/map.h"
#include "platform/afx/afx.h"

struct CRuntimeClass;
class CObject;
class CVOKArrayPtr;
class CVOKArrayPtrRuntimeClass;
class CVOKInfoBlock;
class CVOKObject;

// TRUE when the object is of the class, or with the flag of a class derived
// from it; FALSE for a null object or class.
BOOL VOKIsOfClass(const CObject* object, const CRuntimeClass* runtimeClass, BOOL derived);

// The sub-blocks breadth first; associated-object lists and walk-stopped
// blocks (with all under them) are not entered.
BOOL VOKCollectSubBlocksTree(CVOKInfoBlock& root, CVOKArrayPtr& out, BOOL allLevels);
BOOL VOKCollectSubBlocksOfClasses(CVOKInfoBlock& root, const CVOKArrayPtrRuntimeClass& classes, CVOKArrayPtr& out,
                                  const CRuntimeClass* excludedClass, BOOL allLevels, BOOL derived);
BOOL VOKCollectSubBlocksOfClass(CVOKInfoBlock& root, const CRuntimeClass* runtimeClass, CVOKArrayPtr& out,
                                BOOL allLevels, BOOL derived);
BOOL VOKCollectDeclaredSubBlocks(CVOKInfoBlock& root, CVOKArrayPtr& out, BOOL derived);
// The direct sub-blocks of the class (derived classes counted).
INT VOKCountSubBlocksOfClass(const CVOKInfoBlock& block, const CRuntimeClass* runtimeClass);
// Every block under the root that the related-block walks may visit.
void VOKCollectTreeBlocks(CVOKInfoBlock& root, CVOKMapPtrToPtr& blocks);

// Removing direct sub-blocks of the owner: those listed, those of the class
// (derived classes counted), those of the declared class, and all that are
// not listed.
BOOL VOKRemoveSubBlocks(CVOKInfoBlock& owner, const CVOKArrayPtr& blocks);
BOOL VOKRemoveSubBlocksOfClass(CVOKInfoBlock& owner, const CRuntimeClass* runtimeClass);
BOOL VOKRemoveDeclaredSubBlocks(CVOKInfoBlock& owner);
BOOL VOKRemoveSubBlocksNotListed(CVOKInfoBlock& owner, CVOKArrayPtr blocks);

// TRUE when the block itself or one of its direct sub-blocks is of the class
// (no deeper levels).
BOOL VOKHasBlockOfClass(const CVOKInfoBlock& block, const CRuntimeClass* runtimeClass);
// TRUE when a direct sub-block of the owner has the same "UniqueKey" as the
// block, or has the key as its "UniqueKey".
BOOL VOKHasSubBlockWithKeyOf(const CVOKInfoBlock& owner, const CVOKInfoBlock* block);
BOOL VOKHasSubBlockWithUniqueKey(CVOKInfoBlock& owner, const CVOKObject* key);
// Reverses the order of the owner's sub-blocks, or sorts them by their
// "Index" items.
BOOL VOKReverseSubBlockOrder(CVOKInfoBlock& owner);
BOOL VOKSortSubBlocksByIndex(CVOKInfoBlock& owner, BOOL descending);
