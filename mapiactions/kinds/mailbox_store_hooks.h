// The mail store side of the mailboxes the directory makes and takes away
// (MailboxStoreHooks, directory/seams.h): a new mailbox gets its Maildir++
// store on its server (mail/<server>/<account> under the machine root); a
// mailbox taken away has its store moved, whole, out of the live mailboxes
// into mail/<server>/@disconnected/, so that nothing of its mail is lost and
// a later mailbox of the same name starts empty.
//
// The server is the one that holds the mailbox's store: for a new mailbox
// the server named in its store's distinguished name, for one taken away the
// last "cn=" part of the mailbox's home server. The account is the user's
// "sAMAccountName". Both come from the directory and are checked as names of
// one folder each before they become part of a path.
#pragma once

#include "platform/win32/types.h"

class CVOKInfoBlock;

// Makes (or opens, when it is there) the store of the user's mailbox on the
// server of the mailbox store. FALSE with the reason on the caller: 16000115
// for a store without a server in its name or a name that cannot be a
// folder, the directory's errors when a value cannot be read, the mail
// library's code when the store cannot be made.
BOOL VOKCreateMailboxStore(CVOKInfoBlock* caller, CVOKInfoBlock* user, CVOKInfoBlock* mailboxStore);

// Moves the store of the user's mailbox aside; a mailbox without a store on
// disk, a home server or an account has nothing to let go. FALSE with the reason on the caller (as above;
// a failed move with the system's error), and then the store is where it was.
BOOL VOKReleaseMailboxStore(CVOKInfoBlock* caller, CVOKInfoBlock* user);

// Installs both in MailboxStoreHooks().
void InstallMailboxStoreHooks();
