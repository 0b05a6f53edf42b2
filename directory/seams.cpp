#include "directory/seams.h"

VOKMailboxStoreHooks& MailboxStoreHooks() {
  static VOKMailboxStoreHooks hooks;
  return hooks;
}

void VOKListDirectorySeams(VOKSeamList& out) {
  VOKAddSeam(out, "MailboxStoreHooks().createMailboxStore", MailboxStoreHooks().createMailboxStore);
  VOKAddSeam(out, "MailboxStoreHooks().releaseMailboxStore", MailboxStoreHooks().releaseMailboxStore);
}
