// The sub-block lists that one thread changes while others list them.
//
// A block whose action runs on a thread of its own changes blocks as it
// runs, its own tree's and others' (the assignments processor starts
// assignments in the configured tree), while other threads list the same
// trees: a lookup that climbs from inside a running block's tree (a lane of
// the real-time processor, a dialog of the console on a running job) walks
// the trees of its ancestors and makes a name index of the whole tree, and
// every thread searches the application-wide objects while any may add one
// (a block marked as shared by threads, VOKMarkListSharedByThreads). So every
// change of a sub-block list holds g_sharedListsLock whole, for the list's
// records and links only; the walks that list sub-blocks around a block, and
// the searches of a marked block's own list, hold it shared. One lock serves
// every tree: one climb crosses several threads' trees, and no second lock of
// the innermost level is taken under one.
//
// Only lists are read under the shared hold (the records, the blocks'
// names, classes and walk marks), never a lookup, an action or a read
// action: the lock is of the innermost level and nothing is taken under it.
// A block taken out of a list is deleted after the change has given the
// lock back, so a walk never meets a block being deleted; what a walk
// answers is used after its hold, so the blocks a running thread removes
// are not for other threads' lookups to keep.
#pragma once

#include "core/shared_lock.h"

class CVOKInfoBlock;

// The sub-block lists: changed under it whole, listed by the walks around a
// block and searched (a marked block's) under it shared.
extern constinit CVOKSharedLock g_sharedListsLock;

// Marks the block as one every thread reaches and any may add sub-blocks to
// (set before other threads see it, taken back before it is deleted): its
// list's changes and searches take g_sharedListsLock. Few blocks are: a
// program marks at most a handful at once, and more stops it.
void VOKMarkListSharedByThreads(const CVOKInfoBlock* block);
void VOKUnmarkListSharedByThreads(const CVOKInfoBlock* block);
bool VOKIsListSharedByThreads(const CVOKInfoBlock* block);

// Holds g_sharedListsLock shared for its scope: a walk that lists sub-blocks
// (with a block: only when that block is marked as shared by threads, for a
// search of its own list). Scopes nest on one thread (only the outermost
// takes the lock), so a walk may call another that holds it too. Nothing
// may change a sub-block list in its scope.
class CVOKSharedListsRead {
 public:
  CVOKSharedListsRead();
  explicit CVOKSharedListsRead(const CVOKInfoBlock* block);
  ~CVOKSharedListsRead();
  CVOKSharedListsRead(const CVOKSharedListsRead&) = delete;
  CVOKSharedListsRead& operator=(const CVOKSharedListsRead&) = delete;

 private:
  bool m_counted = false;
};

// Holds g_sharedListsLock whole for its scope: a change of a sub-block
// list. Only the list's records and the links of the blocks added or taken
// out change in its scope: no block is made, named or deleted.
class CVOKSharedListChange {
 public:
  CVOKSharedListChange();
  ~CVOKSharedListChange();
  CVOKSharedListChange(const CVOKSharedListChange&) = delete;
  CVOKSharedListChange& operator=(const CVOKSharedListChange&) = delete;
};
