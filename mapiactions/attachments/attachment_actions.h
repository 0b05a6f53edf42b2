// The smaller actions on single attachments: create one in a message,
// delete one from its message, copy one into another, fill one from a file,
// add a file to a message, and the configurable delete that leaves a notice
// in the body.
#pragma once

#include "core/strings/resource.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "mapiactions/messages/prop_actions.h"

class CZIBVOKMapiAttachment;
class CZIBVOKMapiMessage;

// Expands the text with the context block as the placeholders' context;
// FALSE with the resources' errors (or 16000115) on the failing block.
BOOL ExpandAgainst(CVOKInfoBlock& failing, CVOKInfoBlock& context, const CString& text, CVOKString& out);

// Source a closed attachment block, destination a message: a new attachment
// in the message, kept open in the block with its number. Nothing is saved.
class CZAVOKMapiAttachmentCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentCreate)

 public:
  static constexpr DWORD kClassID = 11000122;
  explicit CZAVOKMapiAttachmentCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Input an attachment: deleted from its message by its number; the message
// is not saved (its caller saves it).
class CZAVOKMapiAttachmentDeletePermanent : public CZAVOKMapiMessageSaveChanges {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentDeletePermanent)

 public:
  static constexpr DWORD kClassID = 11000120;
  explicit CZAVOKMapiAttachmentDeletePermanent(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source and destination attachments: the method, the long file name and
// the data of the source written into the destination, which is saved.
class CZAVOKMapiAttachmentCopy : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentCopy)

 public:
  static constexpr DWORD kClassID = 12000059;
  explicit CZAVOKMapiAttachmentCopy(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a file, destination an attachment: the attachment becomes the
// file, named by the file or by "OverrideAttachmentFilename" (resolved as a
// lookup on this action), and is saved.
class CZAVOKMapiAttachmentCopyFromFile : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentCopyFromFile)

 public:
  static constexpr DWORD kClassID = 11000203;
  explicit CZAVOKMapiAttachmentCopyFromFile(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CVOKStringResource& GetOverrideAttachmentFilename() { return m_overrideAttachmentFilename; }

 private:
  CVOKStringResource m_overrideAttachmentFilename;
};

// Source a file, destination a message: the file added as a new attachment
// by the member copy. The message is not saved.
class CZAVOKMapiMessageAttachmentAddFromFile : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageAttachmentAddFromFile)

 public:
  static constexpr DWORD kClassID = 11000202;
  explicit CZAVOKMapiMessageAttachmentAddFromFile(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CZAVOKMapiAttachmentCopyFromFile& GetCopyFromFile() { return m_copyFromFile; }

 private:
  CZAVOKMapiAttachmentCopyFromFile m_copyFromFile;
};

// Input an attachment: "Type" 1 deletes it, "Type" 0 moves it into a new
// message in Deleted Items; then a notice goes into the body and the message
// is saved.
class CZAVOKMapiAttachmentDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentDelete)

 public:
  static constexpr DWORD kClassID = 12000056;
  static constexpr DWORD kTypeDeletedItems = 0;
  static constexpr DWORD kTypePermanent = 1;
  explicit CZAVOKMapiAttachmentDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  // Display name 15000241, short description 15000397, the description by
  // "Type" and the kind of the input object.
  DWORD GetTextResourceID(DWORD textKind) const override;

  mDWORD& GetType() { return m_type; }

 private:
  mDWORD m_type;
};
