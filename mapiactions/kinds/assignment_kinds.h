// The object kinds of the assignments over mail: what an assignment over
// mailboxes, public folders or archive files collects into its interval log,
// and the records its log keeps of them.
//
// - Mailboxes come from the directory: the assignment's conditions and
//   exceptions select them through the directory's collection (a user search
//   under the directory root, or the mailboxes of the selected servers,
//   storage groups and stores).
// - Archive files come from the list of archive files the server holds open
//   ("Parent!Class=Server.PSTFilesActive" from the assignment): each listed
//   file is a candidate, and the assignment's conditions and exceptions (and
//   its exclusion lists) keep or drop it.
// - Public folders come from the organisation's public-folder store, read
//   through the application's mail session: the first of the assignment's
//   conditions switched on lists them (the specific folders with those
//   below them, or the folders the server above holds with those below
//   them; public_folder_kinds.h), and the others and the exceptions keep or
//   drop each one.
//
// InitMapiActionsLibrary installs the hooks (AssignmentObjectKinds).
#pragma once

#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment.h"
#include "infoblock/rules/action_condition.h"
#include "system/files/pst_files.h"

// The record of a mailbox in an interval log: a mailbox record with a
// processing record from its construction.
class CZIBVOKExchangeMailboxAssociatedProcessing : public CZIBVOKExchangeMailboxAssociated {
  DECLARE_DYNCREATE(CZIBVOKExchangeMailboxAssociatedProcessing)

 public:
  CZIBVOKExchangeMailboxAssociatedProcessing();
};

// The record of an archive file in an interval log (keyed by its full path),
// with a processing record from its construction.
class CZIBVOKPSTFileAssociatedProcessing : public CZIBVOKPSTFileAssociated {
  DECLARE_DYNCREATE(CZIBVOKPSTFileAssociatedProcessing)

 public:
  CZIBVOKPSTFileAssociatedProcessing();
};

// The candidates of a collection, as the first condition of the copy of an
// assignment that selects its objects: it lists the records it was given and
// lets every object through, so that the assignment's own conditions,
// exceptions and exclusion lists do the selecting.
class CZCVOKMailKindCandidates : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMailKindCandidates)

 public:
  CZCVOKMailKindCandidates();

  // The records to list (not owned; the caller keeps them while the
  // selection runs).
  void SetCandidates(const CVOKInfoBlocksAssociated* candidates) { m_candidates = candidates; }

  // Appends a record of the list's own record class per candidate, set from
  // it; a candidate that cannot be taken over fails with the list's errors.
  BOOL EvaluateAssociated(CVOKObject* target) override;
  // Every object passes.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

 private:
  const CVOKInfoBlocksAssociated* m_candidates = nullptr;
};

// The record class of the interval logs' lists of objects of the class: the
// mailbox record for mailboxes, the archive-file record for archive files,
// the public-folder record for public folders; null for any other class
// (the lists keep theirs).
const CRuntimeClass* MailAssignmentRecordClass(const CRuntimeClass* objectClass);

// Fills the empty list with the objects of the class that the assignment's
// conditions and exceptions select (see above). FALSE with the reason on the
// assignment: 16000115 for a class of no mail kind, or when the kind's
// source cannot be reached; the errors of the selection otherwise.
BOOL CollectMailAssignmentObjects(CZPVOKAssignment* assignment, const CRuntimeClass* objectClass,
                                  CVOKInfoBlocksAssociated* list);

// Installs both hooks in AssignmentObjectKinds().
void InstallMailAssignmentKinds();
