// The processing records of rules and policies: what a rule or policy did to
// the objects of a run, read and written by value name. The name tables
// (kRuleNames and the rest) fix the names and their order; the records are
// stored as the framework's tables of named values in interval logs, so a name
// once stored keeps its meaning. Lists find a record by its unique key, else by
// its second key, and add one only when asked; summing a list merges the
// per-extension records too.
#include "product/processing/processing_records.h"

#include <iterator>

#include "core/strings/array_string.h"
#include "core/strings/display.h"

// Each record class answers GetValue by turning a name into its position in a name table and that
// position into a pointer to the member, so values are read and written through one call. A rule
// record also answers summary names, worked out from its counters and flags when asked, with
// computed answers held in working members that later calls overwrite. The records nest: a policy
// record holds a list of rule records, and each of those holds a list of extension records. Both
// lists find and add through FindOrAddRecord. AggregateInto folds a list of rule records into one,
// summing sizes first and merging extensions second, because the merge copies the finished sum.
IMPLEMENT_DYNCREATE(CZIBQJRuleMessageAssociatedAttachmentExtension, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBQJRuleMessageAssociatedAttachmentExtensions, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBQJRuleMessageAssociatedProcessing, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBQJRulesMessageAssociatedProcessing, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBQJPolicyAssociatedProcessing, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBQJAssociatedIntervalLogProcessing, CVOKInfoBlockAssociatedProcessing)

namespace {

// A key that can match: present and not empty.
bool IsUsableKey(const CVOKObject* key) { return key != nullptr && !key->IsEmpty(); }

// The first record of the list whose unique key, or else whose second key,
// equals the key (generic equality); with create, a new record keyed by it
// at the end.
template <class Record>
Record* FindOrAddRecord(CVOKArrayObjectWithValuesOf<Record>& list, const CVOKObject* key, BOOL create) {
  // Refusing a null or empty key here also keeps a create from appending a record that has no key.
  if (!IsUsableKey(key)) return nullptr;
  // The count before any addition doubles as the size to return to if keying the new record fails.
  const INT count = list.GetCount();
  for (INT i = 0; i < count; ++i) {
    Record* record = list.GetAt(i);
    if (record == nullptr) continue;
    const CVOKObject* own = record->GetUniqueKey();
    // Both keys of one record are tried before the next record, so an earlier record that matches
    // by its second key wins over a later one that matches by its unique key.
    if (IsUsableKey(own) && AreObjectsEqual(own, key)) return record;
    const CVOKObject* second = record->GetKeyValue();
    if (IsUsableKey(second) && AreObjectsEqual(second, key)) return record;
  }
  if (!create) return nullptr;
  auto* added = static_cast<Record*>(list.AddNew());
  if (added == nullptr) return nullptr;
  // GetUniqueKey hands out a const pointer to the record's own key member. The cast lets the new
  // record be keyed in place without knowing which member that is.
  auto* ownKey = const_cast<CVOKObject*>(added->GetUniqueKey());
  if (ownKey == nullptr || !ownKey->SetFrom(key)) {
    // Cuts the list back to its earlier length, so a failed add leaves no unkeyed record behind.
    list.SetSize(count);
    return nullptr;
  }
  return added;
}

// The positions are the case numbers in the extension record's GetValue, so a change of order here
// needs the same change there.
constexpr LPCWSTR kExtensionNames[] = {u"Total", u"Size", u"Extension", u"TotalMessagesSize"};

// Each name stands at the same position as its member in the values array of the rule record's
// GetValue. "RuleID", for example, is at position 4 here and m_ruleID at position 4 there. Names
// are matched as spelt here, "MessagesProcesedSize" included.
constexpr LPCWSTR kRuleNames[] = {
    u"ReportAttachmentsCSV",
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
    u"InitializedProcessing",
};

// Computed names, answered by GetSummaryValue but not listed by GetValueNames. The positions are
// its case numbers, 0 to 12, so a name put in the middle shifts every case after it.
constexpr LPCWSTR kSummaryNames[] = {
    u"SummaryMessagesExamined",
    u"SummaryMessagesProcessed",
    u"SummaryMessagesFailed",
    u"SummaryAttachmentsExamined",
    u"SummaryAttachmentsProcessed",
    u"SummaryAttachmentsFailed",
    u"SummaryHyperlinksProcessed",
    u"SummaryHyperlinksFailed",
    u"HTMLSummaryReportSingle",
    u"HTMLSummaryReportAttachmentsCSV",
    u"HTMLSummaryReportAttachmentsHTM",
    u"SummaryAttachmentsPercent",
    u"SummaryOtherPercent",
};

constexpr LPCWSTR kPolicyNames[] = {u"RulesProcessing", u"PolicyName", u"PolicyID"};

// The position of the name in the table, through the table's own index.
template <const auto& Names>
int FindName(const CString& name) {
  // The static belongs to one instantiation of the template, so each table gets its own index,
  // built on the first lookup in that table and kept for later ones.
  static const CVOKValueNameIndex index(Names, static_cast<int>(std::size(Names)));
  return index.Find(name);
}

// The table's length is deduced from the array, so a name added to a table is listed without a
// count to update.
template <size_t N>
void AddNames(CVOKArrayString& out, const LPCWSTR (&names)[N]) {
  for (LPCWSTR name : names) out.Add(name);
}

}  // namespace

