// The processing records of rules and policies: their value names and order,
// names in other letter case, clearing, the summaries computed from the
// counters, the find-or-add of extension and rule records, the merge of
// extensions and the aggregate over object records, and the persisted table
// form read back equal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/array_string.h"
#include "product/processing/processing_records.h"

namespace processing_records_tests {

// Lists the value names in the order GetValueNames appends them, converted to plain strings, so
// one EXPECT_EQ against a vector catches a missing, extra or moved name.
std::vector<std::u16string> Names(const CVOKObjectWithValues& record) {
  CVOKArrayString names;
  record.GetValueNames(names);
  std::vector<std::u16string> out;
  for (INT i = 0; i < names.GetCount(); ++i) out.emplace_back(names.GetAt(i).GetCString().view());
  return out;
}

// Gives the value's saved text. A null pointer and a failed save both come back as "(none)", so a
// lookup that finds nothing shows as a readable mismatch instead of a crash.
std::u16string TextOf(const CVOKObject* value) {
  CVOKString text;
  if (value == nullptr || !value->SaveToText(text)) return u"(none)";
  return std::u16string(text.GetString());
}

// Reads a value as a number only if it really is an mDWORD. Null or a value of another class, such
// as a text put in place of a count, gives 0xFFFFFFFF, which differs from the small counts the
// tests expect.
DWORD NumberOf(const CVOKObject* value) {
  const auto* number = DYNAMIC_DOWNCAST(mDWORD, value);
  return number != nullptr ? number->GetValue() : 0xFFFFFFFFu;
}

// Finds or creates the record for the extension and adds to its counters instead of overwriting
// them, so repeated calls with one extension accumulate. The returned pointer is the record inside
// the list; null means FindOrAdd refused the key, and callers assert against that.
CZIBQJRuleMessageAssociatedAttachmentExtension* AddExtension(CZIBQJRuleMessageAssociatedProcessing& record,
                                                             const char16_t* extension, DWORD total, ULONGLONG size) {
  const CVOKString key(extension);
  auto* added = record.m_attachmentExtensions.FindOrAdd(&key, TRUE);
  if (added == nullptr) return nullptr;
  added->m_total.SetValue(added->m_total.GetValue() + total);
  added->m_size.SetValue(added->m_size.GetValue() + size);
  return added;
}

TEST(ProcessingRecordsTest, RuleRecordListsItsValuesInTheirOrder) {
  CZIBQJRuleMessageAssociatedProcessing record;
  // The order is part of the expectation, not only the set of names. MessagesProcesedSize is
  // spelled with a single s in both the value name and the member, so changing the spelling here
  // alone makes the comparison and the lookup below fail.
  const std::vector<std::u16string> expected = {u"ReportAttachmentsCSV",
                                                u"ReportAttachmentsHTM",
                                                u"ReportSummaryHTMSingle",
                                                u"AttachmentExtensions",
                                                u"RuleID",
                                                u"RuleName",
                                                u"RuleEnabled",
                                                u"ObjectName",
                                                u"AttachmentsExaminedTotal",
                                                u"MessagesExaminedTotal",
                                                u"HyperlinksExaminedTotal",
                                                u"AttachmentsPassedTotal",
                                                u"AttachmentsPassedSize",
                                                u"MessagesPassedTotal",
                                                u"MessagesPassedSize",
                                                u"HyperlinksPassedTotal",
                                                u"AttachmentsProcessedTotal",
                                                u"AttachmentsProcessedSize",
                                                u"MessagesProcessedTotal",
                                                u"MessagesProcesedSize",
                                                u"HyperlinksProcessedTotal",
                                                u"MessageConditionsExist",
                                                u"MessageExceptionsExist",
                                                u"MessageActionsExist",
                                                u"AttachmentConditionsExist",
                                                u"AttachmentExceptionsExist",
                                                u"AttachmentActionsExist",
                                                u"AttachmentsExamined",
                                                u"HyperlinkConditionsExist",
                                                u"HyperlinkExceptionsExist",
                                                u"HyperlinkActionsExist",
                                                u"HyperlinksExamined",
                                                u"AttachmentActionReportEnabled",
                                                u"ObjectsTotal",
                                                u"InitializedProcessing"};
  EXPECT_EQ(Names(record), expected);
  // Each listed name must also resolve through GetValue, which catches a name that is listed but
  // not tied to a member. The narrow copy for the failure message works because the names are
  // plain ASCII.
  for (const std::u16string& name : expected) {
    EXPECT_NE(record.GetValue(CString(name)), nullptr) << std::string(name.begin(), name.end());
  }
  // Comparing addresses proves more than comparing contents: the lookup ignores letter case and
  // hands out the member itself, so a change made through the result reaches the record.
  EXPECT_EQ(record.GetValue(CString(u"messagesexaminedtotal")), &record.m_messagesExaminedTotal);
  EXPECT_EQ(record.GetValue(CString(u"RuleId")), &record.m_ruleID);
  EXPECT_EQ(record.GetUniqueKey(), &record.m_ruleID);
  EXPECT_EQ(record.GetValue(CString(u"NoSuchValue")), nullptr);

  CZIBQJRuleMessageAssociatedAttachmentExtension extension;
  EXPECT_EQ(Names(extension), (std::vector<std::u16string>{u"Total", u"Size", u"Extension", u"TotalMessagesSize"}));
  EXPECT_EQ(extension.GetUniqueKey(), &extension.m_extension);
  EXPECT_TRUE(extension.IsEmpty());
  // Setting the extension alone, with all counters still zero, is enough for the record to stop
  // counting as empty.
  extension.m_extension = CVOKString(u"doc");
  EXPECT_FALSE(extension.IsEmpty());

  CZIBQJPolicyAssociatedProcessing policy;
  EXPECT_EQ(Names(policy), (std::vector<std::u16string>{u"RulesProcessing", u"PolicyName", u"PolicyID"}));
  EXPECT_EQ(policy.GetUniqueKey(), &policy.m_policyID);
  EXPECT_EQ(policy.GetValue(CString(u"rulesprocessing")), &policy.m_rulesProcessing);
}

TEST(ProcessingRecordsTest, ClearingStartsEveryCounterAndFlagAfresh) {
  CZIBQJRuleMessageAssociatedProcessing record;
  // One member of each kind is filled before clearing: 32-bit counters, a 64-bit size, flags, a
  // string and the nested list, so a kind that Clear skips shows up below.
  record.m_ruleID.SetValue(7);
  record.m_messagesExaminedTotal.SetValue(12);
  record.m_messagesPassedSize.SetValue(4096);
  record.m_initializedProcessing.SetValue(TRUE);
  record.m_attachmentActionsExist.SetValue(TRUE);
  record.m_ruleName = CVOKString(u"Old mail");
  // Asserted because the later count of 0 would prove nothing if no extension had been added.
  ASSERT_NE(AddExtension(record, u"doc", 1, 10), nullptr);
  ASSERT_TRUE(record.Clear());
  EXPECT_EQ(record.m_ruleID.GetValue(), 0u);
  EXPECT_EQ(record.m_messagesExaminedTotal.GetValue(), 0u);
  EXPECT_EQ(record.m_messagesPassedSize.GetValue(), 0u);
  EXPECT_FALSE(record.m_initializedProcessing.GetValue());
  EXPECT_FALSE(record.m_attachmentActionsExist.GetValue());
  EXPECT_TRUE(record.m_ruleName.GetCString().IsEmpty());
  EXPECT_EQ(record.m_attachmentExtensions.GetCount(), 0);
}

TEST(ProcessingRecordsTest, SummariesFollowTheFlags) {
  CZIBQJRuleMessageAssociatedProcessing record;
  // The counters of messages and attachments all differ, so a summary that reads the wrong one
  // gives a wrong number instead of passing by chance.
  record.m_messagesExaminedTotal.SetValue(9);
  record.m_messagesPassedTotal.SetValue(5);
  record.m_messagesProcessedTotal.SetValue(3);
  record.m_attachmentsExaminedTotal.SetValue(8);
  record.m_attachmentsPassedTotal.SetValue(4);
  record.m_attachmentsProcessedTotal.SetValue(1);
  record.m_hyperlinksPassedTotal.SetValue(2);
  record.m_hyperlinksProcessedTotal.SetValue(2);

  // Without message, attachment or hyperlink work the texts stand in.
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"SummaryMessagesExamined"))), 9u);
  // No flag is set yet, so the processed and failed summaries give a text although the counters
  // are filled, while the examined messages above are given as a number regardless. Each kind has
  // its own resource number: 25000445 for messages, 25000444 for attachments and 25000446 for
  // hyperlinks.
  EXPECT_EQ(TextOf(record.GetValue(CString(u"SummaryMessagesProcessed"))), u"<%Resource=25000445%>");
  EXPECT_EQ(TextOf(record.GetValue(CString(u"SummaryMessagesFailed"))), u"<%Resource=25000445%>");
  EXPECT_EQ(TextOf(record.GetValue(CString(u"SummaryAttachmentsExamined"))), u"<%Resource=25000444%>");
  EXPECT_EQ(TextOf(record.GetValue(CString(u"SummaryAttachmentsProcessed"))), u"<%Resource=25000444%>");
  EXPECT_EQ(TextOf(record.GetValue(CString(u"SummaryHyperlinksFailed"))), u"<%Resource=25000446%>");

  // Messages and hyperlinks get their action flag, but attachments only the condition flag. That
  // separates the examined summary, which conditions are enough for, from the processed and failed
  // ones, which wait for actions.
  record.m_messageActionsExist.SetValue(TRUE);
  record.m_attachmentConditionsExist.SetValue(TRUE);
  record.m_hyperlinkActionsExist.SetValue(TRUE);
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"SummaryMessagesProcessed"))), 3u);
  // Failed is passed minus processed, here 5 - 3 = 2; the examined count of 9 plays no part. The
  // lower-case name shows that computed summaries are found without regard to case, like stored
  // values.
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"summarymessagesfailed"))), 2u);
  // Conditions alone list the attachments, but count none as processed.
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"SummaryAttachmentsExamined"))), 8u);
  EXPECT_EQ(TextOf(record.GetValue(CString(u"SummaryAttachmentsFailed"))), u"<%Resource=25000444%>");
  // Once the action flag is set, the same counters give numbers: 1 processed and 4 - 1 = 3 failed.
  record.m_attachmentActionsExist.SetValue(TRUE);
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"SummaryAttachmentsProcessed"))), 1u);
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"SummaryAttachmentsFailed"))), 3u);
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"SummaryHyperlinksProcessed"))), 2u);
  // 2 - 2 gives a real zero. With the action flag set, a zero result stays a number and is not
  // replaced by the text.
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"SummaryHyperlinksFailed"))), 0u);
  // Differences are unsigned 32-bit.
  record.m_messagesProcessedTotal.SetValue(6);
  // 5 passed minus 6 processed wraps around to 0xFFFFFFFF; the result is not clamped to zero.
  EXPECT_EQ(NumberOf(record.GetValue(CString(u"SummaryMessagesFailed"))), 0xFFFFFFFFu);
}

