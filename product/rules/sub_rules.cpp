// The attachment and hyperlink sub-rules of a mail-message rule. A sub-rule is
// handed one attachment or hyperlink at a time and tests it against its enabled
// conditions (all must pass) and then its exceptions (any one that holds lets
// it through untouched); only then do its actions run, in the fixed order of
// the kAttachmentMembers and kHyperlinkMembers tables below. That order is also
// the order of the members' sub-blocks under a rule in its policy's file, each
// kept under its class ID, so new members go at the end. Every object handed
// over counts as examined, and passed and processed counts go into the
// enclosing rule's processing data; an attachment without an extension counts
// only in the totals.
#include "product/rules/sub_rules.h"

#include <iterator>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/hyperlink_records.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "product/rules/rule_members_internal.h"
#include "config/files/file_blocks.h"

IMPLEMENT_DYNCREATE(CZPQJRuleAttachment, CVOKAction)
IMPLEMENT_DYNCREATE(CZPQJRuleHyperlink, CVOKAction)

namespace {

using Kind = VOKSubRuleMemberKind;

constexpr CZPQJRuleMessagePart::Member kAttachmentMembers[] = {
    {CZPQJRuleAttachment::kSizeConditionID, Kind::kCondition},
    {CZPQJRuleAttachment::kSizeExceptionID, Kind::kException},
    {CZPQJRuleAttachment::kWordsConditionID, Kind::kCondition},
    {CZPQJRuleAttachment::kWordsExceptionID, Kind::kException},
    {CZPQJRuleAttachment::kExtensionConditionID, Kind::kCondition},
    {CZPQJRuleAttachment::kExtensionExceptionID, Kind::kException},
    {CZPQJRuleAttachment::kReportID, Kind::kAction},
    {CZPQJRuleAttachment::kSaveID, Kind::kAction},
    {CZPQJRuleAttachment::kMoveID, Kind::kAction},
    {CZPQJRuleAttachment::kDeleteID, Kind::kAction},
};
constexpr DWORD kAttachmentConditions[] = {CZPQJRuleAttachment::kSizeConditionID,
                                           CZPQJRuleAttachment::kWordsConditionID,
                                           CZPQJRuleAttachment::kExtensionConditionID};
constexpr DWORD kAttachmentExceptions[] = {CZPQJRuleAttachment::kSizeExceptionID,
                                           CZPQJRuleAttachment::kWordsExceptionID,
                                           CZPQJRuleAttachment::kExtensionExceptionID};

constexpr CZPQJRuleMessagePart::Member kHyperlinkMembers[] = {
    {CZPQJRuleHyperlink::kOwnConditionID, Kind::kCondition},
    {CZPQJRuleHyperlink::kOwnExceptionID, Kind::kException},
    {CZPQJRuleHyperlink::kProtocolConditionID, Kind::kCondition},
    {CZPQJRuleHyperlink::kProtocolExceptionID, Kind::kException},
    {CZPQJRuleHyperlink::kExtensionConditionID, Kind::kCondition},
    {CZPQJRuleHyperlink::kExtensionExceptionID, Kind::kException},
    {CZPQJRuleHyperlink::kWordsConditionID, Kind::kCondition},
    {CZPQJRuleHyperlink::kWordsExceptionID, Kind::kException},
    {CZPQJRuleHyperlink::kRedirectID, Kind::kAction},
    {CZPQJRuleHyperlink::kReattachID, Kind::kAction},
    {CZPQJRuleHyperlink::kDeleteID, Kind::kAction},
};
constexpr DWORD kHyperlinkConditions[] = {CZPQJRuleHyperlink::kOwnConditionID, CZPQJRuleHyperlink::kProtocolConditionID,
                                          CZPQJRuleHyperlink::kExtensionConditionID,
                                          CZPQJRuleHyperlink::kWordsConditionID};
constexpr DWORD kHyperlinkExceptions[] = {CZPQJRuleHyperlink::kOwnExceptionID, CZPQJRuleHyperlink::kProtocolExceptionID,
                                          CZPQJRuleHyperlink::kExtensionExceptionID,
                                          CZPQJRuleHyperlink::kWordsExceptionID};

BOOL FlagOf(const CVOKInfoBlock* block, const char16_t* name) {
  const auto* flag = block != nullptr ? DYNAMIC_DOWNCAST(mBOOL, block->GetDataItem(CString(name))) : nullptr;
  return flag != nullptr && flag->GetValue() ? TRUE : FALSE;
}

BOOL IsSwitchedOn(const CVOKInfoBlock* member) { return FlagOf(member, u"Enabled"); }

// The attachment's extension: its file's, else that of its name as the mail
// holds it (the file has no path of its own before it is saved). Empty for
// a name without one.
BOOL ReadExtension(CZIBVOKMapiAttachment& attachment, CVOKString& extension) {
  if (!VOKGetValueByLookup(&attachment, CVOKLookup(CString(u"File.Extension")), &extension, TRUE)) return FALSE;
  if (!extension.IsEmpty()) return TRUE;
  CVOKString name;
  if (!attachment.ReadNamedValue(CString(u"DisplayName"), &name)) return FALSE;
  const CString fileName = CZIBVOKFile::NameOfPath(name.GetCString());
  const int dot = fileName.ReverseFind(u'.');
  extension = CVOKString(dot >= 0 ? fileName.Mid(dot + 1) : CString());
  return TRUE;
}

void Count(mDWORD& counter) { counter.SetValue(counter.GetValue() + 1); }

}  // namespace

