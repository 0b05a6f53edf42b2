// The attachment and hyperlink sub-rules: their members in order and
// switched off, the stored framework save and move actions loading as the
// product's kinds, when the hyperlink sub-rule deals only with the system's
// own hyperlinks, and (over real mail) an attachment exception that keeps
// the whole message out or only its own attachment.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "infoblock/block/block_display.h"
#include "mapiactions/conditions/message_conditions.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_mail_fixture.h"

namespace sub_rules_tests {

using product_test::Base64;
using product_test::Codes;
using product_test::FlagItem;
using product_test::Switch;

// Checks a message rule's two nested sub-rules, first as bare objects and then in a policy run
// over delivered mail. The in-memory tests build rules, policies and actions and ask them for
// members, classes, windows and error codes. The mail tests deliver a message, open it by the name
// Deliver returned, run the policy on it and read the rule's processing counters, in one of them
// the stored text too. Members are reached through GetMember and start switched off, so a test
// turns on just the ones it is about before the run.
class SubRulesTest : public product_test::ProductFixture {};

TEST_F(SubRulesTest, TheSubRulesHoldTheirMembersInOrderSwitchedOff) {
  CZPQJRuleMessage rule;
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule.GetAttachmentRule());
  auto* hyperlinks = DYNAMIC_DOWNCAST(CZPQJRuleHyperlink, rule.GetHyperlinkRule());
  ASSERT_NE(attachments, nullptr);
  ASSERT_NE(hyperlinks, nullptr);
  EXPECT_EQ(attachments->GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
  EXPECT_EQ(hyperlinks->GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  // The last digits cross over: 11000017 becomes 21000018, the save, and 11000018 becomes
  // 21000017, the move. A mapping by equal last digits would load a stored save as a move.
  EXPECT_EQ(attachments->GetSubBlockIDMapping(11000017), 21000018u);
  EXPECT_EQ(attachments->GetSubBlockIDMapping(11000018), 21000017u);

  // Registration order.
  const struct {
    CZPQJRuleMessagePart* part;
    // The position in the list is the expected position in the sub-rule, so a newly registered
    // member needs its ID here at the same place.
    std::vector<DWORD> ids;
  } cases[] = {
      {attachments,
       {14000040, 14000041, 14000042, 14000043, 14000044, 14000045, 25000260, 21000018, 21000017, 12000056}},
      {hyperlinks,
       {14000147, 14000148, 14000146, 14000145, 14000138, 14000141, 14000115, 14000116, 11000175, 11000174, 11000214}},
  };
  for (const auto& c : cases) {
    // Stops the test on a wrong count, because the loop below takes its indexes from the expected
    // list and not from the sub-rule.
    ASSERT_EQ(c.part->GetSubBlockCountDirect(), static_cast<INT>(c.ids.size()));
    for (size_t i = 0; i < c.ids.size(); ++i) {
      CVOKInfoBlock* member = c.part->GetSubBlockAt(static_cast<INT>(i));
      ASSERT_NE(member, nullptr);
      EXPECT_EQ(member->GetClassID(), c.ids[i]) << i;
      // Compares pointers: a lookup by ID has to give the very block held at that position, or
      // switching it on would not reach the sub-rule.
      EXPECT_EQ(c.part->GetMember(c.ids[i]), member);
      EXPECT_TRUE(member->IsUserConfigured());
      EXPECT_FALSE(FlagItem(member, u"Enabled")) << c.ids[i];
    }
  }
  EXPECT_NE(DYNAMIC_DOWNCAST(CZAQJMapiAttachmentSave, attachments->GetMember(21000018)), nullptr);
  EXPECT_NE(DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(21000017)), nullptr);
  // The message save and move belong to the rule itself, so they are looked up there and not in a
  // sub-rule.
  EXPECT_NE(DYNAMIC_DOWNCAST(CZAQJMapiMessageSave, rule.GetMember(21000020)), nullptr);
  EXPECT_NE(DYNAMIC_DOWNCAST(CZAQJMapiMessageMove, rule.GetMember(21000019)), nullptr);
}

TEST_F(SubRulesTest, TheProductsActionsAreKindsOfTheMailActions) {
  const struct {
    DWORD id;
    const CRuntimeClass* base;
    DWORD displayName;
  } cases[] = {
      {21000018, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15000267},
      {21000017, RUNTIME_CLASS(CZAVOKMapiAttachmentMove), 15000263},
      {21000020, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15000244},
      {21000019, RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile), 15000271},
  };
  for (const auto& c : cases) {
    // Starts from the number alone, as the registry knows it; the checks below then catch a class
    // registered under another class's ID.
    const CRuntimeClass* runtimeClass = ClassRegistryGetClass(c.id);
    ASSERT_NE(runtimeClass, nullptr) << c.id;
    // Owns the created object; action below is the same object under another type and must not be
    // deleted or outlive it.
    std::unique_ptr<CObject> object(runtimeClass->CreateObject());
    auto* action = DYNAMIC_DOWNCAST(CVOKAction, object.get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetClassID(), c.id);
    EXPECT_TRUE(action->IsKindOf(c.base));
    EXPECT_EQ(action->GetTextResourceID(1), c.displayName);
  }
}

