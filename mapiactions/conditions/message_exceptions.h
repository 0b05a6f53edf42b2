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

class CZEVOKMsgSize : public CVOKExceptionTwin<CZCVOKMapiMessageSize, 14000033> {
  DECLARE_DYNCREATE(CZEVOKMsgSize)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgInOrOut : public CVOKExceptionTwin<CZCVOKMapiMessageInOrOut, 14000036> {
  DECLARE_DYNCREATE(CZEVOKMsgInOrOut)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgAttsTotal : public CVOKExceptionTwin<CZCVOKMapiMessageAttsTotal, 14000034> {
  DECLARE_DYNCREATE(CZEVOKMsgAttsTotal)

 public:
  CZEVOKMsgAttsTotal();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgImportance : public CVOKExceptionTwin<CZCVOKMapiMessageImportance, 14000030> {
  DECLARE_DYNCREATE(CZEVOKMsgImportance)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgSensitivity : public CVOKExceptionTwin<CZCVOKMapiMessageSensitivity, 14000031> {
  DECLARE_DYNCREATE(CZEVOKMsgSensitivity)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgCategory : public CVOKExceptionTwin<CZCVOKMapiMessageCategory, 14000032> {
  DECLARE_DYNCREATE(CZEVOKMsgCategory)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgSender : public CVOKExceptionTwin<CZCVOKMapiMessageSender, 14000037> {
  DECLARE_DYNCREATE(CZEVOKMsgSender)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMsgRecips : public CVOKExceptionTwin<CZCVOKMapiMessageRecips, 14000038> {
  DECLARE_DYNCREATE(CZEVOKMsgRecips)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMapiMessageReadOrUnread : public CVOKExceptionTwin<CZCVOKMapiMessageReadOrUnread, 14000143> {
  DECLARE_DYNCREATE(CZEVOKMapiMessageReadOrUnread)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMapiAttachmentSize
    : public CVOKExceptionTwin<CZCVOKMapiAttachmentSize, 14000041, CVOKMessagePartExceptionWithCondition> {
  DECLARE_DYNCREATE(CZEVOKMapiAttachmentSize)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
class CZEVOKMapiAttachmentExtensions
    : public CVOKExceptionTwin<CZCVOKMapiAttachmentExtensions, 14000045, CVOKMessagePartExceptionWithCondition> {
  DECLARE_DYNCREATE(CZEVOKMapiAttachmentExtensions)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};

class CZEVOKMsgAttsNone : public CVOKExceptionTwin<CZCVOKMapiMessageAttsNone, 14000086> {
  DECLARE_DYNCREATE(CZEVOKMsgAttsNone)
};
