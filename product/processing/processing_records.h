// The processing records of rules and policies: what a rule or a policy did
// to the objects of a run, reached by value name.
//
// CZIBQJRuleMessageAssociatedProcessing is one rule's record for one object
// (or summed over objects), with its counters, sizes, analysis flags and the
// per-extension records of the attachments it passed.
// CZIBQJRulesMessageAssociatedProcessing is a list of such records keyed by
// "RuleID"; CZIBQJPolicyAssociatedProcessing one policy's record holding that
// list. The records persist as the framework's tables of named values.
#pragma once

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "core/strings/resource.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/associated/associated.h"

// The attachments of one file-name extension that a rule passed.
class CZIBQJRuleMessageAssociatedAttachmentExtension : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CZIBQJRuleMessageAssociatedAttachmentExtension)

 public:
  static constexpr DWORD kClassID = 23000131;
  CZIBQJRuleMessageAssociatedAttachmentExtension() = default;

  // "Total", "Size", "Extension", "TotalMessagesSize".
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  // The extension.
  const CVOKObject* GetUniqueKey() const override { return &m_extension; }

  mDWORD m_total;
  mSIZE m_size;
  CVOKString m_extension;
  mSIZE m_totalMessagesSize;
};

// The extension records of a rule record.
class CZIBQJRuleMessageAssociatedAttachmentExtensions
    : public CVOKArrayObjectWithValuesOf<CZIBQJRuleMessageAssociatedAttachmentExtension> {
  DECLARE_DYNCREATE(CZIBQJRuleMessageAssociatedAttachmentExtensions)

 public:
  static constexpr DWORD kClassID = 23000132;
  CZIBQJRuleMessageAssociatedAttachmentExtensions() = default;

  // The record of the extension (texts compared ignoring case, so the first
  // spelling added is kept); with create, a new record keyed by the value is
  // appended when none matches. Null for a null or empty value, or when
  // nothing matches and create is not set.
  CZIBQJRuleMessageAssociatedAttachmentExtension* FindOrAdd(const CVOKObject* extension, BOOL create);
};

// One rule's processing of one object, or summed over objects.
class CZIBQJRuleMessageAssociatedProcessing : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CZIBQJRuleMessageAssociatedProcessing)

 public:
  static constexpr DWORD kClassID = 23000128;
  // Texts answered by the summaries when the rule has nothing of the kind.
  static constexpr DWORD kTextNoAttachmentWork = 25000444;
  static constexpr DWORD kTextNoMessageActions = 25000445;
  static constexpr DWORD kTextNoHyperlinkActions = 25000446;
  static constexpr DWORD kTextNoReport = 25000447;

  CZIBQJRuleMessageAssociatedProcessing() = default;

  // The stored values, in their fixed order.
  void GetValueNames(CVOKArrayString& names) const override;
  // A stored value by name; else one of the summary values computed on the
  // call; null for any other name.
  CVOKObject* GetValue(const CString& name) const override;
  // "RuleID".
  const CVOKObject* GetUniqueKey() const override { return &m_ruleID; }

  // Adds this record's extension records into the target's ("Total" and
  // "Size" summed per extension), giving each the target's
  // "MessagesPassedSize" as "TotalMessagesSize". FALSE when a record is
  // missing or cannot be added; the merge stops there.
  BOOL MergeExtensionsInto(CZIBQJRuleMessageAssociatedProcessing& target) const;

  CVOKString m_reportAttachmentsCSV;
  CVOKString m_reportAttachmentsHTM;
  CVOKString m_reportSummaryHTMSingle;
  CZIBQJRuleMessageAssociatedAttachmentExtensions m_attachmentExtensions;
  mDWORDID m_ruleID;
  CVOKString m_ruleName;
  mBOOL m_ruleEnabled;
  CVOKString m_objectName;
  mDWORD m_attachmentsExaminedTotal;
  mDWORD m_messagesExaminedTotal;
  mDWORD m_hyperlinksExaminedTotal;
  mDWORD m_attachmentsPassedTotal;
  mSIZE m_attachmentsPassedSize;
  mDWORD m_messagesPassedTotal;
  mSIZE m_messagesPassedSize;
  mDWORD m_hyperlinksPassedTotal;
  mDWORD m_attachmentsProcessedTotal;
  mSIZE m_attachmentsProcessedSize;
  mDWORD m_messagesProcessedTotal;
  mSIZE m_messagesProcesedSize;
  mDWORD m_hyperlinksProcessedTotal;
  mBOOL m_messageConditionsExist;
  mBOOL m_messageExceptionsExist;
  mBOOL m_messageActionsExist;
  mBOOL m_attachmentConditionsExist;
  mBOOL m_attachmentExceptionsExist;
  mBOOL m_attachmentActionsExist;
  mBOOL m_attachmentsExamined;
  mBOOL m_hyperlinkConditionsExist;
  mBOOL m_hyperlinkExceptionsExist;
  mBOOL m_hyperlinkActionsExist;
  mBOOL m_hyperlinksExamined;
  mBOOL m_attachmentActionReportEnabled;
  mDWORD m_objectsTotal;
  mBOOL m_initializedProcessing;

 private:
  CVOKObject* GetSummaryValue(const CString& name) const;
  CVOKObject* Difference(const mDWORD& passed, const mDWORD& processed) const;
  CVOKObject* Text(DWORD textId) const;
  CVOKObject* ReportLink(const CVOKString& path) const;

  // Working values of the computed answers.
  mutable CVOKStringResource m_workText;
  mutable mDWORD m_workNumber;
  mutable mFLOAT m_workPercent;
};

