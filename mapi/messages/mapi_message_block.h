// A mail message as the rules see it: its entry ID, subject, received time
// and message class, and the sender, recipients, body and attachments that
// are read from the store only when a lookup or a condition steps into them.
// Also a message being composed and sent, and attachments with their list.
#pragma once

#include "core/binary/binary.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/holders/mapi_holders.h"
#include "mapi/messages/mapi_mail_user.h"
#include "mapi/objects/mapi_object_block.h"
#include "system/access/mail_properties.h"

// The fill and read actions the blocks name (the mail actions library
// provides them; the blocks find them in the class registry).
constexpr DWORD VOK_CLASS_MAPI_MESSAGE_SENDER_READ = 11000068;
constexpr DWORD VOK_CLASS_MAPI_MESSAGE_RECIPIENTS_GET = 12000053;
constexpr DWORD VOK_CLASS_MAPI_MESSAGE_ATTACHMENTS_GET = 12000055;

class CZIBVOKMapiAttachment : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiAttachment)

 public:
  static constexpr DWORD kClassID = 13000003;
  CZIBVOKMapiAttachment();
  ~CZIBVOKMapiAttachment() override;

  // "CodePage" (the message's), "DisplayName" ("FilenameLong", else
  // "Filename"), "Size" (an mSIZE; empty when the store has none); others as
  // every mail object answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // An "AttachMethod" of 0 counts as empty.
  BOOL IsNullOrEmpty(const CVOKObject* value) const override;

  CVOKMapiPtrIAttach& GetAttachInterface() { return m_attachInterface; }
  mLONG& GetAttachNum() { return m_attachNum; }
  mLONG& GetAttachMethod() { return m_attachMethod; }
  CVOKStringUnicodeOrASCII& GetFilenameLong() { return m_filenameLong; }
  CVOKStringUnicodeOrASCII& GetFilename() { return m_filename; }
  CVOKBinary& GetData() { return m_data; }
  CZIBVOKMapiAttachmentFile& GetFile() { return m_file; }

 private:
  CVOKMapiPtrIAttach m_attachInterface;
  mLONG m_attachNum;
  mLONG m_attachMethod;
  CVOKStringUnicodeOrASCII m_filenameLong;
  CVOKStringUnicodeOrASCII m_filename;
  CVOKBinary m_data;
  CZIBVOKMapiAttachmentFile m_file;
};

class CZIBVOKMapiAttachments : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiAttachments)

 public:
  static constexpr DWORD kClassID = 13000215;
  explicit CZIBVOKMapiAttachments(DWORD classId = kClassID);

  // The sub-block at the index when it is an attachment, else null.
  CZIBVOKMapiAttachment* GetAttachmentAt(INT index) const;
};

class CZIBVOKMapiMessage : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiMessage)

 public:
  static constexpr DWORD kClassID = 13000005;
  explicit CZIBVOKMapiMessage(DWORD classId = kClassID);
  ~CZIBVOKMapiMessage() override;

  // "Size" (an mSIZE; empty when the store has none) and "CodePage" (the
  // internet code page); others as every mail object answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  CVOKMapiPtrIMessage& GetMessageInterface() { return m_messageInterface; }
  CVOKStringUnicodeOrASCII& GetSubject() { return m_subject; }
  CVOKTime& GetReceived() { return m_received; }
  CVOKBinary& GetEntryID() { return m_entryId; }
  CVOKStringUnicodeOrASCII& GetMessageClass() { return m_messageClass; }
  mBOOL& GetPaperclipIconSet() { return m_paperclipIconSet; }
  CZIBVOKMapiMailUser& GetSender() { return m_sender; }
  CZIBVOKMapiMailUserRecipients& GetRecipients() { return m_recipients; }
  CZIBVOKMapiMessageBody& GetBody() { return m_body; }
  CZIBVOKMapiAttachments& GetAttachments() { return m_attachments; }

 private:
  CVOKMapiPtrIMessage m_messageInterface;
  CVOKStringUnicodeOrASCII m_subject;
  mBOOL m_paperclipIconSet;
  CVOKTime m_received;
  CVOKBinary m_entryId;
  CVOKStringUnicodeOrASCII m_messageClass;
  CZIBVOKMapiMailUser m_sender;
  CZIBVOKMapiMailUserRecipients m_recipients;
  CZIBVOKMapiMessageBody m_body;
  CZIBVOKMapiAttachments m_attachments;
};

// A message being composed and sent: whether a copy goes to Sent Items
// (saved), the parent window of its display and its expiry (not saved).
class CZIBVOKMapiMessageSend : public CZIBVOKMapiMessage {
  DECLARE_DYNCREATE(CZIBVOKMapiMessageSend)

 public:
  static constexpr DWORD kClassID = 13000474;
  explicit CZIBVOKMapiMessageSend(DWORD classId = kClassID);
  ~CZIBVOKMapiMessageSend() override;

  mBOOL& GetSaveCopyInSentItems() { return m_saveCopyInSentItems; }
  mDWORD& GetDisplayWindowParent() { return m_displayWindowParent; }
  CVOKTime& GetExpiry() { return m_expiry; }

 private:
  mBOOL m_saveCopyInSentItems{TRUE};
  mDWORD m_displayWindowParent;
  CVOKTime m_expiry;
};
