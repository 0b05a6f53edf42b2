// The seams of the directory library: what the directory's actions ask of
// the layers above them, in one list. VOKListDirectorySeams tells which are
// filled.
//
//   MailboxStoreHooks()   below: the store side of a mailbox that the
//                         directory creates or deletes (the mail layers).
//                         Until they are filled a creation or deletion
//                         changes the directory only.
//
// Tests replace a seam for a scope with CVOKScopedSeam (core/seams.h).
#pragma once

#include "core/seams.h"

class CVOKInfoBlock;

struct VOKMailboxStoreHooks {
  // Opens the mail store of a mailbox the directory has just made: the user
  // (its mailbox attributes committed) and its home mailbox store. FALSE
  // with the errors on the caller; the directory keeps the mailbox.
  BOOL (*createMailboxStore)(CVOKInfoBlock* caller, CVOKInfoBlock* user, CVOKInfoBlock* mailboxStore) = nullptr;
  // Lets the mail store of the user's mailbox go before the directory
  // removes the mailbox (the user still names it). FALSE with the errors on
  // the caller; the directory is then left unchanged.
  BOOL (*releaseMailboxStore)(CVOKInfoBlock* caller, CVOKInfoBlock* user) = nullptr;
};
VOKMailboxStoreHooks& MailboxStoreHooks();

// The directory library's seams and whether each is filled.
void VOKListDirectorySeams(VOKSeamList& out);
