// Rules over real mail in a Maildir mailbox: a policy read from its stored
// configuration whose attachment sub-rule moves the attachments over a size
// into a folder (the files hold the bytes, the stored messages the notice
// and the link, as a real IMAP server serves them, and the processing
// record counts exactly what happened), and a rule whose action fails on
// one message records the error and handles the next one.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/xml/block_xml.h"
#include "engine/condition_types.h"
#include "infoblock/storage/config_road.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_mail_fixture.h"
#include "infoblock/block/block_values.h"

namespace rule_mail_tests {

using product_test::BinaryBytes;
using product_test::Codes;
using product_test::MailMessage;
using product_test::ReadFile;

// Both tests give this one date to the messages they build, so the messages differ in subject and
// attachment but not in time.
constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";

// Adds two things to the shared mail fixture: a folder text that both tests run with, and a reader
// for a body after a rule has changed it.
class RuleMailTest : public product_test::ProductMailFixture {
 protected:
  // The base fixture is prepared first, then text 25000295 is set to a Windows-style path. The
  // doubled backslashes are C++ escapes, so the text itself holds single ones.
  void SetUp() override {
    ProductMailFixture::SetUp();
    m_app.SetText(25000295, u"C:\\Settings\\Policies PST");
  }

  // Opens the message again by its name, so the text comes from the mailbox and not from the
  // object the rule worked on. A missing body and a failed conversion both give an empty string,
  // which makes a later search for the notice fail instead of crashing.
  std::u16string PlainBody(const std::string& name) {
    std::unique_ptr<CZIBVOKMapiMessage> message = Open(name);
    CVOKPtrAutoDeleteObject holder;
    // 1000001F is the MAPI property tag of the plain-text body: property 1000 with type 001F, a
    // Unicode string. A call that succeeds with a null pointer is treated like a failure.
    if (!message->GetComputedValue(CString(u"MAPI=1000001F"), holder) || holder.GetPtr() == nullptr) return u"";
    CVOKString text;
    if (!VOKConvertToWideText(*message, holder.GetPtr(), &text)) return u"";
    return std::u16string(text.GetString());
  }
};

TEST_F(RuleMailTest, AStoredPolicyMovesTheLargeAttachmentsAndCountsWhatItDid) {
  // The policy as the administrator saved it.
  ASSERT_NO_FATAL_FAILURE(StoreArchivePolicy(21, u"Large attachments", 50));
  // The policy starts empty, and its ID must be the 21 it was stored under. The ID and the link to
  // the server are both set before the read, which fills in the rules.
  CZPQJPolicyPST policy;
  policy.SetConfigID(21);
  policy.SetParentLink(&m_server);
  ASSERT_TRUE(VOKConfigReadIfNeeded(policy, CString(), FALSE)) << Codes(policy);
  ASSERT_EQ(policy.GetRules().GetSubBlockCountDirect(), 1);
  // The casts give null for a block of another class, so they show that the stored configuration
  // came back as the right kinds of rule, sub-rule and action. They are fatal checks because the
  // pointers are used further down.
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, policy.GetRules().GetSubBlockAt(0));
  ASSERT_NE(rule, nullptr);
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
  ASSERT_NE(attachments, nullptr);
  ASSERT_NE(DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID)), nullptr);

  // The two sizes lie on either side of the stored limit: 120 * 1024 = 122880 bytes has to move, 2
  // * 1024 = 2048 bytes has to stay.
  const std::string large = BinaryBytes(120 * 1024);
  const std::string small = BinaryBytes(2 * 1024, 7);
  // Deliver returns the name by which Open, Stored and PlainBody find the message again.
  const std::string largeName = Deliver(MailMessage("Quarterly", kDate, "Q1 report.xlsx", large));
  const std::string smallName = Deliver(MailMessage("Note", kDate, "note.txt", small));
  const std::string plainName = Deliver(MailMessage("Hello", kDate, "", ""));
  // Both copies are taken before the run, so the later comparison shows any change to the stored
  // text, however small.
  const std::string smallBefore = Stored(smallName);
  const std::string plainBefore = Stored(plainName);
  // One policy object handles all three messages, so its rule's counters add up over the loop.
  // Each message is closed at the end of its pass, before the stored files are read. Run has to
  // succeed for the messages that do not match as well: not passing a condition is no failure.
  for (const std::string& name : {largeName, smallName, plainName}) {
    std::unique_ptr<CZIBVOKMapiMessage> message = Open(name);
    ASSERT_TRUE(policy.Run(message.get(), FALSE)) << Codes(policy);
  }

  EXPECT_EQ(ReadFile(SavedFolder() + "/Q1 report.xlsx"), large);
  EXPECT_FALSE(std::filesystem::exists(SavedFolder() + "/note.txt"));
  const std::string stored = Stored(largeName);
  // The search is for the attachment's filename parameter and not for the bare name, because the
  // name is still in the message, inside the notice.
  EXPECT_EQ(stored.find("filename=\"Q1 report.xlsx\""), std::string::npos) << stored;
  const std::u16string plain = PlainBody(largeName);
  // The original text has to survive beside the notice and the link, so the body is added to and
  // not replaced.
  EXPECT_NE(plain.find(u"The report is attached."), std::u16string::npos) << CString(plain).ToUtf8();
  EXPECT_NE(plain.find(u"The attachment Q1 report.xlsx was moved to"), std::u16string::npos) << CString(plain).ToUtf8();
  EXPECT_NE(plain.find(u"file://" + SavedFolderWindows() + u"Q1 report.xlsx"), std::u16string::npos)
      << CString(plain).ToUtf8();
  EXPECT_EQ(Stored(smallName), smallBefore) << "a message without a large attachment is left alone";
  EXPECT_EQ(Stored(plainName), plainBefore);

  // Only the message with a large attachment passed; its attachments went
  // through the sub-rule.
  const CZIBQJRuleMessageAssociatedProcessing& data = rule->GetProcessingData();
  EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 3u);
  EXPECT_EQ(data.m_messagesPassedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_messagesProcessedTotal.GetValue(), 1u);
  // Two of the messages carry an attachment, yet one is counted: note.txt belongs to a message
  // that did not pass, and its attachment stays out of the numbers.
  EXPECT_EQ(data.m_attachmentsExaminedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_attachmentsPassedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_attachmentsProcessedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_attachmentsProcessedSize.GetValue(), data.m_attachmentsPassedSize.GetValue());
  // The recorded size may exceed the 122880 bytes of content, so only a lower bound is checked.
  // The message has to be larger still, since it holds its text besides the attachment.
  EXPECT_GE(data.m_attachmentsPassedSize.GetValue(), large.size());
  EXPECT_GT(data.m_messagesPassedSize.GetValue(), data.m_attachmentsPassedSize.GetValue());
  EXPECT_TRUE(data.m_attachmentConditionsExist.GetValue());
  EXPECT_TRUE(data.m_attachmentActionsExist.GetValue());
  EXPECT_FALSE(data.m_hyperlinksExamined.GetValue());
  ASSERT_EQ(data.m_attachmentExtensions.GetCount(), 1);
  // The cast removes const only to reach GetObjectAt; the entry is read and not changed. The
  // extension is recorded without its dot.
  auto* extension = static_cast<CZIBQJRuleMessageAssociatedAttachmentExtension*>(
      const_cast<CZIBQJRuleMessageAssociatedAttachmentExtensions&>(data.m_attachmentExtensions).GetObjectAt(0));
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(extension->m_extension.GetCString(), CString(u"xlsx"));
  EXPECT_EQ(extension->m_total.GetValue(), 1u);
  EXPECT_EQ(extension->m_size.GetValue(), data.m_attachmentsPassedSize.GetValue());

  // A real IMAP server serves the message without the attachment.
  auto server = Serve();
  // The skip comes after all checks that need no server, so those have already run on a machine
  // without one.
  if (server == nullptr) GTEST_SKIP() << "dovecot-imapd is not installed";
  ASSERT_EQ(server->Error(), "");
  std::string failure;
  // MAILINDEX=1 picks a message by its position, so the subject is checked first; without that, a
  // missing filename could simply mean that another message was fetched.
  const std::string fetched = server->Imap("INBOX/;MAILINDEX=1", "", &failure);
  ASSERT_EQ(failure, "");
  EXPECT_NE(fetched.find("Subject: Quarterly"), std::string::npos) << fetched;
  EXPECT_EQ(fetched.find("filename=\"Q1 report.xlsx\""), std::string::npos) << fetched;
  EXPECT_NE(fetched.find("Q1 report.xlsx was moved to"), std::string::npos) << fetched;
}