TEST(ProcessingRecordsTest, ReportLinksAndPercentages) {
  CZIBQJRuleMessageAssociatedProcessing record;
  EXPECT_EQ(TextOf(record.GetValue(CString(u"HTMLSummaryReportSingle"))), u"<%Resource=25000447%>");
  record.m_reportAttachmentsCSV = CVOKString(u"C:\\Reports\\a&b.csv");
  // A stored path becomes a link. Backslashes turn into slashes only in the href, the visible text
  // keeps them, and the ampersand is escaped in both places.
  EXPECT_EQ(TextOf(record.GetValue(CString(u"HTMLSummaryReportAttachmentsCSV"))),
            u"<a href=\"file://C:/Reports/a&amp;b.csv\">C:\\Reports\\a&amp;b.csv</a>");
  // Each report depends on its own path: setting the CSV path leaves the HTM entry at its
  // placeholder.
  EXPECT_EQ(TextOf(record.GetValue(CString(u"HTMLSummaryReportAttachmentsHTM"))), u"<%Resource=25000447%>");

  // Returns -1 when the value is missing or not an mFLOAT, which no expected percentage equals.
  // The record is captured by reference, so later calls see sizes set after this point.
  const auto percent = [&](const char16_t* name) {
    const auto* value = DYNAMIC_DOWNCAST(mFLOAT, record.GetValue(CString(name)));
    return value != nullptr ? value->GetValue() : -1.0f;
  };
  // With a passed message size of zero there is nothing to divide by; the shares are then fixed at
  // 0 for attachments and 100 for the rest.
  EXPECT_FLOAT_EQ(percent(u"SummaryAttachmentsPercent"), 0.0f);
  EXPECT_FLOAT_EQ(percent(u"SummaryOtherPercent"), 100.0f);
  record.m_messagesPassedSize.SetValue(800);
  record.m_attachmentsPassedSize.SetValue(200);
  // The attachment size is taken as a part of the message size, not added to it: 200 / 800 = 25
  // percent, where 200 / (800 + 200) would give 20. The other share is the remainder to 100.
  EXPECT_FLOAT_EQ(percent(u"SummaryAttachmentsPercent"), 25.0f);
  EXPECT_FLOAT_EQ(percent(u"SummaryOtherPercent"), 75.0f);
}