// --- The common half ---------------------------------------------------------------------------

CZPQJRuleMessagePart::CZPQJRuleMessagePart(DWORD classId, std::span<const Member> registration,
                                           std::span<const DWORD> conditions, std::span<const DWORD> exceptions)
    : CVOKAction(classId), m_conditions(conditions), m_exceptions(exceptions) {
  m_members.reserve(registration.size());
  for (const Member& member : registration) {
    m_members.push_back(VOKCreateSwitchedOffMember(*this, member.classId));
    m_memberIds.push_back(member.classId);
  }
}

CVOKInfoBlock* CZPQJRuleMessagePart::GetMember(DWORD classId) const {
  for (size_t i = 0; i < m_members.size(); ++i) {
    if (m_memberIds[i] == classId) return m_members[i];
  }
  return nullptr;
}

BOOL CZPQJRuleMessagePart::TestConditions(CVOKObject* object, BOOL& passed) {
  passed = FALSE;
  if (object == nullptr) return ErrorFail();
  for (const DWORD id : m_conditions) {
    auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, GetMember(id));
    if (condition == nullptr) continue;
    BOOL answer = TRUE;
    if (!VOKEvaluateCondition(*this, condition, object, &answer)) return ErrorPropagate();
    if (!answer) return TRUE;
  }
  passed = TRUE;
  return TRUE;
}

BOOL CZPQJRuleMessagePart::TestExceptions(CVOKObject* object, BOOL wholeMessage, BOOL& passed) {
  passed = FALSE;
  if (object == nullptr) return ErrorFail();
  for (const DWORD id : m_exceptions) {
    CVOKInfoBlock* exception = GetMember(id);
    if (exception == nullptr) continue;
    if (wholeMessage && !FlagOf(exception, u"ApplyToEntireMessage")) continue;
    BOOL answer = TRUE;
    if (!VOKEvaluateConditionDirect(*this, exception, object, &answer)) return ErrorPropagate();
    if (!answer) return TRUE;
  }
  passed = TRUE;
  return TRUE;
}

BOOL CZPQJRuleMessagePart::RunMemberAction(DWORD classId, CVOKObject* object) {
  CVOKInfoBlock* action = GetMember(classId);
  if (action == nullptr) return TRUE;
  // An analysis changes nothing: of the sub-rules' actions only the
  // attachment report, which writes no mail, runs.
  if (classId != CZPQJRuleAttachment::kReportID) {
    const VOKMessageRuleRun* run = GetRuleRun();
    if (run != nullptr && run->analysis) return TRUE;
  }
  return VOKRunAction(*this, action, object, nullptr) ? TRUE : ErrorPropagate();
}

// --- Attachments -------------------------------------------------------------------------------

