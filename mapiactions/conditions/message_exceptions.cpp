// The exceptions that keep out the messages and attachments their message,
// attachment, sender or recipient condition lets in. Each embeds its condition
// (built with the condition's defaults; the attachment count with 3), whose
// settings are stored as the exception's own items, and answers its negation;
// the attachment kinds also keep "ApplyToEntireMessage".
#include "mapiactions/conditions/message_exceptions.h"

#include "core/values.h"
#include "engine/condition_types.h"

namespace {

// Chooses the resource ID of the text that describes each exception. The overrides of
// GetTextResourceID pass their title and a summary callback to MailExceptionText, which weighs the
// text kind, the section index and whether the exception is configured. The callback, where the
// summary depends on settings, reads them from the embedded condition and maps them to an ID,
// often by adding to a base number. Those runs of IDs must therefore stay contiguous and in the
// order of the settings' values.
constexpr DWORD kExceptionTextTitle = 1;
constexpr DWORD kExceptionTextSection = 17;
constexpr DWORD kExceptionTextSummary = 18;

// The exception's own text of the kind: `summary` is asked only for a
// configured exception's summary.
template <class Summary>
DWORD MailExceptionText(const CVOKException& exception, DWORD textKind, DWORD title, Summary summary) {
  // A missing "SectionIndex", one that is no mINT, or one not above 0 counts as outside a section;
  // the kind is then rewritten to 18 and takes the summary path below.
  if (textKind == kExceptionTextSection) {
    const auto* section = DYNAMIC_DOWNCAST(mINT, exception.GetDataItem(u"SectionIndex"));
    // The qualified call skips virtual dispatch; a plain one would reach the override that called
    // this helper and recurse without end.
    if (section != nullptr && section->GetValue() > 0) return exception.CVOKException::GetTextResourceID(textKind);
    textKind = kExceptionTextSummary;
  }
  if (textKind == kExceptionTextTitle) return title;
  if (textKind != kExceptionTextSummary) return exception.CVOKException::GetTextResourceID(textKind);
  return VOKIsConfiguredItem(exception) ? summary() : title;
}

// The size summaries: by "LimitType" 0, 1, then the next text when
// "UnitsType" is not 0.
DWORD SizeExceptionSummary(const CZCVOKTypeSize& condition) {
  // Limit type 1 with units type 1 gives 15000059 + 1 = 15000060; any nonzero value counts as 1.
  const DWORD byLimit = condition.GetLimitType() == 0 ? 15000057 : 15000059;
  return condition.GetUnitsType() != 0 ? byLimit + 1 : byLimit;
}

}  // namespace

// --- Message exceptions --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKMsgSize, CVOKException)
DWORD CZEVOKMsgSize::GetTextResourceID(DWORD textKind) const {
  // The cast lets a const method reach the embedded condition; the callback only calls getters on
  // it, and runs before this method returns.
  auto& condition = const_cast<CZEVOKMsgSize*>(this)->GetEmbeddedCondition();
  return MailExceptionText(*this, textKind, 15000056, [&] { return SizeExceptionSummary(condition); });
}

IMPLEMENT_DYNCREATE(CZEVOKMsgInOrOut, CVOKException)
DWORD CZEVOKMsgInOrOut::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMsgInOrOut*>(this)->GetEmbeddedCondition();
  return MailExceptionText(*this, textKind, 15000062,
                           [&]() -> DWORD { return condition.GetType() == 0 ? 15000063 : 15000064; });
}

IMPLEMENT_DYNCREATE(CZEVOKMsgAttsTotal, CVOKException)
CZEVOKMsgAttsTotal::CZEVOKMsgAttsTotal()
    : CVOKExceptionTwin(std::in_place, CZCVOKMapiMessageAttsTotal::kDefaultAttachments) {}
DWORD CZEVOKMsgAttsTotal::GetTextResourceID(DWORD textKind) const {
  // The count is not read, so one summary serves every number of attachments.
  return MailExceptionText(*this, textKind, 15000065, []() -> DWORD { return 15000066; });
}

