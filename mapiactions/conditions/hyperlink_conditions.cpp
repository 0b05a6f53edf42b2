// The conditions on one hyperlink of a message body, and their exceptions: the
// link's protocol among a list, its file extension among a list, whether it is
// one of the program's own links (inside its notice), and words in the link.
// Lists compare ignoring case. The texts follow the mail conditions' kinds (1
// title, 18 summary once configured, 17 inside a section the base's).
#include "mapiactions/conditions/hyperlink_conditions.h"

#include "engine/condition_types.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/hyperlink_records.h"
#include "mapi/bodies/mapi_body.h"
#include "mapiactions/conditions/condition_support_internal.h"
#include "mapiactions/conditions/message_words_conditions.h"
#include "mapiactions/conditions/message_words_exceptions.h"

namespace {

constexpr DWORD kLinkTextTitle = 1;
constexpr DWORD kLinkTextSection = 17;
constexpr DWORD kLinkTextSummary = 18;

// An exception's own text of the kind: `summary` is asked only for a
// configured exception's summary; kind 17 inside a section is the
// exception base's.
template <class Summary>
DWORD HyperlinkExceptionText(const CVOKException& exception, DWORD textKind, DWORD title, Summary summary) {
  // Kind 17 splits on "SectionIndex": above 0 the exception base answers, while 0, a missing item
  // or one that is no mINT turns the kind into 18. The rewrite has to come before the tests below,
  // since 17 would otherwise go to the base as any other kind does.
  if (textKind == kLinkTextSection) {
    const auto* section = DYNAMIC_DOWNCAST(mINT, exception.GetDataItem(u"SectionIndex"));
    // The call names CVOKException outright because the exceptions override GetTextResourceID and
    // call this helper from there; a virtual call would come straight back here without end.
    if (section != nullptr && section->GetValue() > 0) return exception.CVOKException::GetTextResourceID(textKind);
    textKind = kLinkTextSummary;
  }
  if (textKind == kLinkTextTitle) return title;
  if (textKind != kLinkTextSummary) return exception.CVOKException::GetTextResourceID(textKind);
  // The callable runs at this point only, so list counts and "ApplyToEntireMessage" are not read
  // for a title or for an unconfigured exception.
  return VOKIsConfiguredItem(exception) ? summary() : title;
}

// A text value of the hyperlink by name; FALSE with the link's errors on the
// condition when it cannot be read.
BOOL ReadLinkText(CVOKCondition& condition, CZIBVOKRTFHyperlink& link, const char16_t* name, CString& out) {
  CVOKString value;
  // The link is the block that failed, so its errors are carried over to the condition. `out` is
  // assigned only after a successful read and keeps its old text otherwise.
  if (!link.ReadNamedValue(CString(name), &value)) return condition.ErrorFailFrom(&link);
  out = value.GetCString();
  return TRUE;
}

}  // namespace

void VOKHyperlinkProtocolsFill(CVOKArrayString& protocols) {
  protocols.Clear();
  for (const char16_t* protocol : {u"https", u"http", u"ftp", u"file"}) protocols.Add(protocol);
}

// --- Protocol -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageHyperlinkProtocol, CVOKCondition)

CZCVOKMapiMessageHyperlinkProtocol::CZCVOKMapiMessageHyperlinkProtocol(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_protocols, CVOKString(u"Protocols"), kItemSaved);
  VOKHyperlinkProtocolsFill(m_protocols);
}

// The return value and `result` say different things: FALSE from the function means the check
// itself failed, while a link that simply does not match gives TRUE with `result` FALSE.
BOOL CZCVOKMapiMessageHyperlinkProtocol::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  CString protocol;
  if (!ReadLinkText(*this, *link, u"Protocol", protocol)) return FALSE;
  // Without this exit an empty text in the list would match a link that has no protocol.
  if (protocol.IsEmpty()) return TRUE;
  result = m_protocols.Contains(CVOKString(protocol));
  return TRUE;
}

DWORD CZCVOKMapiMessageHyperlinkProtocol::GetTextResourceID(DWORD textKind) const {
  const INT listed = m_protocols.GetCount();
  // One listed protocol selects 15000561; none or several select 15000560. The base's text is an
  // argument and so is worked out on each call, even when it is not the one returned.
  return VOKMailConditionText(*this, textKind, 15000559, listed == 1 ? 15000561 : 15000560,
                              CVOKCondition::GetTextResourceID(textKind));
}

// --- Extensions ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageHyperlinkExtensions, CVOKCondition)

CZCVOKMapiMessageHyperlinkExtensions::CZCVOKMapiMessageHyperlinkExtensions(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  AddDataItem(&m_extensions, CVOKString(u"Extensions"), kItemSaved);
}

BOOL CZCVOKMapiMessageHyperlinkExtensions::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  CString extension;
  if (!ReadLinkText(*this, *link, u"Extension", extension)) return FALSE;
  if (extension.IsEmpty()) return TRUE;
  // The link yields a bare extension, so "pdf" is looked up as "*.pdf". The star is plain text
  // here, not a wildcard. The empty case has to leave earlier, or it would look up "*.".
  result = m_extensions.Contains(CVOKString(CString(u"*.") + extension));
  return TRUE;
}

DWORD CZCVOKMapiMessageHyperlinkExtensions::GetTextResourceID(DWORD textKind) const {
  const INT listed = m_extensions.GetCount();
  // The split lies at two, so an empty list shares 15000521 with a single extension; in the
  // protocol condition an empty list shares its text with several.
  return VOKMailConditionText(*this, textKind, 15000519, listed < 2 ? 15000521 : 15000520,
                              CVOKCondition::GetTextResourceID(textKind));
}

