// The sub-block lists that one thread changes while others list them.
//
// The tree below a block whose action runs on a thread of its own (its walk
// mark set, from before the thread starts until it lets go) is changed by
// that thread as it runs (and by a thread that changes a paused one's tree),
// while other threads that climb from inside it (a lane of the real-time
// processor, a dialog of the console on a running tree) list its sub-blocks
// in their walks. A block that every thread reaches and any may add to (the
// application-wide objects) is marked as such (VOKMarkListSharedByThreads).
// A change of such a list holds g_sharedListsLock whole; the walks that list
// sub-blocks around other threads' blocks, and the searches of a marked
// block's list, hold it shared. One lock serves every tree: one climb
// crosses several threads' trees (a lane's passes the processor's and the
// service's), and no second lock of the innermost level is taken under one.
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

// The sub-block lists in trees of blocks that run on threads of their own,
// and those of blocks marked as shared by threads: changed under it whole,
// listed by other threads under it shared.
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

// Holds g_sharedListsLock whole for its scope when the block's list is one
// other threads list: the block is marked as shared by threads, or it or an
// ancestor runs on a thread of its own. Takes nothing otherwise. Only the
// list's records and the links of the blocks added or taken out change in
// its scope: no block is made, named or deleted.
class CVOKSharedListChange {
 public:
  explicit CVOKSharedListChange(const CVOKInfoBlock* block);
  ~CVOKSharedListChange();
  CVOKSharedListChange(const CVOKSharedListChange&) = delete;
  CVOKSharedListChange& operator=(const CVOKSharedListChange&) = delete;

 private:
  bool m_held = false;
};
