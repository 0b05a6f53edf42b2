// The exceptions that keep out what their words, date and folder conditions let
// in: each embeds its condition (built with its defaults, its settings stored
// as the exception's own items) and answers its negation. The words and date
// exceptions write their own description texts into the embedded condition's
// text table, so its summaries read as exceptions.
#include "mapiactions/conditions/message_words_exceptions.h"

#include "core/values.h"

namespace {

constexpr DWORD kExceptionWordsTitle = 1;
// The section kind is the one text that can bypass the embedded condition, see
// VOKExceptionConditionText.
constexpr DWORD kExceptionWordsSection = 17;

}  // namespace

// Hands the ids out strictly by position, so their order in the list is the contract. With the
// subject's ids, 15001134, 15001135 and 15001136 become the general, all and single texts of
// kContains, 15001137 and 15001138 the single and general texts of kIs, and the tenth, 15001143,
// the text of kIsEmpty.
void VOKMailSetExceptionWordTexts(CZCVOKTypeWords& condition, std::initializer_list<DWORD> ids) {
  CZCVOKTypeWords::WordTexts& texts = condition.GetWordTexts();
  const DWORD* id = ids.begin();
  // A list shorter than ten leaves 0 in the remaining slots instead of reading past its end; ids
  // after the tenth are ignored.
  const auto next = [&]() -> DWORD { return id != ids.end() ? *id++ : 0; };
  using W = CZCVOKTypeWords;
  texts.general[W::kContains] = next();
  texts.all[W::kContains] = next();
  texts.single[W::kContains] = next();
  for (DWORD kind : {W::kIs, W::kBeginsWith, W::kEndsWith}) {
    // Here the single text comes before the general one, the reverse of the contain test above, so
    // ids must not be regrouped to match it.
    texts.single[kind] = next();
    texts.general[kind] = next();
  }
  texts.general[W::kIsEmpty] = next();
}

DWORD VOKExceptionConditionText(const CVOKException& exception, CVOKCondition& condition, DWORD textKind) {
  if (textKind == kExceptionWordsSection) {
    // A missing SectionIndex, one that is no mINT, or a value of 0 or less counts as not being in
    // a section, and the condition answers below.
    const auto* section = DYNAMIC_DOWNCAST(mINT, exception.GetDataItem(u"SectionIndex"));
    // The qualified call skips virtual dispatch. The overrides of GetTextResourceID call this
    // function, so a virtual call would come back here without end.
    if (section != nullptr && section->GetValue() > 0) return exception.CVOKException::GetTextResourceID(textKind);
  }
  // The settings belong to the exception, so the condition cannot tell by itself whether it is
  // configured. The flag is copied anew on each call that gets this far, which keeps the answer in
  // step with later changes to the exception.
  const mBOOL configured(VOKIsConfiguredItem(exception));
  condition.SetDataItemValue(CString(u"Configured"), &configured);
  return condition.GetTextResourceID(textKind);
}

// Defines the dynamic creation and the text method for an exception whose texts are written once,
// in its constructor. The const_cast is needed because answering a text stores the configured flag
// in the embedded condition.
#define VOK_MAIL_EXCEPTION_TEXTS(name)                                 \
  IMPLEMENT_DYNCREATE(name, CVOKException)                             \
  DWORD name::GetTextResourceID(DWORD textKind) const {                \
    auto& condition = const_cast<name*>(this)->GetEmbeddedCondition(); \
    return VOKExceptionConditionText(*this, condition, textKind);      \
  }

