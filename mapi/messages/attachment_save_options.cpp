// The file-name options of saving an attachment to a file: the message subject
// before, after or instead of the attachment's name (cut to a length, reply and
// forward prefixes removed), and the received and last-modification times
// appended. The constructor declares the options in their stored order.
#include "mapi/messages/attachment_save_options.h"

IMPLEMENT_DYNCREATE(CZIBVOKMapiAttachmentOptionsFilename, CVOKInfoBlock)

CZIBVOKMapiAttachmentOptionsFilename::CZIBVOKMapiAttachmentOptionsFilename(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_addLastModifiedDateTime, CVOKString(u"AddLastModifiedDateTime"), kItemSaved);
  AddDataItem(&m_addReceivedDateTime, CVOKString(u"AddReceivedDateTime"), kItemSaved);
  AddDataItem(&m_addSubject, CVOKString(u"AddSubject"), kItemSaved);
  AddDataItem(&m_addSubjectType, CVOKString(u"AddSubjectType"), kItemSaved);
  AddDataItem(&m_addSubjectCharacters, CVOKString(u"AddSubjectCharacters"), kItemSaved);
  AddDataItem(&m_addSubjectRemoveReFw, CVOKString(u"AddSubjectRemoveReFw"), kItemSaved);
}
