// The exceptions that keep out the messages and attachments their message,
// attachment, sender or recipient condition lets in. Each embeds its
// condition (built with the condition's defaults; the attachment count with
// 3), whose settings are the exception's own items, and answers the
// negation of it. The attachment kinds also keep "ApplyToEntireMessage".
//
// Texts: kind 1 is the exception's title; kind 18 (and 17 outside a
// section) its summary once the exception is configured, the title before;
// kind 17 inside a section is the exception base's.
#pragma once

#include "engine/exceptions.h"
#include "mapiactions/conditions/mail_user_conditions.h"
#include "mapiactions/conditions/message_conditions.h"

#define VOK_DECLARE_MAIL_EXCEPTION(ExceptionClass, Base, ClassID) \
  class ExceptionClass : public Base {                            \
    DECLARE_DYNCREATE(ExceptionClass)                             \
                                                                  \
   public:                                                        \
    static constexpr DWORD kClassID = ClassID;                    \
    ExceptionClass();                                             \
    DWORD GetTextResourceID(DWORD textKind) const override;       \
  };

VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMsgSize, CVOKExceptionWithCondition<CZCVOKMapiMessageSize>, 14000033)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMsgInOrOut, CVOKExceptionWithCondition<CZCVOKMapiMessageInOrOut>, 14000036)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMsgAttsTotal, CVOKExceptionWithCondition<CZCVOKMapiMessageAttsTotal>, 14000034)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMsgImportance, CVOKExceptionWithCondition<CZCVOKMapiMessageImportance>, 14000030)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMsgSensitivity, CVOKExceptionWithCondition<CZCVOKMapiMessageSensitivity>, 14000031)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMsgCategory, CVOKExceptionWithCondition<CZCVOKMapiMessageCategory>, 14000032)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMsgSender, CVOKExceptionWithCondition<CZCVOKMapiMessageSender>, 14000037)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMsgRecips, CVOKExceptionWithCondition<CZCVOKMapiMessageRecips>, 14000038)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMapiMessageReadOrUnread, CVOKExceptionWithCondition<CZCVOKMapiMessageReadOrUnread>,
                           14000143)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMapiAttachmentSize, CVOKMessagePartExceptionWithCondition<CZCVOKMapiAttachmentSize>,
                           14000041)
VOK_DECLARE_MAIL_EXCEPTION(CZEVOKMapiAttachmentExtensions,
                           CVOKMessagePartExceptionWithCondition<CZCVOKMapiAttachmentExtensions>, 14000045)

VOK_DECLARE_EXCEPTION(CZEVOKMsgAttsNone, CZCVOKMapiMessageAttsNone, 14000086)