TEST_F(SubRulesTest, TheProductsActionsOpenTheWindowOfTheirClassWhateverThePolicy) {
  // Inside a PST policy the product's kinds do not choose a window by the
  // kind of objects: they ask for the one registered for their class (which
  // this program, without windows, does not hold: nothing opens and nothing
  // fails).
  CZPQJPolicyPST policy;
  // Created inside the policy's own rules, because the test is about actions that sit in a PST
  // policy.
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  // The unchecked cast relies on the sub-rule's class, which the first test verifies with a
  // checked one.
  auto* attachments = static_cast<CZPQJRuleAttachment*>(rule->GetAttachmentRule());
  const struct {
    CVOKInfoBlock* action;
    DWORD window;
  } cases[] = {{attachments->GetMember(21000018), 27000183},
               {attachments->GetMember(21000017), 27000184},
               {rule->GetMember(21000019), 27000185},
               {rule->GetMember(21000020), 27000186}};
  for (const auto& c : cases) {
    ASSERT_NE(c.action, nullptr);
    // New for each action, so a window ID asked for by one cannot pass for the answer of the next.
    CZZVOKInfoBlockDisplaySettings settings;
    EXPECT_FALSE(c.action->Display(&settings));
    const DWORD window = settings.GetWindowClassID();
    // Zero, no window asked for, is accepted too; what fails is the ID of some other window.
    EXPECT_TRUE(window == 0 || window == c.window) << c.action->GetClassID() << " asked for " << window;
    EXPECT_EQ(c.action->GetErrorCount(), 0) << c.action->GetClassID();
  }
}

TEST_F(SubRulesTest, TheHyperlinkSubRuleNeedsTheOwnTextCheckByItsMembers) {
  const struct {
    BOOL own, redirect, reattach, remove;
    // The cases follow one pattern: the own condition restricts whatever else is on, and reattach
    // restricts only while redirect and delete are both off. So reattach alone gives TRUE,
    // reattach with redirect gives FALSE, and own with redirect and delete gives TRUE.
    BOOL restricted;
  } cases[] = {
      {FALSE, FALSE, FALSE, FALSE, FALSE}, {TRUE, FALSE, FALSE, FALSE, TRUE}, {FALSE, FALSE, TRUE, FALSE, TRUE},
      {FALSE, TRUE, TRUE, FALSE, FALSE},   {FALSE, FALSE, TRUE, TRUE, FALSE}, {TRUE, TRUE, FALSE, TRUE, TRUE},
  };
  for (const auto& c : cases) {
    CZPQJRuleHyperlink rule;
    Switch(rule.GetMember(CZPQJRuleHyperlink::kOwnConditionID), c.own);
    Switch(rule.GetMember(CZPQJRuleHyperlink::kRedirectID), c.redirect);
    Switch(rule.GetMember(CZPQJRuleHyperlink::kReattachID), c.reattach);
    Switch(rule.GetMember(CZPQJRuleHyperlink::kDeleteID), c.remove);
    // On failure the four switches print as digits in the order own, redirect, reattach, delete:
    // 0110 means redirect and reattach on.
    EXPECT_EQ(rule.NeedsOwnTextCheck(), c.restricted) << c.own << c.redirect << c.reattach << c.remove;
  }
}