// --- Words -----------------------------------------------------------------------------------------

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMsgWordsSubject)
CZEVOKMsgWordsSubject::CZEVOKMsgWordsSubject() {
  VOKMailSetExceptionWordTexts(GetEmbeddedCondition(), {15001134, 15001135, 15001136, 15001137, 15001138, 15001139,
                                                        15001140, 15001141, 15001142, 15001143});
}

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMsgWordsBody)
CZEVOKMsgWordsBody::CZEVOKMsgWordsBody() {
  VOKMailSetExceptionWordTexts(GetEmbeddedCondition(), {15001144, 15001145, 15001146, 15001147, 15001148, 15001149,
                                                        15001150, 15001151, 15001152, 15001153});
}

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMsgWordsSubjectOrBody)
CZEVOKMsgWordsSubjectOrBody::CZEVOKMsgWordsSubjectOrBody() {
  VOKMailSetExceptionWordTexts(GetEmbeddedCondition(), {15001154, 15001155, 15001156, 15001157, 15001158, 15001159,
                                                        15001160, 15001161, 15001162, 15001163});
}

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMsgWordsHeaders)
CZEVOKMsgWordsHeaders::CZEVOKMsgWordsHeaders() {
  VOKMailSetExceptionWordTexts(GetEmbeddedCondition(), {15001164, 15001165, 15001166, 15001167, 15001168, 15001169,
                                                        15001170, 15001171, 15001172, 15001173});
}

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMsgWordsSender)
CZEVOKMsgWordsSender::CZEVOKMsgWordsSender() {
  VOKMailSetExceptionWordTexts(GetEmbeddedCondition(), {15001174, 15001175, 15001176, 15001177, 15001178, 15001179,
                                                        15001180, 15001181, 15001182, 15001183});
}

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMsgWordsRecips)
CZEVOKMsgWordsRecips::CZEVOKMsgWordsRecips() {
  VOKMailSetExceptionWordTexts(GetEmbeddedCondition(), {15001184, 15001185, 15001186, 15001187, 15001188, 15001189,
                                                        15001190, 15001191, 15001192, 15001193});
}

// --- Dates -----------------------------------------------------------------------------------------
// Each writes its texts over the first slots of the embedded condition's
// table, the title slot first.

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMapiMessageModified)
CZEVOKMapiMessageModified::CZEVOKMapiMessageModified() {
  // Fifteen ids, placed by position with the title first. They do not run in sequence, so each is
  // written out and a new one cannot simply be slipped in between.
  VOKMailFillDateTexts(GetEmbeddedCondition(),
                       {15000631, 15000632, 15000633, 15000634, 15000640, 15000641, 15000642, 15001297, 15001298,
                        15001299, 15001300, 15001301, 15001302, 15001303, 15001483});
}

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMapiMessageReceived)
CZEVOKMapiMessageReceived::CZEVOKMapiMessageReceived() {
  VOKMailFillDateTexts(GetEmbeddedCondition(),
                       {15000131, 15000132, 15000133, 15000134, 15000135, 15000185, 15000189, 15000372, 15000373,
                        15000374, 15000375, 15000376, 15000377, 15000378, 15001482});
}

VOK_MAIL_EXCEPTION_TEXTS(CZEVOKMapiMessageSent)
CZEVOKMapiMessageSent::CZEVOKMapiMessageSent() {
  VOKMailFillDateTexts(GetEmbeddedCondition(),
                       {15001419, 15001420, 15001421, 15001422, 15001423, 15001424, 15001425, 15001426, 15001427,
                        15001428, 15001429, 15001430, 15001431, 15001432, 15001484});
}

#undef VOK_MAIL_EXCEPTION_TEXTS

// --- Attachment name -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKMapiAttachmentWordsName, CVOKException)

DWORD CZEVOKMapiAttachmentWordsName::GetTextResourceID(DWORD textKind) const {
  auto& condition = const_cast<CZEVOKMapiAttachmentWordsName*>(this)->GetEmbeddedCondition();
  // The title is the same for both settings, so it is answered before the table is touched.
  if (textKind == kExceptionWordsTitle) return 15000153;
  // The setting can change after construction, so the table is rewritten on each request instead
  // of in a constructor. Both lists hold ten ids, so switching from one to the other leaves no
  // text of the former behind.
  if (GetApplyToEntireMessage()) {
    VOKMailSetExceptionWordTexts(condition, {15000531, 15000532, 15000533, 15000954, 15000955, 15000956, 15000957,
                                             15000958, 15000959, 15000960});
  } else {
    VOKMailSetExceptionWordTexts(condition, {15000154, 15000155, 15000156, 15000947, 15000948, 15000949, 15000950,
                                             15000951, 15000952, 15000953});
  }
  // The helper above does not write this slot. It gets the title's id, so an exception without
  // settings reads as its title.
  condition.GetWordTexts().notConfigured = 15000153;
  return VOKExceptionConditionText(*this, condition, textKind);
}

// --- Folders ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKMapiFolderIsForMessages, CVOKException)