IMPLEMENT_DYNCREATE(CZEVOKMsgImportance, CVOKException)
DWORD CZEVOKMsgImportance::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMsgImportance*>(this)->GetEmbeddedCondition();
  return MailExceptionText(*this, textKind, 15000067, [&]() -> DWORD {
    const DWORD importance = condition.GetImportance();
    // Values 0 to 2 give 15000068 to 15000070. Without the bound, 3 would give 15000071, the
    // sensitivity exception's title.
    return importance <= 2 ? 15000068 + importance : CVOKException::GetTextResourceID(kExceptionTextSummary);
  });
}

IMPLEMENT_DYNCREATE(CZEVOKMsgSensitivity, CVOKException)
DWORD CZEVOKMsgSensitivity::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMsgSensitivity*>(this)->GetEmbeddedCondition();
  return MailExceptionText(*this, textKind, 15000071, [&]() -> DWORD {
    const DWORD sensitivity = condition.GetSensitivity();
    // Values 0 to 3 give 15000072 to 15000075; a larger one gives 0, not the base's text as for
    // importance.
    return sensitivity <= 3 ? 15000072 + sensitivity : 0;
  });
}

IMPLEMENT_DYNCREATE(CZEVOKMsgCategory, CVOKException)
DWORD CZEVOKMsgCategory::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMsgCategory*>(this)->GetEmbeddedCondition();
  return MailExceptionText(*this, textKind, 15000076, [&]() -> DWORD {
    // With no word or a single one the match type makes no difference to the text, so this test
    // comes first.
    if (condition.GetWordList().GetCount() < 2) return 15000101;
    return condition.GetMatchType() == 0 ? 15000077 : 15000099;
  });
}

IMPLEMENT_DYNCREATE(CZEVOKMsgSender, CVOKException)
DWORD CZEVOKMsgSender::GetTextResourceID(DWORD textKind) const {
  return MailExceptionText(*this, textKind, 15000079, []() -> DWORD { return 15000080; });
}

IMPLEMENT_DYNCREATE(CZEVOKMsgRecips, CVOKException)
DWORD CZEVOKMsgRecips::GetTextResourceID(DWORD textKind) const {
  return MailExceptionText(*this, textKind, 15000081, []() -> DWORD { return 15000082; });
}

IMPLEMENT_DYNCREATE(CZEVOKMapiMessageReadOrUnread, CVOKException)
DWORD CZEVOKMapiMessageReadOrUnread::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMapiMessageReadOrUnread*>(this)->GetEmbeddedCondition();
  return MailExceptionText(*this, textKind, 15000547,
                           [&]() -> DWORD { return condition.GetType() == 0 ? 15000548 : 15000549; });
}

// With no override here, its texts come from its base classes and not from MailExceptionText.
IMPLEMENT_DYNCREATE(CZEVOKMsgAttsNone, CVOKException)

// --- Attachment exceptions -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKMapiAttachmentSize, CVOKException)
DWORD CZEVOKMapiAttachmentSize::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMapiAttachmentSize*>(this)->GetEmbeddedCondition();
  return MailExceptionText(*this, textKind, 15000142, [&]() -> DWORD {
    // By "LimitType" and "UnitsType": 0 0, 1 0, 0 1, 1 1.
    const DWORD slot = (condition.GetLimitType() != 0 ? 1 : 0) + (condition.GetUnitsType() != 0 ? 2 : 0);
    // Each base starts a run of four: limit 1 with units 1 is slot 3, so 15000146, or 15000530 for
    // the entire message. Units weigh 2 here but 1 in SizeExceptionSummary, so the two orders are
    // not interchangeable.
    return (GetApplyToEntireMessage() ? 15000527 : 15000143) + slot;
  });
}

IMPLEMENT_DYNCREATE(CZEVOKMapiAttachmentExtensions, CVOKException)
DWORD CZEVOKMapiAttachmentExtensions::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMapiAttachmentExtensions*>(this)->GetEmbeddedCondition();
  return MailExceptionText(*this, textKind, 15000168, [&]() -> DWORD {
    // An empty list counts as few, like a single extension.
    const BOOL few = condition.GetExtensions().GetCount() < 2;
    if (GetApplyToEntireMessage()) return few ? 15000535 : 15000534;
    return few ? 15000171 : 15000169;
  });
}
