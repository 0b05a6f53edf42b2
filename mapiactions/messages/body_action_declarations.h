// The actions on message bodies, messages being sent and attachments that
// conditions, windows and configuration files create and check by class:
// what input each accepts, the items it keeps and the sub-actions it holds.
// Their work on the body text and on attachments comes with the body and
// attachment actions.
#pragma once

#include "core/strings/resource.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"
#include "mapi/tables/mapi_table_block.h"
#include "mapiactions/messages/prop_actions.h"

class CZIBVOKMapiMessage;
class CZIBVOKMapiAttachmentOptionsFilename;

// Source any block, destination an RTF text.
class CZAVOKRTFTextDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKRTFTextDelete)

 public:
  static constexpr DWORD kClassID = 11000233;
  explicit CZAVOKRTFTextDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a section of the program's own body text, destination an RTF text.
class CZAVOKRTFTextBrindlecoveSectionDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKRTFTextBrindlecoveSectionDelete)

 public:
  static constexpr DWORD kClassID = 11000234;
  explicit CZAVOKRTFTextBrindlecoveSectionDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// An RTF text as input; a text-delete action by kind that holds a text
// delete of its own.
class CZAVOKRTFTextBrindlecoveDelete : public CZAVOKRTFTextDelete {
  DECLARE_DYNCREATE(CZAVOKRTFTextBrindlecoveDelete)

 public:
  static constexpr DWORD kClassID = 11000230;
  explicit CZAVOKRTFTextBrindlecoveDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CZAVOKRTFTextDelete& GetTextDelete() { return m_textDelete; }

 private:
  CZAVOKRTFTextDelete m_textDelete;
};

// A hyperlink of a body as input; "ResultAllBrindlecoveTextRemoved" tells
// whether the last of the program's text went with it.
class CZAVOKRTFHyperlinkDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKRTFHyperlinkDelete)

 public:
  static constexpr DWORD kClassID = 11000218;
  explicit CZAVOKRTFHyperlinkDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  mBOOL& GetResultAllBrindlecoveTextRemoved() { return m_resultAllBrindlecoveTextRemoved; }
  CZAVOKRTFTextBrindlecoveSectionDelete& GetSectionDelete() { return m_sectionDelete; }
  CZAVOKRTFTextBrindlecoveDelete& GetBrindlecoveDelete() { return m_brindlecoveDelete; }

 private:
  mBOOL m_resultAllBrindlecoveTextRemoved;
  CZAVOKRTFTextBrindlecoveSectionDelete m_sectionDelete;
  CZAVOKRTFTextBrindlecoveDelete m_brindlecoveDelete;
};

// The program's text removed from a message's body: a message as input.
class CZAVOKMapiMessageBodyTextBrindlecoveDelete : public CZAVOKRTFTextBrindlecoveDelete {
  DECLARE_DYNCREATE(CZAVOKMapiMessageBodyTextBrindlecoveDelete)

 public:
  static constexpr DWORD kClassID = 11000231;
  explicit CZAVOKMapiMessageBodyTextBrindlecoveDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Text inserted into a message's body: "TextAdd" and "TextAddHeader".
class CZAVOKMapiMessageBodyTextInsert : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageBodyTextInsert)

 public:
  static constexpr DWORD kClassID = 11000031;
  CZAVOKMapiMessageBodyTextInsert();
  BOOL Execute(CVOKObject* object) override;

  CVOKStringResource& GetTextAdd() { return m_textAdd; }
  CVOKString& GetTextAddHeader() { return m_textAddHeader; }
  // Texts a caller expanded already (a notice that holds names from
  // outside) are taken as they stand: a second expansion would read a name
  // holding "<%" as a placeholder. Not configured; set by the caller.
  void SetTextsExpanded(BOOL expanded) { m_textsExpanded = expanded; }

 private:
  CVOKStringResource m_textAdd;
  CVOKString m_textAddHeader;
  BOOL m_textsExpanded = FALSE;
};

// A message being sent as input.
class CZAVOKMapiMessageSendInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSendInitialize)

 public:
  static constexpr DWORD kClassID = 11000332;
  explicit CZAVOKMapiMessageSendInitialize(DWORD classId = kClassID);
  // Prepares the message in the Outbox (message_send.cpp).
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKMapiMessageSendDisplay : public CZAVOKMapiMessageSendInitialize {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSendDisplay)

 public:
  static constexpr DWORD kClassID = 11000333;
  explicit CZAVOKMapiMessageSendDisplay(DWORD classId = kClassID);
  // Prepares the message when needed and shows it (message_send.cpp).
  BOOL Execute(CVOKObject* object) override;
};

