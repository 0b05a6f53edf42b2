#include "system/seams.h"

#include "system/files/pst_files.h"

VOKSystemHooks& SystemHooks() {
  static VOKSystemHooks hooks;
  return hooks;
}

void VOKListSystemSeams(VOKSeamList& out) {
  VOKAddSeam(out, "SystemHooks().resourceFilePath", SystemHooks().resourceFilePath);
  VOKAddSeam(out, "MailStoreServices().copyFolderStructure", MailStoreServices().copyFolderStructure);
}