TEST(ProcessingRecordsTest, ExtensionsDifferingOnlyInCaseShareTheFirstRecord) {
  CZIBQJRuleMessageAssociatedAttachmentExtensions list;
  const CVOKString lower(u"doc");
  const CVOKString upper(u"DOC");
  const CVOKString empty;
  // With FALSE the call only searches. Testing this on the still empty list shows that a miss
  // returns null and creates nothing.
  EXPECT_EQ(list.FindOrAdd(&lower, FALSE), nullptr);
  // An empty or null key is refused even when adding is allowed, so no record without an extension
  // gets into the list.
  EXPECT_EQ(list.FindOrAdd(&empty, TRUE), nullptr);
  EXPECT_EQ(list.FindOrAdd(nullptr, TRUE), nullptr);
  auto* added = list.FindOrAdd(&lower, TRUE);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->m_total.GetValue(), 0u);
  // The upper-case key must return the very same record, not an equal one, and the record keeps
  // the spelling it was created with.
  EXPECT_EQ(list.FindOrAdd(&upper, TRUE), added);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(TextOf(&added->m_extension), u"doc");
}

TEST(ProcessingRecordsTest, RuleRecordsAreFoundByRuleID) {
  CZIBQJRulesMessageAssociatedProcessing list;
  const mDWORDID first(31);
  const mDWORDID second(32);
  auto* one = list.FindOrAdd(&first, TRUE);
  auto* two = list.FindOrAdd(&second, TRUE);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  // FindOrAdd writes the key into the new record. The first pointer is read here after a second
  // record was added, so this also relies on records keeping their address while the list grows.
  EXPECT_EQ(one->m_ruleID.GetValue(), 31u);
  EXPECT_EQ(list.FindOrAdd(&second, FALSE), two);
  EXPECT_EQ(list.GetCount(), 2);
  // An ID of 0 counts as an empty key, so a rule numbered 0 cannot get a record through FindOrAdd.
  const mDWORDID none(0);
  EXPECT_EQ(list.FindOrAdd(&none, TRUE), nullptr) << "an empty key matches nothing and adds nothing";
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(ProcessingRecordsTest, MergingSumsEachExtensionOnce) {
  CZIBQJRuleMessageAssociatedProcessing source;
  CZIBQJRuleMessageAssociatedProcessing target;
  // This size is not merged itself; it supplies the m_totalMessagesSize that the merge writes into
  // the extension records.
  target.m_messagesPassedSize.SetValue(5000);
  ASSERT_NE(AddExtension(source, u"doc", 2, 300), nullptr);
  ASSERT_NE(AddExtension(source, u"pdf", 1, 50), nullptr);
  // Spelled in upper case on purpose: the source's "doc" has to fold into this record, giving 3 +
  // 2 = 5 in total and 700 + 300 = 1000 in size.
  ASSERT_NE(AddExtension(target, u"DOC", 3, 700), nullptr);
  source.m_messagesExaminedTotal.SetValue(4);

  ASSERT_TRUE(source.MergeExtensionsInto(target));
  ASSERT_EQ(target.m_attachmentExtensions.GetCount(), 2);
  auto* doc = target.m_attachmentExtensions.GetAt(0);
  EXPECT_EQ(TextOf(&doc->m_extension), u"DOC");
  EXPECT_EQ(doc->m_total.GetValue(), 5u);
  EXPECT_EQ(doc->m_size.GetValue(), 1000u);
  // Taken from the target's passed message size, not summed from the extension records.
  EXPECT_EQ(doc->m_totalMessagesSize.GetValue(), 5000u);
  // An extension the target lacked is appended after the existing ones with its counts unchanged.
  auto* pdf = target.m_attachmentExtensions.GetAt(1);
  EXPECT_EQ(TextOf(&pdf->m_extension), u"pdf");
  EXPECT_EQ(pdf->m_total.GetValue(), 1u);
  // The merge also writes to the source: its extension records receive the target's 5000, although
  // the source's own passed message size is 0. Callers cannot treat the source as read-only.
  EXPECT_EQ(source.m_attachmentExtensions.GetAt(0)->m_totalMessagesSize.GetValue(), 5000u);
  EXPECT_EQ(target.m_messagesExaminedTotal.GetValue(), 0u) << "counters other than extensions are not touched";

  // A record merged into itself keeps its totals.
  ASSERT_TRUE(target.MergeExtensionsInto(target));
  // Adding the record to itself would double the total to 10.
  EXPECT_EQ(target.m_attachmentExtensions.GetAt(0)->m_total.GetValue(), 5u);
}

TEST(ProcessingRecordsTest, AggregatingSumsSizesAndCountsObjects) {
  CZIBQJRulesMessageAssociatedProcessing list;
  // IDs start at 1 because a zero key would be refused. Each ID also scales the record's values,
  // with different factors for the four sizes, so a swapped size field gives a wrong sum.
  for (DWORD id = 1; id <= 3; ++id) {
    const mDWORDID key(id);
    auto* record = list.FindOrAdd(&key, TRUE);
    ASSERT_NE(record, nullptr);
    record->m_messagesPassedSize.SetValue(100 * id);
    record->m_messagesProcesedSize.SetValue(10 * id);
    record->m_attachmentsPassedSize.SetValue(id);
    record->m_attachmentsProcessedSize.SetValue(1000 * id);
    record->m_attachmentsPassedTotal.SetValue(id);
    record->m_messagesExaminedTotal.SetValue(50);
    // The second record spells the extension differently, so the aggregate has to fold all three
    // into one entry: 1 + 2 + 3 = 6 in total and 10 + 20 + 30 = 60 in size.
    ASSERT_NE(AddExtension(*record, id == 2 ? u"Doc" : u"doc", id, 10 * id), nullptr);
  }
  CZIBQJRuleMessageAssociatedProcessing target;
  // A nonzero start value makes the clearing of the target visible; the 50 in each source record
  // would show up if message counts were summed.
  target.m_messagesExaminedTotal.SetValue(99);
  ASSERT_TRUE(list.AggregateInto(target));
  EXPECT_EQ(target.m_objectsTotal.GetValue(), 3u);
  EXPECT_EQ(target.m_messagesPassedSize.GetValue(), 600u);
  EXPECT_EQ(target.m_messagesProcesedSize.GetValue(), 60u);
  EXPECT_EQ(target.m_attachmentsPassedSize.GetValue(), 6u);
  EXPECT_EQ(target.m_attachmentsProcessedSize.GetValue(), 6000u);
  EXPECT_EQ(target.m_attachmentsPassedTotal.GetValue(), 6u);
  EXPECT_EQ(target.m_messagesExaminedTotal.GetValue(), 0u) << "the target is cleared; message counts are not summed";
  ASSERT_EQ(target.m_attachmentExtensions.GetCount(), 1);
  EXPECT_EQ(target.m_attachmentExtensions.GetAt(0)->m_total.GetValue(), 6u);
  EXPECT_EQ(target.m_attachmentExtensions.GetAt(0)->m_size.GetValue(), 60u);
  // This must be the finished sum, 100 + 200 + 300, and not the partial sum reached when the
  // extension was first met.
  EXPECT_EQ(target.m_attachmentExtensions.GetAt(0)->m_totalMessagesSize.GetValue(), 600u);
}

TEST(ProcessingRecordsTest, PolicyRecordReadsBackAsWritten) {
  CZIBQJPolicyAssociatedProcessing policy;
  policy.m_policyID.SetValue(1234);
  // The semicolon and the bar must survive as part of the name and not be read as structure of the
  // saved text.
  policy.m_policyName = CVOKString(u"Archive; old|mail");
  for (DWORD id : {11u, 12u}) {
    const mDWORDID key(id);
    auto* rule = policy.m_rulesProcessing.FindOrAdd(&key, TRUE);
    ASSERT_NE(rule, nullptr);
    rule->m_ruleName = CVOKString(u"Rule ") + CVOKString(id == 11 ? u"A" : u"B");
    rule->m_messagesExaminedTotal.SetValue(id * 3);
    // Just above 32 bits, so a size cut to a DWORD on the way would read back as 1.
    rule->m_messagesPassedSize.SetValue(0x1'0000'0001ull);
    rule->m_initializedProcessing.SetValue(TRUE);
    ASSERT_NE(AddExtension(*rule, u"xlsx", id, id * 7), nullptr);
  }
  CVOKString text;
  ASSERT_TRUE(policy.SaveToText(text));
  CZIBQJPolicyAssociatedProcessing back;
  ASSERT_TRUE(back.LoadFromText(text));
  CVOKString again;
  ASSERT_TRUE(back.SaveToText(again));
  // Comparing the two saved texts covers every saved field at once. A field that saving leaves out
  // would be absent from both, which is why single values are checked as well.
  EXPECT_EQ(std::u16string(again.GetString()), std::u16string(text.GetString()));
  EXPECT_EQ(back.m_policyID.GetValue(), 1234u);
  EXPECT_EQ(TextOf(&back.m_policyName), u"Archive; old|mail");
  ASSERT_EQ(back.m_rulesProcessing.GetCount(), 2);
  // The second rule is checked because it also proves that the records stay separate and in order:
  // 12 * 3 = 36 messages and an extension size of 12 * 7 = 84.
  const auto* rule = back.m_rulesProcessing.GetAt(1);
  EXPECT_EQ(rule->m_ruleID.GetValue(), 12u);
  EXPECT_EQ(rule->m_messagesExaminedTotal.GetValue(), 36u);
  EXPECT_EQ(rule->m_messagesPassedSize.GetValue(), 0x1'0000'0001ull);
  EXPECT_TRUE(rule->m_initializedProcessing.GetValue());
  ASSERT_EQ(rule->m_attachmentExtensions.GetCount(), 1);
  EXPECT_EQ(rule->m_attachmentExtensions.GetAt(0)->m_size.GetValue(), 84u);
}

TEST(ProcessingRecordsTest, IntervalLogRecordsCarryThePolicysProcessingFirst) {
  CZIBQJAssociatedIntervalLogProcessing record;
  EXPECT_EQ(Names(record),
            (std::vector<std::u16string>{u"PolicyProcessing", u"ProcessingStart", u"ProcessingEnd", u"ProcessingStatus",
                                         u"ProcessingReportFile", u"ProcessingRemoved"}));
  EXPECT_EQ(record.GetValue(CString(u"policyprocessing")), &record.m_policyProcessing);
  record.m_policyProcessing.m_policyID.SetValue(77);
  record.m_policyProcessing.m_policyName = CVOKString(u"Sales");
  const mDWORDID key(5);
  // The rule sits three levels deep, in a list inside a policy inside the log record, so finding
  // its count after loading shows that nested records are saved along with the outer one.
  auto* rule = record.m_policyProcessing.m_rulesProcessing.FindOrAdd(&key, TRUE);
  ASSERT_NE(rule, nullptr);
  rule->m_messagesPassedTotal.SetValue(4);
  record.m_status.SetValue(2);

  CVOKString text;
  ASSERT_TRUE(record.SaveToText(text));
  CZIBQJAssociatedIntervalLogProcessing back;
  ASSERT_TRUE(back.LoadFromText(text));
  CVOKString again;
  ASSERT_TRUE(back.SaveToText(again));
  EXPECT_EQ(std::u16string(again.GetString()), std::u16string(text.GetString()));
  EXPECT_EQ(back.m_policyProcessing.m_policyID.GetValue(), 77u);
  EXPECT_EQ(back.m_status.GetValue(), 2u);
  ASSERT_EQ(back.m_policyProcessing.m_rulesProcessing.GetCount(), 1);
  EXPECT_EQ(back.m_policyProcessing.m_rulesProcessing.GetAt(0)->m_messagesPassedTotal.GetValue(), 4u);

  // The framework's record takes the shared names from it; the other way
  // round the product's name is missing.
  CVOKInfoBlockAssociatedProcessing plain;
  // PolicyProcessing is an extra name in the source here, and that does not make SetFrom fail;
  // only a name the receiving record has and the source lacks does.
  EXPECT_TRUE(plain.SetFrom(&record));
  EXPECT_EQ(plain.m_status.GetValue(), 2u);
  CZIBQJAssociatedIntervalLogProcessing fromPlain;
  EXPECT_FALSE(fromPlain.SetFrom(&plain));
}

}  // namespace processing_records_tests
