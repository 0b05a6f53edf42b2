// Public folders as objects of assignments: the public folders an Exchange
// server holds (found through the top of the public-folder tree of a mail
// session), the expansion of the public-folder conditions into the folders
// they select, and the record of a public folder in an interval log.
//
// InitMapiActionsLibrary installs the expansion and the record class of the
// public-folder selections (MailObjectServices).
#pragma once

#include "engine/object_conditions.h"
#include "infoblock/rules/action.h"
#include "mapi/folders/mapi_folder.h"

// Source an Exchange server, destination a mail session: leaves in the
// session's list of top-level public folders only those whose replica
// server ("MAPI=PR_REPLICA_SERVER") is the server's "cn", ignoring case. A
// folder whose replica server cannot be read is removed too. An empty "cn"
// fails with 16000128; a failed read or lookup takes over the errors of the
// block read from.
class CZAVOKExchangeServerPublicFoldersGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKExchangeServerPublicFoldersGet)

 public:
  static constexpr DWORD kClassID = 11000264;
  explicit CZAVOKExchangeServerPublicFoldersGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// The record of a public folder in an interval log (keyed by its entry ID),
// with a processing record from its construction.
class CZIBVOKMapiPublicFolderAssociatedProcessing : public CZIBVOKMapiPublicFolderAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiPublicFolderAssociatedProcessing)

 public:
  CZIBVOKMapiPublicFolderAssociatedProcessing();
};

// Fills the empty public-folder list (a CZIBVOKMapiPublicFoldersAssociated)
// with the folders the condition selects:
// - the specific-folder condition: its selected folders, then, with
//   "IncludeSubfolders", every folder below each of them;
// - the server condition: for each selected server the top-level public
//   folders it holds, each followed by every folder below it. The folders
//   are read through the application's mail session.
// FALSE with the reason on the condition: 16000115 for another list, a list
// that is not empty, another condition, no application session or no
// server; the errors of a failed read otherwise.
BOOL ExpandPublicFolderCondition(CVOKMailObjectListCondition& condition, CVOKObject* list);

// Installs the expansion and the public folders' selection record class.
void InstallPublicFolderServices();
