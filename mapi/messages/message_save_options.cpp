// The file-name options of saving a message to a file: the subject cut to a
// length with its reply and forward prefixes removed, and the received and
// last-modification times appended. The constructor declares the options in
// their stored order.
#include "mapi/messages/message_save_options.h"

IMPLEMENT_DYNCREATE(CZIBVOKMapiMessageOptionsFilename, CVOKInfoBlock)

CZIBVOKMapiMessageOptionsFilename::CZIBVOKMapiMessageOptionsFilename(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_addLastModifiedDateTime, CVOKString(u"AddLastModifiedDateTime"), kItemSaved);
  AddDataItem(&m_addReceivedDateTime, CVOKString(u"AddReceivedDateTime"), kItemSaved);
  AddDataItem(&m_limitSubject, CVOKString(u"LimitSubject"), kItemSaved);
  AddDataItem(&m_limitSubjectCharacters, CVOKString(u"LimitSubjectCharacters"), kItemSaved);
  AddDataItem(&m_removeReFw, CVOKString(u"RemoveReFw"), kItemSaved);
}
