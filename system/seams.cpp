// The list of the system library's seams (what needs an open mail store, filled
// by the mail layers) for VOKListSystemSeams, so that the seams test can check
// every program fills them.
#include "system/seams.h"

#include "system/files/pst_files.h"

void VOKListSystemSeams(VOKSeamList& out) {
  VOKAddSeam(out, "MailStoreServices().copyFolderStructure", MailStoreServices().copyFolderStructure);
}
