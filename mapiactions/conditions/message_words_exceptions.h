// The exceptions that keep out the messages and attachments their words,
// date and folder conditions let in: each embeds its condition (built with
// the condition's defaults, its settings the exception's own items) and
// answers the negation of it.
//
// Texts: the words and date exceptions write their own description texts
// into the embedded condition's text table, so its summaries read as
// exceptions; the exceptions without texts of their own answer with the
// embedded condition's texts, given the exception's configured flag.
#pragma once

#include <initializer_list>

#include "engine/exceptions.h"
#include "engine/object_conditions.h"
#include "mapiactions/conditions/message_date_conditions.h"
#include "mapiactions/conditions/message_object_conditions.h"
#include "mapiactions/conditions/message_words_conditions.h"

// Writes ten exception texts into a words condition's table: the several-any,
// several-all and one-word texts of the contain test, then the first seven
// further slots.
void VOKMailSetExceptionWordTexts(CZCVOKTypeWords& condition, std::initializer_list<DWORD> texts);

// The texts of an exception that answers with its embedded condition's:
// kind 17 inside a section is the exception base's; otherwise the condition
// is told the exception's configured flag and answers.
DWORD VOKExceptionConditionText(const CVOKException& exception, CVOKCondition& condition, DWORD textKind);

#define VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(name, condition, classId) \
  class name : public CVOKExceptionTwin<condition, classId> {             \
    DECLARE_DYNCREATE(name)                                               \
                                                                          \
   public:                                                                \
    name();                                                               \
    DWORD GetTextResourceID(DWORD textKind) const override;               \
  };

VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMsgWordsSubject, CZCVOKMapiMessageWordsSubject, 14000025)
VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMsgWordsBody, CZCVOKMapiMessageWordsBody, 14000026)
VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMsgWordsSubjectOrBody, CZCVOKMapiMessageWordsSubjectOrBody, 14000027)
VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMsgWordsRecips, CZCVOKMapiMessageWordsRecips, 14000028)
VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMsgWordsSender, CZCVOKMapiMessageWordsSender, 14000029)
VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMsgWordsHeaders, CZCVOKMapiMessageWordsHeaders, 14000162)
VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMapiMessageModified, CZCVOKMapiMessageModified, 14000160)
VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMapiMessageReceived, CZCVOKMapiMessageReceived, 14000035)
VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS(CZEVOKMapiMessageSent, CZCVOKMapiMessageSent, 14000244)

#undef VOK_MAIL_EXCEPTION_WITH_CONDITION_TEXTS

// Words in an attachment's name; its summaries follow
// "ApplyToEntireMessage".
class CZEVOKMapiAttachmentWordsName
    : public CVOKExceptionTwin<CZCVOKMapiAttachmentWordsName, 14000043, CVOKMessagePartExceptionWithCondition> {
  DECLARE_DYNCREATE(CZEVOKMapiAttachmentWordsName)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};

class CZEVOKMapiFolderIsForMessages : public CVOKExceptionTwin<CZCVOKMapiFolderIsForMessages, 14000204> {
  DECLARE_DYNCREATE(CZEVOKMapiFolderIsForMessages)
};