// --- The program's own hyperlinks --------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageHyperlinkBrindlecove, CVOKCondition)

CZCVOKMapiMessageHyperlinkBrindlecove::CZCVOKMapiMessageHyperlinkBrindlecove(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  const mBOOL configured(TRUE);
  SetDataItemValue(u"Configured", &configured);
}

BOOL CZCVOKMapiMessageHyperlinkBrindlecove::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  if (object == nullptr) return ErrorFail();
  // An object of another class is an ordinary no here, not an error as in the other hyperlink
  // conditions; only null fails. IsKindOf also accepts classes derived from the named one.
  result = object->IsKindOf(RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove));
  return TRUE;
}

DWORD CZCVOKMapiMessageHyperlinkBrindlecove::GetTextResourceID(DWORD textKind) const {
  return VOKMailConditionText(*this, textKind, 15000600, 15000600, CVOKCondition::GetTextResourceID(textKind));
}

// --- Words ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageHyperlinkWords, CZCVOKTypeWords)

CZCVOKMapiMessageHyperlinkWords::CZCVOKMapiMessageHyperlinkWords(DWORD classId) : CZCVOKTypeWords(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  // The numbers are handed over by position and are not in ascending order (15000481 stands before
  // 15000479), so sorting them would change which text belongs to which position.
  VOKMailFillWordTexts(*this, 15000478, {15000481, 15000479, 15000480, 15001103, 15001104, 15001105, 15001106,
                                         15001107, 15001108, 15001109, 15001110, 15001111, 15001112, 15001113,
                                         15001114, 15001115, 15001116, 15001117, 15001118, 15001119});
}

BOOL CZCVOKMapiMessageHyperlinkWords::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  CString text;
  if (!ReadLinkText(*this, *link, u"HyperlinkUnicode", text)) return FALSE;
  result = MatchText(CVOKString(text));
  return TRUE;
}

DWORD CZCVOKMapiMessageHyperlinkWords::GetTextResourceID(DWORD textKind) const {
  // The title is read from the stored word texts, not from a constant, so an exception that sets
  // `notConfigured` on its embedded condition changes the title given here as well.
  if (textKind == kLinkTextTitle) return GetWordTexts().notConfigured;
  return CZCVOKTypeWords::GetTextResourceID(textKind);
}

// --- Exceptions ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKMapiMessageHyperlinkWords, CVOKException)

DWORD CZEVOKMapiMessageHyperlinkWords::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMapiMessageHyperlinkWords*>(this)->GetEmbeddedCondition();
  if (textKind == kLinkTextTitle) return 15000482;
  // The embedded condition carries one set of word texts, so the set for the current
  // "ApplyToEntireMessage" is stored anew on each call that gets past the title. This must happen
  // before VOKExceptionConditionText is handed the condition below.
  if (GetApplyToEntireMessage()) {
    VOKMailSetExceptionWordTexts(condition, {15000538, 15000539, 15000540, 15001127, 15001128, 15001129, 15001130,
                                             15001131, 15001132, 15001133});
  } else {
    VOKMailSetExceptionWordTexts(condition, {15000483, 15000484, 15000485, 15001120, 15001121, 15001122, 15001123,
                                             15001124, 15001125, 15001126});
  }
  // Neither list above contains 15000482, so the unconfigured text is set separately; it is the
  // same number as the title.
  condition.GetWordTexts().notConfigured = 15000482;
  return VOKExceptionConditionText(*this, condition, textKind);
}

IMPLEMENT_DYNCREATE(CZEVOKMapiMessageHyperlinkExtensions, CVOKException)

DWORD CZEVOKMapiMessageHyperlinkExtensions::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMapiMessageHyperlinkExtensions*>(this)->GetEmbeddedCondition();
  return HyperlinkExceptionText(*this, textKind, 15000523, [&]() -> DWORD {
    const INT listed = condition.GetExtensions().GetCount();
    // Both branches split at two despite the opposite comparisons: with one extension or none the
    // result is 15000537 for the whole message and 15000525 for the link, with two or more
    // 15000536 and 15000524.
    if (GetApplyToEntireMessage()) return listed > 1 ? 15000536 : 15000537;
    return listed < 2 ? 15000525 : 15000524;
  });
}

IMPLEMENT_DYNCREATE(CZEVOKMapiMessageHyperlinkProtocol, CVOKException)

CZEVOKMapiMessageHyperlinkProtocol::CZEVOKMapiMessageHyperlinkProtocol() {
  // The embedded condition is built before this body runs and its constructor has already listed
  // the four default protocols. Left in place, they would make a new exception apply to ordinary
  // web links.
  GetEmbeddedCondition().GetProtocols().Clear();
}

DWORD CZEVOKMapiMessageHyperlinkProtocol::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMapiMessageHyperlinkProtocol*>(this)->GetEmbeddedCondition();
  return HyperlinkExceptionText(*this, textKind, 15000562, [&]() -> DWORD {
    // Only a count of exactly one takes the first number of each pair; an empty list, the state of
    // a new exception, counts with several.
    const BOOL one = condition.GetProtocols().GetCount() == 1;
    if (GetApplyToEntireMessage()) return one ? 15000569 : 15000568;
    return one ? 15000564 : 15000563;
  });
}

IMPLEMENT_DYNCREATE(CZEVOKMapiMessageHyperlinkBrindlecove, CVOKException)

DWORD CZEVOKMapiMessageHyperlinkBrindlecove::GetTextResourceID(DWORD textKind) const {
  // The title and the summary for the link alone share 15000601, so the text changes only for a
  // configured exception that applies to the entire message.
  return HyperlinkExceptionText(*this, textKind, 15000601,
                                [&]() -> DWORD { return GetApplyToEntireMessage() ? 15000602 : 15000601; });
}