// The rule records of a policy, keyed by "RuleID".
class CZIBQJRulesMessageAssociatedProcessing
    : public CVOKArrayObjectWithValuesOf<CZIBQJRuleMessageAssociatedProcessing> {
  DECLARE_DYNCREATE(CZIBQJRulesMessageAssociatedProcessing)

 public:
  static constexpr DWORD kClassID = 23000130;
  CZIBQJRulesMessageAssociatedProcessing() = default;

  // The record whose "RuleID" equals the key; with create, a new record
  // keyed by it is appended when none matches. Null for a null or empty
  // key, or when nothing matches and create is not set.
  CZIBQJRuleMessageAssociatedProcessing* FindOrAdd(const CVOKObject* key, BOOL create);
  // Clears the target, then sums into it the four sizes and
  // "AttachmentsPassedTotal" of every record, counts the records in
  // "ObjectsTotal" and merges every record's extensions. FALSE when a record
  // is missing or a merge fails.
  BOOL AggregateInto(CZIBQJRuleMessageAssociatedProcessing& target) const;
};

// One policy's processing: its rules' records.
class CZIBQJPolicyAssociatedProcessing : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CZIBQJPolicyAssociatedProcessing)

 public:
  static constexpr DWORD kClassID = 23000133;
  CZIBQJPolicyAssociatedProcessing() = default;

  // "RulesProcessing", "PolicyName", "PolicyID".
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  // "PolicyID".
  const CVOKObject* GetUniqueKey() const override { return &m_policyID; }

  CZIBQJRulesMessageAssociatedProcessing m_rulesProcessing;
  CVOKString m_policyName;
  mDWORDID m_policyID;
};

// The processing record of one object of an assignment's interval log: the
// framework's record with the processing of the object's policy before it.
class CZIBQJAssociatedIntervalLogProcessing : public CVOKInfoBlockAssociatedProcessing {
  DECLARE_DYNCREATE(CZIBQJAssociatedIntervalLogProcessing)

 public:
  static constexpr DWORD kClassID = 23000134;
  CZIBQJAssociatedIntervalLogProcessing() = default;

  // "PolicyProcessing", then the framework record's names.
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;

  CZIBQJPolicyAssociatedProcessing m_policyProcessing;
};
