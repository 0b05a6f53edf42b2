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

// The words and date exceptions: each constructor writes the exception's
// texts into the embedded condition's table, and the texts are answered
// through the condition (VOKExceptionConditionText).
class CZEVOKMsgWordsSubject : public CVOKExceptionTwin<CZCVOKMapiMessageWordsSubject, 14000025> {
  DECLARE_DYNCREATE(CZEVOKMsgWordsSubject)

 public:
  CZEVOKMsgWordsSubject();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgWordsBody : public CVOKExceptionTwin<CZCVOKMapiMessageWordsBody, 14000026> {
  DECLARE_DYNCREATE(CZEVOKMsgWordsBody)

 public:
  CZEVOKMsgWordsBody();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgWordsSubjectOrBody : public CVOKExceptionTwin<CZCVOKMapiMessageWordsSubjectOrBody, 14000027> {
  DECLARE_DYNCREATE(CZEVOKMsgWordsSubjectOrBody)

 public:
  CZEVOKMsgWordsSubjectOrBody();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgWordsRecips : public CVOKExceptionTwin<CZCVOKMapiMessageWordsRecips, 14000028> {
  DECLARE_DYNCREATE(CZEVOKMsgWordsRecips)

 public:
  CZEVOKMsgWordsRecips();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgWordsSender : public CVOKExceptionTwin<CZCVOKMapiMessageWordsSender, 14000029> {
  DECLARE_DYNCREATE(CZEVOKMsgWordsSender)

 public:
  CZEVOKMsgWordsSender();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgWordsHeaders : public CVOKExceptionTwin<CZCVOKMapiMessageWordsHeaders, 14000162> {
  DECLARE_DYNCREATE(CZEVOKMsgWordsHeaders)

 public:
  CZEVOKMsgWordsHeaders();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMapiMessageModified : public CVOKExceptionTwin<CZCVOKMapiMessageModified, 14000160> {
  DECLARE_DYNCREATE(CZEVOKMapiMessageModified)

 public:
  CZEVOKMapiMessageModified();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMapiMessageReceived : public CVOKExceptionTwin<CZCVOKMapiMessageReceived, 14000035> {
  DECLARE_DYNCREATE(CZEVOKMapiMessageReceived)

 public:
  CZEVOKMapiMessageReceived();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMapiMessageSent : public CVOKExceptionTwin<CZCVOKMapiMessageSent, 14000244> {
  DECLARE_DYNCREATE(CZEVOKMapiMessageSent)

 public:
  CZEVOKMapiMessageSent();
  DWORD GetTextResourceID(DWORD textKind) const override;
};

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
