// The seams of the rule engine: what assignments and mail-object conditions
// ask of the mail layers above them, in one list. VOKListEngineSeams tells
// which are filled.
//
//   AssignmentObjectKinds()   engine/assignment.h: collecting the objects of
//                             an assignment's kind and the entry class of
//                             their lists (the mail layers).
//   MailObjectServices()      engine/object_conditions.h: the record class of
//                             the selected-object lists per listed kind (the
//                             directory layer for its objects, the mail layer
//                             for public folders) and the public-folder
//                             conditions' expansion (the mail layer).
//   MailboxConditionHooks()   engine/object_conditions.h: the mailbox
//                             conditions' tests against the directory, their
//                             search part and the mailboxes they list (the
//                             directory layer).
//   ServiceBlockFinder()      engine/assignment_interval_log.h: the service
//                             block a block belongs to (the service layer).
//
// The classes of the mail objects are no seam: MailObjectClass
// (engine/object_conditions.h) asks the class registry for them by their
// persisted names, for conditions and assignments alike.
// Tests replace a seam for a scope with CVOKScopedSeam (core/seams.h).
#pragma once

#include "core/seams.h"
#include "engine/assignment.h"
#include "engine/object_conditions.h"

// The rule engine's seams and whether each is filled.
void VOKListEngineSeams(VOKSeamList& out);
