// The list of the directory library's seams (the mail store side of the
// mailboxes it creates and deletes) for VOKListDirectorySeams, so that the
// seams test can check every program fills them.
#include "directory/seams.h"

VOKMailboxStoreHooks& MailboxStoreHooks() {
  static VOKMailboxStoreHooks hooks;
  return hooks;
}

void VOKListDirectorySeams(VOKSeamList& out) {
  VOKAddSeam(out, "MailboxStoreHooks().createMailboxStore", MailboxStoreHooks().createMailboxStore);
  VOKAddSeam(out, "MailboxStoreHooks().releaseMailboxStore", MailboxStoreHooks().releaseMailboxStore);
}
