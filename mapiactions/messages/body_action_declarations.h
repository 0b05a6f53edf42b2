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

// Source any block, destination an RTF text.
class CZAVOKRTFTextDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKRTFTextDelete)

 public:
  static constexpr DWORD kClassID = 11000233;
  explicit CZAVOKRTFTextDelete(DWORD classId = kClassID);
};

// Source a section of the program's own body text, destination an RTF text.
class CZAVOKRTFTextBrindlecoveSectionDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKRTFTextBrindlecoveSectionDelete)

 public:
  static constexpr DWORD kClassID = 11000234;
  explicit CZAVOKRTFTextBrindlecoveSectionDelete(DWORD classId = kClassID);
};

// An RTF text as input; a text-delete action by kind that holds a text
// delete of its own.
class CZAVOKRTFTextBrindlecoveDelete : public CZAVOKRTFTextDelete {
  DECLARE_DYNCREATE(CZAVOKRTFTextBrindlecoveDelete)

 public:
  static constexpr DWORD kClassID = 11000230;
  explicit CZAVOKRTFTextBrindlecoveDelete(DWORD classId = kClassID);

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
};

// Text inserted into a message's body: "TextAdd" and "TextAddHeader".
class CZAVOKMapiMessageBodyTextInsert : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageBodyTextInsert)

 public:
  static constexpr DWORD kClassID = 11000031;
  CZAVOKMapiMessageBodyTextInsert();

  CVOKStringResource& GetTextAdd() { return m_textAdd; }
  CVOKString& GetTextAddHeader() { return m_textAddHeader; }

 private:
  CVOKStringResource m_textAdd;
  CVOKString m_textAddHeader;
};

// A message being sent as input.
class CZAVOKMapiMessageSendInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSendInitialize)

 public:
  static constexpr DWORD kClassID = 11000332;
  explicit CZAVOKMapiMessageSendInitialize(DWORD classId = kClassID);
};

class CZAVOKMapiMessageSendDisplay : public CZAVOKMapiMessageSendInitialize {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSendDisplay)

 public:
  static constexpr DWORD kClassID = 11000333;
  explicit CZAVOKMapiMessageSendDisplay(DWORD classId = kClassID);
};

// An attachment as input (a plain action with a class ID of the process
// range).
class CZAVOKMapiAttachmentMoveToDeletedItems : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentMoveToDeletedItems)

 public:
  static constexpr DWORD kClassID = 12000057;
  explicit CZAVOKMapiAttachmentMoveToDeletedItems(DWORD classId = kClassID);
};

// Source an attachment, destination a file.
class CZAVOKMapiAttachmentSaveFilenameGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentSaveFilenameGet)

 public:
  static constexpr DWORD kClassID = 11000150;
  explicit CZAVOKMapiAttachmentSaveFilenameGet(DWORD classId = kClassID);
};

// A process over a message's attachments, a message as input.
class CZPVOKMapiMessageAttachments : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKMapiMessageAttachments)

 public:
  static constexpr DWORD kClassID = 12000006;
  explicit CZPVOKMapiMessageAttachments(DWORD classId = kClassID);
};

class CZAVOKMapiAttachmentDeleteLinkedAttachments : public CZPVOKMapiMessageAttachments {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentDeleteLinkedAttachments)

 public:
  static constexpr DWORD kClassID = 11000319;
  explicit CZAVOKMapiAttachmentDeleteLinkedAttachments(DWORD classId = kClassID);
};
