// The product's own save and move actions. They do what the mail actions
// they derive from do; they are kinds of their own so that a rule's stored
// framework save and move actions load as them and so that each is edited
// in the product's window registered for its class, whatever kind of
// objects the enclosing policy processes: their display is the general one
// of an info block, not the mail actions' choice by policy kind.
#pragma once

#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/messages/message_save.h"

class CZAQJMapiAttachmentSave : public CZAVOKMapiAttachmentSave {
  DECLARE_DYNCREATE(CZAQJMapiAttachmentSave)

 public:
  static constexpr DWORD kClassID = 21000018;
  explicit CZAQJMapiAttachmentSave(DWORD classId = kClassID);
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
};

class CZAQJMapiAttachmentMove : public CZAVOKMapiAttachmentMove {
  DECLARE_DYNCREATE(CZAQJMapiAttachmentMove)

 public:
  static constexpr DWORD kClassID = 21000017;
  explicit CZAQJMapiAttachmentMove(DWORD classId = kClassID);
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
};

class CZAQJMapiMessageSave : public CZAVOKMapiMessageSave {
  DECLARE_DYNCREATE(CZAQJMapiMessageSave)

 public:
  static constexpr DWORD kClassID = 21000020;
  explicit CZAQJMapiMessageSave(DWORD classId = kClassID);
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
};

class CZAQJMapiMessageMove : public CZAVOKMapiMessageMoveToFile {
  DECLARE_DYNCREATE(CZAQJMapiMessageMove)

 public:
  static constexpr DWORD kClassID = 21000019;
  explicit CZAQJMapiMessageMove(DWORD classId = kClassID);
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
};