// An attachment as input (a plain action with a class ID of the process
// range).
class CZAVOKMapiAttachmentMoveToDeletedItems : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentMoveToDeletedItems)

 public:
  static constexpr DWORD kClassID = 12000057;
  explicit CZAVOKMapiAttachmentMoveToDeletedItems(DWORD classId = kClassID);
  // A new message in the Deleted Items folder of the attachment's store
  // takes a copy of the attachment, then the attachment is deleted from its
  // own message, which is not saved here
  // (mapiactions/attachments/attachment_actions.cpp).
  BOOL Execute(CVOKObject* object) override;
};

// Source an attachment, destination a file.
class CZAVOKMapiAttachmentSaveFilenameGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentSaveFilenameGet)

 public:
  static constexpr DWORD kClassID = 11000150;
  explicit CZAVOKMapiAttachmentSaveFilenameGet(DWORD classId = kClassID);
  // Appends the attachment's file name, by the file-name options of the
  // enclosing attachment save, to "FullPath" and "Hyperlink" of the file
  // (mapiactions/attachments/attachment_save.cpp).
  BOOL Execute(CVOKObject* object) override;
  // The subject rule of the options: prefixes removed, the subject cut,
  // then put before, after or instead of the name.
  BOOL ApplySubject(CZIBVOKMapiAttachmentOptionsFilename* options, CString& name, CString subject);
};

// The walk over a message's attachment table, one attachment block per
// row, a message as input.
class CZPVOKMapiMessageAttachments : public CZPVOKMapiTableRows {
  DECLARE_DYNCREATE(CZPVOKMapiMessageAttachments)

 public:
  static constexpr DWORD kClassID = 12000006;
  explicit CZPVOKMapiMessageAttachments(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;

 protected:
  // The message being walked (null outside a walk).
  CZIBVOKMapiMessage* GetWalkedMessage() const { return m_message; }

 private:
  CZIBVOKMapiMessage* m_message = nullptr;
};

// Fills the input message's attachment list once: the attachments by value
// (with an extension or without), no shortcuts and no list of moved
// attachments (which marks the message's paperclip as set).
class CZAVOKMapiMessageAttachmentsGet : public CZPVOKMapiMessageAttachments {
  DECLARE_DYNCREATE(CZAVOKMapiMessageAttachmentsGet)

 public:
  static constexpr DWORD kClassID = 12000055;
  explicit CZAVOKMapiMessageAttachmentsGet(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;
  BOOL IsItemSkipped(CVOKInfoBlock* item, BOOL* skip) override;
  BOOL RunItem(CVOKInfoBlock* item) override;
};

// Source a message, destination a table block: the message's attachment
// table (wide text first). An open table is kept.
class CZAVOKMapiMessageAttachmentsTableOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageAttachmentsTableOpen)

 public:
  static constexpr DWORD kClassID = 11000118;
  explicit CZAVOKMapiMessageAttachmentsTableOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Opens the input attachment through its message by its number;
// "ResultNotFound" tells a number the message does not have.
class CZAVOKMapiAttachmentOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentOpen)

 public:
  static constexpr DWORD kClassID = 11000121;
  explicit CZAVOKMapiAttachmentOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  BOOL GetResultNotFound() const { return m_resultNotFound.GetValue(); }

 private:
  mBOOL m_resultNotFound;
};

// Source an attachment by value, destination a stream property: its data
// as a stream.
class CZAVOKMapiAttachmentStreamOpen : public CZAVOKMapiObjectPropStreamOpen {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentStreamOpen)

 public:
  static constexpr DWORD kClassID = 11000123;
  explicit CZAVOKMapiAttachmentStreamOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Loads the input attachment's bytes into its "Data" (once).
class CZAVOKMapiAttachmentRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentRead)

 public:
  static constexpr DWORD kClassID = 11000194;
  explicit CZAVOKMapiAttachmentRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKMapiAttachmentDeleteLinkedAttachments : public CZPVOKMapiMessageAttachments {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentDeleteLinkedAttachments)

 public:
  static constexpr DWORD kClassID = 11000319;
  explicit CZAVOKMapiAttachmentDeleteLinkedAttachments(DWORD classId = kClassID);
  // The first "Linked Attachments.txt" of the walked message is deleted
  // (the message is not saved) and the walk ends
  // (mapiactions/attachments/attachment_actions.cpp).
  BOOL RunItem(CVOKInfoBlock* item) override;
};