TEST_F(SubRulesTest, ASubRuleOutsideARuleOrGivenTheWrongObjectFails) {
  CZPQJRuleAttachment attachments;
  CZIBVOKMapiAttachment attachment;
  // The attachment is of the right class; what is missing is a rule around the sub-rule.
  EXPECT_FALSE(attachments.Execute(&attachment));
  EXPECT_TRUE(attachments.HasErrorCode(16000115));
  CZPQJRuleMessage rule;
  CZIBVOKMapiMessage message;
  // The reverse case: the sub-rule sits in a rule but gets a message where its input class is a
  // hyperlink. The error code is the same and is recorded on the sub-rule.
  EXPECT_FALSE(static_cast<CZPQJRuleHyperlink*>(rule.GetHyperlinkRule())->Execute(&message));
  EXPECT_TRUE(rule.GetHyperlinkRule()->HasErrorCode(16000115));
}

// A message with two attachments.
std::string TwoAttachments(const std::string& first, const std::string& second) {
  // The text part has no attachment disposition, so it is the body and is not among the two
  // attachments counted later.
  std::string mime =
      "From: Ann Lee <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Two\r\n"
      "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\nMessage-ID: <two@example.org>\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n\r\nTwo files.\r\n\r\n";
  for (const std::string& name : {first, second}) {
    // A boundary has to begin a line, and nothing is added after the encoded bytes, so Base64 must
    // end its text with a line break.
    mime +=
        "--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"" +
        name + "\"\r\n\r\n" + Base64("bytes of " + name);
  }
  return mime + "--b1--\r\n";
}

class SubRulesMailTest : public product_test::ProductMailFixture {};

TEST_F(SubRulesMailTest, AnAttachmentExceptionKeepsTheMessageOrOnlyItsAttachmentOut) {
  // Only the entire-message flag differs between the rounds. Policy and mail are made anew, so the
  // counters can be compared with absolute numbers.
  for (const BOOL entire : {TRUE, FALSE}) {
    CZPQJPolicyPST policy;
    policy.SetParentLink(&m_server);
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                  policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    ASSERT_NE(rule, nullptr);
    auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
    ASSERT_NE(attachments, nullptr);
    auto* exception = DYNAMIC_DOWNCAST(CZEVOKMapiAttachmentExtensions,
                                       attachments->GetMember(CZPQJRuleAttachment::kExtensionExceptionID));
    ASSERT_NE(exception, nullptr);
    const CVOKString pdf(CString(u"pdf"));
    // The exception matches keep.pdf and not go.txt. Filling the list is not enough: it also has
    // to be switched on below.
    exception->GetEmbeddedCondition().GetExtensions().Add(&pdf);
    exception->SetApplyToEntireMessage(entire);
    Switch(exception, TRUE);
    CVOKInfoBlock* remove = attachments->GetMember(CZPQJRuleAttachment::kDeleteID);
    const mDWORD permanent(1);
    ASSERT_TRUE(remove->SetDataItemValue(u"Type", &permanent));
    Switch(remove, TRUE);

    const std::string name = Deliver(TwoAttachments("keep.pdf", "go.txt"));
    const std::string before = Stored(name);
    {
      // The message is released at the end of this block, before Stored reads the mail again.
      std::unique_ptr<CZIBVOKMapiMessage> message = Open(name);
      // A successful run does not mean a match: it returns TRUE also in the round where the rule
      // leaves the message out.
      ASSERT_TRUE(policy.Run(message.get(), FALSE)) << Codes(policy);
    }
    const CZIBQJRuleMessageAssociatedProcessing& data = rule->GetProcessingData();
    EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 1u);
    const std::string after = Stored(name);
    if (entire) {
      // One excepted attachment keeps the whole message out.
      EXPECT_EQ(data.m_messagesPassedTotal.GetValue(), 0u);
      // The message is kept out before its attachments are counted, so even go.txt, which no
      // exception matches, stays.
      EXPECT_EQ(data.m_attachmentsExaminedTotal.GetValue(), 0u);
      EXPECT_EQ(after, before);
    } else {
      // The message passes; only the excepted attachment is left alone.
      EXPECT_EQ(data.m_messagesProcessedTotal.GetValue(), 1u);
      // Both attachments are examined; go.txt alone passes the exception and is then deleted,
      // which gives 2, 1 and 1.
      EXPECT_EQ(data.m_attachmentsExaminedTotal.GetValue(), 2u);
      EXPECT_EQ(data.m_attachmentsPassedTotal.GetValue(), 1u);
      EXPECT_EQ(data.m_attachmentsProcessedTotal.GetValue(), 1u);
      EXPECT_NE(after.find("filename=\"keep.pdf\""), std::string::npos) << after;
      EXPECT_EQ(after.find("filename=\"go.txt\""), std::string::npos) << after;
    }
  }
}

