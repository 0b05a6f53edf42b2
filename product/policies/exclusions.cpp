// The product's policy exclusions: the exceptions that keep mailboxes and
// public folders out of an assignment's run, each with its fixed members by
// class ID (kPublicFolderMembers, kMailboxMembers), and the server-wide block
// that holds one of each. The server block's files lie in the folder its
// server's "FolderPathSettings" names; a server without that folder is an
// error, never a silent empty set.
#include "product/policies/exclusions.h"

#include "directory/objects/ad_object.h"

IMPLEMENT_DYNCREATE(CZEQJPolicyExclusionsExchangePublicFolder, CZEVOKPolicyExclusions)
IMPLEMENT_DYNCREATE(CZEQJPolicyExclusionsExchangeMailbox, CZEVOKPolicyExclusions)
IMPLEMENT_DYNCREATE(CZEQJPolicyExclusionsExchangeServer, CVOKInfoBlock)

namespace {

constexpr DWORD kPublicFolderMembers[] = {14000191, 14000203};
constexpr DWORD kMailboxMembers[] = {14000170, 14000172, 14000175, 14000177, 14000179, 14000201, 14000202};

}  // namespace

CZEQJPolicyExclusionsExchangePublicFolder::CZEQJPolicyExclusionsExchangePublicFolder()
    : CZEVOKPolicyExclusions(kClassID) {
  AddFixedMembers(kPublicFolderMembers);
  SetNumberedText(18, CString(u"QK Policy Exchange PublicFolder Exclusions.ibs"));
}

std::span<const DWORD> CZEQJPolicyExclusionsExchangePublicFolder::GetFixedMemberIDs() const {
  return kPublicFolderMembers;
}

CZEQJPolicyExclusionsExchangeMailbox::CZEQJPolicyExclusionsExchangeMailbox() : CZEVOKPolicyExclusions(kClassID) {
  AddFixedMembers(kMailboxMembers);
  SetNumberedText(18, CString(u"QK Policy Exchange Mailbox Exclusions.ibs"));
}

std::span<const DWORD> CZEQJPolicyExclusionsExchangeMailbox::GetFixedMemberIDs() const { return kMailboxMembers; }

CZEQJPolicyExclusionsExchangeServer::CZEQJPolicyExclusionsExchangeServer() : CVOKInfoBlock(kClassID) {
  AddSubBlock(&m_mailboxes, 1);
  AddSubBlock(&m_publicFolders, 1);
  // The description is the public-folder part's, which follows the
  // mailbox part's.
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
