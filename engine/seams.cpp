#include "engine/seams.h"

void VOKListEngineSeams(VOKSeamList& out) {
  const VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  VOKAddSeam(out, "AssignmentObjectKinds().collectObjects", kinds.collectObjects);
  VOKAddSeam(out, "AssignmentObjectKinds().recordClassOf", kinds.recordClassOf);
  VOKAddSeam(out, "MailObjectServices().selectionRecordClass", MailObjectServices().selectionRecordClass);
  const VOKMailboxConditionHooks& mailboxes = MailboxConditionHooks();
  VOKAddSeam(out, "MailboxConditionHooks().evaluate", mailboxes.evaluate);
  VOKAddSeam(out, "MailboxConditionHooks().evaluateValue", mailboxes.evaluateValue);
  VOKAddSeam(out, "MailboxConditionHooks().evaluateAssociated", mailboxes.evaluateAssociated);
  VOKAddSeam(out, "MailboxConditionHooks().prepareSelectedMailboxes", mailboxes.prepareSelectedMailboxes);
}