// --- Extension records ---------------------------------------------------------------------

void CZIBQJRuleMessageAssociatedAttachmentExtension::GetValueNames(CVOKArrayString& names) const {
  AddNames(names, kExtensionNames);
}

// The answer points at the member itself, not at a copy, so a caller can change the record through
// it. That is why constness is cast away in a const method.
CVOKObject* CZIBQJRuleMessageAssociatedAttachmentExtension::GetValue(const CString& name) const {
  auto* self = const_cast<CZIBQJRuleMessageAssociatedAttachmentExtension*>(this);
  switch (FindName<kExtensionNames>(name)) {
    case 0: return &self->m_total;
    case 1: return &self->m_size;
    case 2: return &self->m_extension;
    case 3: return &self->m_totalMessagesSize;
    default: return nullptr;
  }
}

CZIBQJRuleMessageAssociatedAttachmentExtension* CZIBQJRuleMessageAssociatedAttachmentExtensions::FindOrAdd(
    const CVOKObject* extension, BOOL create) {
  return FindOrAddRecord(*this, extension, create);
}

// --- Rule records ----------------------------------------------------------------------------

void CZIBQJRuleMessageAssociatedProcessing::GetValueNames(CVOKArrayString& names) const { AddNames(names, kRuleNames); }

CVOKObject* CZIBQJRuleMessageAssociatedProcessing::GetValue(const CString& name) const {
  auto* self = const_cast<CZIBQJRuleMessageAssociatedProcessing*>(this);
  CVOKObject* const values[] = {
      &self->m_reportAttachmentsCSV,
      &self->m_reportAttachmentsHTM,
      &self->m_reportSummaryHTMSingle,
      &self->m_attachmentExtensions,
      &self->m_ruleID,
      &self->m_ruleName,
      &self->m_ruleEnabled,
      &self->m_objectName,
      &self->m_attachmentsExaminedTotal,
      &self->m_messagesExaminedTotal,
      &self->m_hyperlinksExaminedTotal,
      &self->m_attachmentsPassedTotal,
      &self->m_attachmentsPassedSize,
      &self->m_messagesPassedTotal,
      &self->m_messagesPassedSize,
      &self->m_hyperlinksPassedTotal,
      &self->m_attachmentsProcessedTotal,
      &self->m_attachmentsProcessedSize,
      &self->m_messagesProcessedTotal,
      &self->m_messagesProcesedSize,
      &self->m_hyperlinksProcessedTotal,
      &self->m_messageConditionsExist,
      &self->m_messageExceptionsExist,
      &self->m_messageActionsExist,
      &self->m_attachmentConditionsExist,
      &self->m_attachmentExceptionsExist,
      &self->m_attachmentActionsExist,
      &self->m_attachmentsExamined,
      &self->m_hyperlinkConditionsExist,
      &self->m_hyperlinkExceptionsExist,
      &self->m_hyperlinkActionsExist,
      &self->m_hyperlinksExamined,
      &self->m_attachmentActionReportEnabled,
      &self->m_objectsTotal,
      &self->m_initializedProcessing,
  };
  // This compares only the lengths. Two entries swapped in one of the tables still compile and
  // make a name answer with the wrong member.
  static_assert(std::size(values) == std::size(kRuleNames));
  const int index = FindName<kRuleNames>(name);
  if (index >= 0) return values[index];
  // Summary names are tried only after the stored ones, so a summary name equal to a stored name
  // would never be reached.
  return GetSummaryValue(name);
}

// The text and link answers share m_workText, so the pointer is good only until the next such
// answer from this record. A caller that needs two of them must use or copy the first before
// asking for the second.
CVOKObject* CZIBQJRuleMessageAssociatedProcessing::Text(DWORD textId) const {
  m_workText.SetResourceID(textId);
  return &m_workText;
}

