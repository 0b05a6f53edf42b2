#include "engine/seams.h"

void VOKListEngineSeams(VOKSeamList& out) {
  const VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  VOKAddSeam(out, "AssignmentObjectKinds().collectObjects", kinds.collectObjects);
  VOKAddSeam(out, "AssignmentObjectKinds().recordClassOf", kinds.recordClassOf);
  VOKAddSeam(out, "MailObjectServices().selectionRecordClass", MailObjectServices().selectionRecordClass);
}
