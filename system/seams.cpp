#include "system/seams.h"

#include "system/files/pst_files.h"

void VOKListSystemSeams(VOKSeamList& out) {
  VOKAddSeam(out, "MailStoreServices().copyFolderStructure", MailStoreServices().copyFolderStructure);
}
