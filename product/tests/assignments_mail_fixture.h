// What the mailbox assignments' mail tests share: the Exchange server block
// as the service holds it, and the stored policy whose one rule moves the
// large attachments into a folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/condition_types.h"
#include "infoblock/block/infoblock_config.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/server_blocks.h"
#include "product/tests/product_mail_fixture.h"

namespace product_test {

// The Exchange server block as the service holds it, with the global
// options it must not read from the directory.
struct ExchangeServer {
  std::unique_ptr<CZIBQJExchangeServer> block;
  std::vector<std::unique_ptr<CVOKReadSuppressScope>> suppressed;
  ~ExchangeServer() {
    suppressed.clear();
    block.reset();
  }
  CZIBQJAssignmentsExchangeMailboxes* Configured() const {
    return FindOf<CZIBQJAssignmentsExchangeMailboxes>(block->GetMailboxes());
  }
};

// A fresh server block of the DN named MAIL01, as a service (re)started
// from its files holds it; made once the classes are registered, since its
// members are found by class.
inline std::unique_ptr<ExchangeServer> MakeExchangeServer(const std::string& dn) {
  auto server = std::make_unique<ExchangeServer>();
  server->block = std::make_unique<CZIBQJExchangeServer>();
  CZIBQJExchangeServer& exchange = *server->block;
  exchange.SetDN(CString::FromUtf8(dn));
  exchange.GetDisplayNameItem() = CVOKString(u"MAIL01");
  if (auto* options = FindOf<CZIBVOKADOptionsGlobal>(&exchange)) {
    server->suppressed.push_back(std::make_unique<CVOKReadSuppressScope>(options));
  }
  for (INT i = 0; i < exchange.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = exchange.GetSubBlockAt(i);
    if (block != nullptr && block->GetClassID() == 24000010) {
      server->suppressed.push_back(std::make_unique<CVOKReadSuppressScope>(block));
    }
  }
  if (auto* mapiOptions = FindOf<CZIBVOKMapiOptionsGlobal>(&exchange)) {
    server->suppressed.push_back(std::make_unique<CVOKReadSuppressScope>(mapiOptions));
    mapiOptions->GetMessageTextAddCompanyName().SetValue(FALSE);
  }
  return server;
}

// Stores the policy (its id given) where the server's mailbox policies
// live: one rule whose attachment sub-rule moves the attachments of more
// than limitKb into the folder (a system path ending in a backslash).
inline void StoreLargeAttachmentPolicy(CZIBQJMailboxes* mailboxes, DWORD policyId, int limitKb,
                                       const std::u16string& folder) {
  CZPQJPolicyExchangeMailbox policy;
  policy.SetParentLink(FindOf<CZPQJPoliciesMailbox>(mailboxes));
  policy.SetConfigID(policyId);
  const CVOKString name(CString(u"Large attachments"));
  ASSERT_TRUE(policy.SetDataItemValue(u"DisplayName", &name));
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  rule->SetConfigID(4);
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
  ASSERT_NE(attachments, nullptr);
  auto* size = DYNAMIC_DOWNCAST(CZCVOKTypeSize, attachments->GetMember(CZPQJRuleAttachment::kSizeConditionID));
  ASSERT_NE(size, nullptr);
  size->SetLimitType(0);
  size->SetUnitsType(0);
  size->SetMoreThan(limitKb);
  Switch(size, TRUE);
  auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
  ASSERT_NE(move, nullptr);
  move->GetOptionsLocation().GetSubfolder().SetValue(FALSE);
  move->GetOptionsLocation().GetNetworkFolder().SetFullPath(CString(folder.c_str()));
  move->GetOptionsSubfolder().GetCreateStructure().SetValue(FALSE);
  Switch(move, TRUE);
  ASSERT_TRUE(policy.SaveConfig(FALSE)) << Codes(policy);
}

// The accounts among user001 to user<users> whose Maildir the mail fixture
// made on MAIL01 below the root.
inline std::vector<std::u16string> MaildirAccounts(const std::string& root, int users) {
  std::vector<std::u16string> accounts;
  for (int i = 1; i <= users; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "user%03d", i);
    const std::string account(name);
    if (std::filesystem::exists(root + "/mail/MAIL01/" + account))
      accounts.emplace_back(account.begin(), account.end());
  }
  return accounts;
}

// Delivers the message into the account's Inbox on MAIL01 as a mail server
// does: written into tmp/ under the name, then renamed into new/.
inline void DeliverToNew(const std::u16string& account, const std::string& name, const std::string& mime) {
  const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", account);
  const std::string temporary = maildir + "/tmp/" + name;
  std::ofstream(temporary, std::ios::binary) << mime;
  std::filesystem::rename(temporary, maildir + "/new/" + name);
}

}  // namespace product_test