// Gives what passed but was not processed: 10 passed and 7 processed give 3. The subtraction is
// unsigned, so processed must not exceed passed. All the "Failed" summaries share m_workNumber,
// and each one replaces the last.
CVOKObject* CZIBQJRuleMessageAssociatedProcessing::Difference(const mDWORD& passed, const mDWORD& processed) const {
  m_workNumber.SetValue(passed.GetValue() - processed.GetValue());
  return &m_workNumber;
}

CVOKObject* CZIBQJRuleMessageAssociatedProcessing::ReportLink(const CVOKString& path) const {
  if (path.GetCString().IsEmpty()) return Text(kTextNoReport);
  m_workText.SetString(MakeHyperlinkText(path, CVOKString(u"file"), path));
  return &m_workText;
}

// Picks a number or an explanatory text by what the rule is set up to do, so a rule without
// message actions answers with a text rather than a misleading zero. The result may therefore be a
// number, a text or a percentage, and callers must not assume one type.
CVOKObject* CZIBQJRuleMessageAssociatedProcessing::GetSummaryValue(const CString& name) const {
  auto* self = const_cast<CZIBQJRuleMessageAssociatedProcessing*>(this);
  const BOOL messageActions = m_messageActionsExist.GetValue();
  const BOOL attachmentActions = m_attachmentActionsExist.GetValue();
  const BOOL hyperlinkActions = m_hyperlinkActionsExist.GetValue();
  const int index = FindName<kSummaryNames>(name);
  switch (index) {
    case 0: return &self->m_messagesExaminedTotal;
    case 1: return messageActions ? &self->m_messagesProcessedTotal : Text(kTextNoMessageActions);
    case 2:
      return messageActions ? Difference(m_messagesPassedTotal, m_messagesProcessedTotal) : Text(kTextNoMessageActions);
    case 3:
      // Conditions, exceptions or the attachment report are enough for the examined count to mean
      // something, even without attachment actions. Such a rule shows a number here and the "no
      // attachment work" text for processed and failed.
      return (attachmentActions || m_attachmentConditionsExist.GetValue() || m_attachmentExceptionsExist.GetValue() ||
              m_attachmentActionReportEnabled.GetValue())
                 ? &self->m_attachmentsExaminedTotal
                 : Text(kTextNoAttachmentWork);
    case 4: return attachmentActions ? &self->m_attachmentsProcessedTotal : Text(kTextNoAttachmentWork);
    case 5:
      return attachmentActions ? Difference(m_attachmentsPassedTotal, m_attachmentsProcessedTotal)
                               : Text(kTextNoAttachmentWork);
    case 6: return hyperlinkActions ? &self->m_hyperlinksProcessedTotal : Text(kTextNoHyperlinkActions);
    case 7:
      return hyperlinkActions ? Difference(m_hyperlinksPassedTotal, m_hyperlinksProcessedTotal)
                              : Text(kTextNoHyperlinkActions);
    case 8: return ReportLink(m_reportSummaryHTMSingle);
    case 9: return ReportLink(m_reportAttachmentsCSV);
    case 10: return ReportLink(m_reportAttachmentsHTM);
    case 11:
    case 12: {
      m_workPercent.Clear();
      // Takes the attachments' share of the size of the passed messages; the other share is the
      // rest up to 100. With 30 of 120, case 11 gives 25 and case 12 gives 75. When no percentage
      // can be formed, the answer is null, the same as for an unknown name.
      if (!m_attachmentsPassedSize.PercentOf(&m_messagesPassedSize, &m_workPercent)) return nullptr;
      if (index == 12) m_workPercent.SetValue(100.0f - m_workPercent.GetValue());
      return &m_workPercent;
    }
    default: return nullptr;
  }
}

