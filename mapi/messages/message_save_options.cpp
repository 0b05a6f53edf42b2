#include "mapi/messages/message_save_options.h"

IMPLEMENT_DYNCREATE(CZIBVOKMapiMessageOptionsFilename, CVOKInfoBlock)

CZIBVOKMapiMessageOptionsFilename::CZIBVOKMapiMessageOptionsFilename(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_addLastModifiedDateTime, CVOKString(u"AddLastModifiedDateTime"), kItemSaved);
  AddDataItem(&m_addReceivedDateTime, CVOKString(u"AddReceivedDateTime"), kItemSaved);
  AddDataItem(&m_limitSubject, CVOKString(u"LimitSubject"), kItemSaved);
  AddDataItem(&m_limitSubjectCharacters, CVOKString(u"LimitSubjectCharacters"), kItemSaved);
  AddDataItem(&m_removeReFw, CVOKString(u"RemoveReFw"), kItemSaved);
}
