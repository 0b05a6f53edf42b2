#include "product/policies/exclusions.h"

#include "directory/objects/ad_object.h"

IMPLEMENT_DYNCREATE(CZEQJPolicyExclusionsExchangePublicFolder, CZEVOKPolicyExclusions)
IMPLEMENT_DYNCREATE(CZEQJPolicyExclusionsExchangeMailbox, CZEVOKPolicyExclusions)
IMPLEMENT_DYNCREATE(CZEQJPolicyExclusionsExchangeServer, CVOKInfoBlock)

CZEQJPolicyExclusionsExchangePublicFolder::CZEQJPolicyExclusionsExchangePublicFolder()
    : CZEVOKPolicyExclusions(kClassID) {
  // A specific public folder; words in its display name.
  for (const DWORD member : {14000191u, 14000203u}) AddFixedMember(member);
  SetNumberedText(18, CString(u"QK Policy Exchange PublicFolder Exclusions.ibs"));
}

CZEQJPolicyExclusionsExchangeMailbox::CZEQJPolicyExclusionsExchangeMailbox() : CZEVOKPolicyExclusions(kClassID) {
  // The user's group and container, the mailbox's storage group, store and
  // the mailbox itself, words in the user's display name and e-mail address.
  for (const DWORD member : {14000170u, 14000172u, 14000175u, 14000177u, 14000179u, 14000201u, 14000202u}) {
    AddFixedMember(member);
  }
  SetNumberedText(18, CString(u"QK Policy Exchange Mailbox Exclusions.ibs"));
}

CZEQJPolicyExclusionsExchangeServer::CZEQJPolicyExclusionsExchangeServer() : CVOKInfoBlock(kClassID) {
  AddSubBlock(&m_mailboxes, 1);
  AddSubBlock(&m_publicFolders, 1);
  // The description is set for the mailbox part and then for the
  // public-folder part; the block keeps the later one.
  SetNumberedText(18, CString(u"QK Policy Exclusions Exchange Server Mailbox.ibs"));
  SetNumberedText(18, CString(u"QK Policy Exclusions Exchange Server PublicFolder.ibs"));
}

CZEQJPolicyExclusionsExchangeServer::~CZEQJPolicyExclusionsExchangeServer() {
  RemoveSubBlock(&m_publicFolders);
  RemoveSubBlock(&m_mailboxes);
}

BOOL CZEQJPolicyExclusionsExchangeServer::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* server = FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer));
  if (server == nullptr) return ErrorFail();
  CVOKString folder;
  if (!server->ReadNamedValue(CString(u"FolderPathSettings"), &folder)) return ErrorFailFrom(server);
  if (folder.GetCString().IsEmpty()) return ErrorFail();
  out = folder;
  return TRUE;
}