TEST_F(RuleMailTest, AnActionThatFailsOnOneMessageIsRecordedAndTheNextIsHandled) {
  CZPQJPolicyExchangeMailbox policy;
  policy.SetParentLink(&m_server);
  // Its one rule moves every attachment into the saved folder.
  CZPQJRuleMessage* rule = product_test::AddMessageRule(policy, 5);
  ASSERT_NE(rule, nullptr);
  ASSERT_TRUE(product_test::MoveAttachments(rule, 0, SavedFolderWindows()));
  const std::string refused = Deliver(MailMessage("Refused", kDate, "refused.pdf", BinaryBytes(3000)));
  const std::string moved = Deliver(MailMessage("Moved", kDate, "moved.pdf", BinaryBytes(3000, 9)));
  const std::string refusedBefore = Stored(refused);

  // The store does not let the first message be written.
  {
    // The block closes the message before its stored text is compared. The failed Run is a
    // non-fatal check, so the counters below are still examined.
    std::unique_ptr<CZIBVOKMapiMessage> message = Open(refused, false);
    EXPECT_FALSE(policy.Run(message.get(), FALSE));
    EXPECT_GT(policy.GetErrorCount(), 0);
  }
  const CZIBQJRuleMessageAssociatedProcessing& data = rule->GetProcessingData();
  // Passing is counted before the action and processing only after it succeeds, so the refused
  // message and its attachment each show 1 passed and 0 processed.
  EXPECT_EQ(data.m_messagesPassedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_messagesProcessedTotal.GetValue(), 0u);
  EXPECT_EQ(data.m_attachmentsPassedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_attachmentsProcessedTotal.GetValue(), 0u);
  EXPECT_EQ(Stored(refused), refusedBefore);

  // Clears the first message's errors, so that a failure below reports only the codes of the
  // second run. The rule's counters are left as they are.
  policy.ClearErrors();
  {
    std::unique_ptr<CZIBVOKMapiMessage> message = Open(moved);
    ASSERT_TRUE(policy.Run(message.get(), FALSE)) << Codes(policy);
  }
  // The reference taken above sees the new values: examined 1 + 1 = 2, passed 1 + 1 = 2, processed
  // 0 + 1 = 1.
  EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 2u);
  EXPECT_EQ(data.m_messagesPassedTotal.GetValue(), 2u);
  EXPECT_EQ(data.m_messagesProcessedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_attachmentsExaminedTotal.GetValue(), 2u);
  EXPECT_EQ(data.m_attachmentsProcessedTotal.GetValue(), 1u);
  EXPECT_TRUE(std::filesystem::exists(SavedFolder() + "/moved.pdf"));
  EXPECT_EQ(Stored(moved).find("filename=\"moved.pdf\""), std::string::npos);
  EXPECT_EQ(Stored(refused), refusedBefore);
}

}  // namespace rule_mail_tests