// The target's MessagesPassedSize must be final before this call, as it is copied into the
// extension records and not recomputed later. Despite being const, the method also writes that
// size into this record's own extension records. With the record itself as target, that is all it
// does.
BOOL CZIBQJRuleMessageAssociatedProcessing::MergeExtensionsInto(CZIBQJRuleMessageAssociatedProcessing& target) const {
  auto& own = const_cast<CZIBQJRuleMessageAssociatedAttachmentExtensions&>(m_attachmentExtensions);
  const INT count = own.GetCount();
  for (INT i = 0; i < count; ++i) {
    CZIBQJRuleMessageAssociatedAttachmentExtension* record = own.GetAt(i);
    if (record == nullptr) return FALSE;
    record->m_totalMessagesSize.SetValue(target.m_messagesPassedSize.GetValue());
    // Merging a record into itself would sum each extension twice over.
    if (&target == this) continue;
    // An extension new to the target gets a fresh record, so the sums below start from its initial
    // values. Totals of 2 and 3 for the same extension in two rule records end as 5 in one merged
    // record.
    CZIBQJRuleMessageAssociatedAttachmentExtension* merged =
        target.m_attachmentExtensions.FindOrAdd(&record->m_extension, TRUE);
    if (merged == nullptr) return FALSE;
    merged->m_total.SetValue(merged->m_total.GetValue() + record->m_total.GetValue());
    merged->m_size.AddSize(record->m_size);
    merged->m_totalMessagesSize.SetValue(target.m_messagesPassedSize.GetValue());
  }
  return TRUE;
}

// --- Lists of rule records ----------------------------------------------------------------

CZIBQJRuleMessageAssociatedProcessing* CZIBQJRulesMessageAssociatedProcessing::FindOrAdd(const CVOKObject* key,
                                                                                         BOOL create) {
  return FindOrAddRecord(*this, key, create);
}

BOOL CZIBQJRulesMessageAssociatedProcessing::AggregateInto(CZIBQJRuleMessageAssociatedProcessing& target) const {
  // The target must not be a record of this list, since its figures would be cleared before they
  // are read. Counters and flags not summed below stay as this leaves them. An empty list gives a
  // cleared target and TRUE.
  target.Clear();
  const INT count = GetCount();
  for (INT i = 0; i < count; ++i) {
    const CZIBQJRuleMessageAssociatedProcessing* record = GetAt(i);
    // A FALSE from here or from the merge leaves the target partly filled, so its values should be
    // used only after TRUE.
    if (record == nullptr) return FALSE;
    target.m_messagesPassedSize.AddSize(record->m_messagesPassedSize);
    target.m_messagesProcesedSize.AddSize(record->m_messagesProcesedSize);
    target.m_attachmentsPassedSize.AddSize(record->m_attachmentsPassedSize);
    target.m_attachmentsProcessedSize.AddSize(record->m_attachmentsProcessedSize);
    target.m_attachmentsPassedTotal.SetValue(target.m_attachmentsPassedTotal.GetValue() +
                                             record->m_attachmentsPassedTotal.GetValue());
    // Counts one per record and does not add up the records' own ObjectsTotal.
    target.m_objectsTotal.SetValue(target.m_objectsTotal.GetValue() + 1);
  }
  // The merge waits for a second pass because it needs the whole sum. With passed sizes of 100 and
  // 300, merging in the first pass would mark an extension found only in the first record with 100
  // instead of 400.
  for (INT i = 0; i < count; ++i) {
    const CZIBQJRuleMessageAssociatedProcessing* record = GetAt(i);
    if (record == nullptr || !record->MergeExtensionsInto(target)) return FALSE;
  }
  return TRUE;
}

// --- Policy records ---------------------------------------------------------------------------

void CZIBQJPolicyAssociatedProcessing::GetValueNames(CVOKArrayString& names) const { AddNames(names, kPolicyNames); }

// "RulesProcessing" answers with the whole list of rule records as one value, which makes the
// nested records reachable by name from the policy record. The case numbers follow kPolicyNames.
CVOKObject* CZIBQJPolicyAssociatedProcessing::GetValue(const CString& name) const {
  auto* self = const_cast<CZIBQJPolicyAssociatedProcessing*>(this);
  switch (FindName<kPolicyNames>(name)) {
    case 0: return &self->m_rulesProcessing;
    case 1: return &self->m_policyName;
    case 2: return &self->m_policyID;
    default: return nullptr;
  }
}

// --- Interval-log object records ---------------------------------------------------------------

void CZIBQJAssociatedIntervalLogProcessing::GetValueNames(CVOKArrayString& names) const {
  // The added name comes before the framework's own, so it is first in the order in which the
  // values are listed.
  names.Add(u"PolicyProcessing");
  CVOKInfoBlockAssociatedProcessing::GetValueNames(names);
}

CVOKObject* CZIBQJAssociatedIntervalLogProcessing::GetValue(const CString& name) const {
  // The added name is handled here and every other name goes on to the framework record, so new
  // values of this class need both a test here and a name in GetValueNames.
  if (IsSameName(name, u"PolicyProcessing")) {
    return const_cast<CZIBQJPolicyAssociatedProcessing*>(&m_policyProcessing);
  }
  return CVOKInfoBlockAssociatedProcessing::GetValue(name);
}
