// The product's policy exclusions: the exceptions that keep mailboxes and
// public folders out of an assignment's run, and the server-wide set that
// holds one of each.
#pragma once

#include "infoblock/block/infoblock.h"
#include "infoblock/rules/policy_exclusions.h"

class CZEQJPolicyExclusionsExchangePublicFolder : public CZEVOKPolicyExclusions {
  DECLARE_DYNCREATE(CZEQJPolicyExclusionsExchangePublicFolder)

 public:
  static constexpr DWORD kClassID = 24000011;
  CZEQJPolicyExclusionsExchangePublicFolder();

  // A specific public folder; words in its display name.
  std::span<const DWORD> GetFixedMemberIDs() const override;
};

class CZEQJPolicyExclusionsExchangeMailbox : public CZEVOKPolicyExclusions {
  DECLARE_DYNCREATE(CZEQJPolicyExclusionsExchangeMailbox)

 public:
  static constexpr DWORD kClassID = 24000009;
  CZEQJPolicyExclusionsExchangeMailbox();

  // The user's group and container, the mailbox's storage group, store and
  // the mailbox itself, words in the user's display name and e-mail address.
  std::span<const DWORD> GetFixedMemberIDs() const override;
};

// The exclusions of a whole Exchange server, kept in the server's settings
// folder.
class CZEQJPolicyExclusionsExchangeServer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZEQJPolicyExclusionsExchangeServer)

 public:
  static constexpr DWORD kClassID = 24000010;
  CZEQJPolicyExclusionsExchangeServer();
  ~CZEQJPolicyExclusionsExchangeServer() override;

  CZEQJPolicyExclusionsExchangeMailbox& GetMailboxExclusions() { return m_mailboxes; }
  CZEQJPolicyExclusionsExchangePublicFolder& GetPublicFolderExclusions() { return m_publicFolders; }

  // The "FolderPathSettings" of the nearest directory server above; a
  // failed read keeps the server's errors, an empty value or no server is
  // 16000115.
  BOOL GetConfigFolderPath(CVOKString& out) override;

 private:
  CZEQJPolicyExclusionsExchangeMailbox m_mailboxes;
  CZEQJPolicyExclusionsExchangePublicFolder m_publicFolders;
};