TEST_F(SubRulesMailTest, TheHyperlinkSubRuleSeesTheLinksOfTheBody) {
  const std::string name = Deliver(product_test::MailMessage("Links", "Mon, 06 Jan 2025 09:00:00 +0000", "", ""));
  // A body with one link.
  std::string mime = Stored(name);
  // Replaces the 17 characters of the sentence in the stored text. Were it not found, replace
  // would throw std::out_of_range. The mail under name keeps its body without a link.
  const std::string withLink =
      mime.replace(mime.find("Nothing attached."), 17, "See http://example.org/report.pdf today.");
  const std::string linked = Deliver(withLink);

  // Only the reattach switched on: the sub-rule deals with the system's own
  // links only, and a body without them keeps the message out.
  {
    CZPQJPolicyPST policy;
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                  policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    ASSERT_NE(rule, nullptr);
    auto* hyperlinks = DYNAMIC_DOWNCAST(CZPQJRuleHyperlink, rule->GetHyperlinkRule());
    // Reattach with redirect and delete off is the restricted case of the table above, and the
    // link to example.org is not one of the system's own.
    Switch(hyperlinks->GetMember(CZPQJRuleHyperlink::kReattachID), TRUE);
    std::unique_ptr<CZIBVOKMapiMessage> message = Open(linked);
    ASSERT_TRUE(policy.Run(message.get(), FALSE)) << Codes(policy);
    EXPECT_EQ(rule->GetProcessingData().m_messagesExaminedTotal.GetValue(), 1u);
    EXPECT_EQ(rule->GetProcessingData().m_messagesPassedTotal.GetValue(), 0u);
    // Shows that the message was turned away after a look at its links, not before they were
    // reached.
    EXPECT_TRUE(rule->GetProcessingData().m_hyperlinksExamined.GetValue());
  }
  // A protocol condition for http: the linked message passes with its one
  // link, the message without links does not.
  {
    CZPQJPolicyPST policy;
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                  policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    ASSERT_NE(rule, nullptr);
    auto* hyperlinks = DYNAMIC_DOWNCAST(CZPQJRuleHyperlink, rule->GetHyperlinkRule());
    Switch(hyperlinks->GetMember(CZPQJRuleHyperlink::kProtocolConditionID), TRUE);
    // Both messages go through one policy and its counters add up over the runs: 2 examined, 1
    // passed.
    for (const std::string& each : {linked, name}) {
      std::unique_ptr<CZIBVOKMapiMessage> message = Open(each);
      ASSERT_TRUE(policy.Run(message.get(), FALSE)) << Codes(policy);
    }
    const CZIBQJRuleMessageAssociatedProcessing& data = rule->GetProcessingData();
    EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 2u);
    EXPECT_EQ(data.m_messagesPassedTotal.GetValue(), 1u);
    EXPECT_EQ(data.m_messagesProcessedTotal.GetValue(), 1u);
    // A condition is no action, so this stays FALSE and the passed links are not counted, although
    // the message itself counts as processed.
    EXPECT_FALSE(data.m_hyperlinkActionsExist.GetValue());
    EXPECT_EQ(data.m_hyperlinksPassedTotal.GetValue(), 0u) << "no action: the links are tested, not run";
  }
}

}  // namespace sub_rules_tests