CZPQJRuleAttachment::CZPQJRuleAttachment(DWORD classId)
    : CZPQJRuleMessagePart(classId, kAttachmentMembers, kAttachmentConditions, kAttachmentExceptions) {
  SetSubBlockIDMapping(kStoredMoveID, kMoveID);
  SetSubBlockIDMapping(kStoredSaveID, kSaveID);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
}

BOOL CZPQJRuleAttachment::Execute(CVOKObject* object) {
  const VOKMessageRuleRun* run = GetRuleRun();
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (run == nullptr || run->processing == nullptr || attachment == nullptr) return ErrorFail();
  CZIBQJRuleMessageAssociatedProcessing& data = *run->processing;
  Count(data.m_attachmentsExaminedTotal);

  BOOL passed = FALSE;
  if (!TestConditions(attachment, passed)) return FALSE;
  if (!passed) return TRUE;
  if (!TestExceptions(attachment, FALSE, passed)) return FALSE;
  if (!passed) return TRUE;

  Count(data.m_attachmentsPassedTotal);
  CVOKPtrAutoDeleteObject holder;
  if (!attachment->GetComputedValue(CString(u"Size"), holder)) return ErrorFailFrom(attachment);
  const auto* sizeValue = DYNAMIC_DOWNCAST(mSIZE, holder.GetPtr());
  if (sizeValue == nullptr) return attachment->GetErrorCount() > 0 ? ErrorFailFrom(attachment) : ErrorFail();
  const mSIZE size(sizeValue->GetValue());
  data.m_attachmentsPassedSize.AddSize(size);

  CVOKString extension;
  if (!ReadExtension(*attachment, extension)) {
    return attachment->GetErrorCount() > 0 ? ErrorFailFrom(attachment) : ErrorFail();
  }
  // An attachment without an extension counts in the totals only: there is
  // no extension to keep a record for.
  if (!extension.IsEmpty()) {
    CZIBQJRuleMessageAssociatedAttachmentExtension* record = data.m_attachmentExtensions.FindOrAdd(&extension, TRUE);
    if (record == nullptr) return ErrorFail();
    Count(record->m_total);
    record->m_size.AddSize(size);
  }

  for (const DWORD id : {kReportID, kSaveID, kMoveID, kDeleteID}) {
    if (!RunMemberAction(id, attachment)) return FALSE;
  }
  Count(data.m_attachmentsProcessedTotal);
  data.m_attachmentsProcessedSize.AddSize(size);
  return TRUE;
}

// --- Hyperlinks --------------------------------------------------------------------------------

CZPQJRuleHyperlink::CZPQJRuleHyperlink(DWORD classId)
    : CZPQJRuleMessagePart(classId, kHyperlinkMembers, kHyperlinkConditions, kHyperlinkExceptions) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
}

BOOL CZPQJRuleHyperlink::NeedsOwnTextCheck() const {
  if (IsSwitchedOn(GetMember(kOwnConditionID))) return TRUE;
  return IsSwitchedOn(GetMember(kReattachID)) && !IsSwitchedOn(GetMember(kRedirectID)) &&
         !IsSwitchedOn(GetMember(kDeleteID));
}

BOOL CZPQJRuleHyperlink::Execute(CVOKObject* object) {
  const VOKMessageRuleRun* run = GetRuleRun();
  auto* hyperlink = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (run == nullptr || run->processing == nullptr || hyperlink == nullptr) return ErrorFail();
  CZIBQJRuleMessageAssociatedProcessing& data = *run->processing;
  // Every record given to the sub-rule counts as examined, as attachments do.
  Count(data.m_hyperlinksExaminedTotal);

  BOOL passed = FALSE;
  if (!TestConditions(hyperlink, passed)) return FALSE;
  if (!passed) return TRUE;
  if (!TestExceptions(hyperlink, FALSE, passed)) return FALSE;
  if (!passed) return TRUE;

  Count(data.m_hyperlinksPassedTotal);
  if (!RunMemberAction(kRedirectID, hyperlink)) return FALSE;
  if (hyperlink->IsKindOf(RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove)) && !RunMemberAction(kReattachID, hyperlink)) {
    return FALSE;
  }
  if (!RunMemberAction(kDeleteID, hyperlink)) return FALSE;
  Count(data.m_hyperlinksProcessedTotal);
  return TRUE;
}
