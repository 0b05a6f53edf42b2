// The list of the rule engine's seams (what assignments and mail-object
// conditions ask of the mail layers above them) for VOKListEngineSeams, which
// says which are filled; the tests gather every library's list
// (testsupport/library_seams.h) to check that each program fills all of them. A
// seam added to engine/seams.h without a line here goes unchecked.
#include "engine/seams.h"

#include "engine/assignment_interval_log.h"

void VOKListEngineSeams(VOKSeamList& out) {
  const VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  VOKAddSeam(out, "AssignmentObjectKinds().collectObjects", kinds.collectObjects);
  VOKAddSeam(out, "AssignmentObjectKinds().recordClassOf", kinds.recordClassOf);
  VOKMailObjectServices& mail = MailObjectServices();
  // The kinds the selected-object lists of the conditions list.
  static constexpr struct {
    VOKMailObjectKind kind;
    const char* seam;
  } kListedKinds[] = {
      {VOKMailObjectKind::kPublicFolder, "MailObjectServices().SelectionRecordClass(MailPublicFolder)"},
      {VOKMailObjectKind::kMailbox, "MailObjectServices().SelectionRecordClass(ExchangeMailbox)"},
      {VOKMailObjectKind::kExchangeServer, "MailObjectServices().SelectionRecordClass(ExchangeServer)"},
      {VOKMailObjectKind::kStorageGroup, "MailObjectServices().SelectionRecordClass(ExchangeStorageGroup)"},
      {VOKMailObjectKind::kMailboxStore, "MailObjectServices().SelectionRecordClass(ExchangeMailboxStore)"},
  };
  for (const auto& listed : kListedKinds) VOKAddSeam(out, listed.seam, mail.SelectionRecordClass(listed.kind));
  VOKAddSeam(out, "MailObjectServices().expandPublicFolders", mail.expandPublicFolders);
  const VOKMailboxConditionHooks& mailboxes = MailboxConditionHooks();
  VOKAddSeam(out, "MailboxConditionHooks().evaluate", mailboxes.evaluate);
  VOKAddSeam(out, "MailboxConditionHooks().evaluateValue", mailboxes.evaluateValue);
  VOKAddSeam(out, "MailboxConditionHooks().evaluateAssociated", mailboxes.evaluateAssociated);
  VOKAddSeam(out, "MailboxConditionHooks().prepareSelectedMailboxes", mailboxes.prepareSelectedMailboxes);
  VOKAddSeam(out, "ServiceBlockFinder().serviceOf", ServiceBlockFinder().serviceOf);
}
