// The lock of the blocks' applied-class marks.
#pragma once

#include <mutex>

#include "core/lock.h"

// Guards every block's applied-class marks (the classes of the actions that
// run on the block now, AddAppliedClass and its kin): actions on several
// threads may take one shared block as their input at once. A leaf, held
// only while one mark is added, removed or looked at.
extern constinit CVOKLock g_appliedClassesLock;
