// The service library's seams (the request e-mails between services that the
// mail layers fill), listed for VOKListServiceSeams so that the seams test can
// check every program fills them.
#include "service/seams.h"

VOKServiceHooks& ServiceHooks() {
  static VOKServiceHooks hooks;
  return hooks;
}

void VOKListServiceSeams(VOKSeamList& out) {
  VOKAddSeam(out, "ServiceHooks().openRequestInbox", ServiceHooks().openRequestInbox);
  VOKAddSeam(out, "ServiceHooks().runRequestInbox", ServiceHooks().runRequestInbox);
  VOKAddSeam(out, "ServiceHooks().sendRequestEmailToMaster", ServiceHooks().sendRequestEmailToMaster);
  VOKAddSeam(out, "ServiceHooks().sendPreparedMail", ServiceHooks().sendPreparedMail);
}
