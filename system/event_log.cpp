#include "system/event_log.h"

IMPLEMENT_DYNCREATE(CZIBVOKEventLogFile, CVOKInfoBlock)

CZIBVOKEventLogFile::CZIBVOKEventLogFile(DWORD classId) : CVOKInfoBlock(classId) {
  AddSubBlock(&m_reportFile, 1);
  AddDataItem(&m_events, CVOKString(u"Events"), kItemSaved);
  AddDataItem(&m_eventLogItemsKeepInternal, CVOKString(u"EventLogItemsKeepInternal"), kItemNotSaved);
}

CZIBVOKEventLogFile::~CZIBVOKEventLogFile() {
  // The report file is a member: take it out of the table before it goes.
  RemoveSubBlock(&m_reportFile);
}

IMPLEMENT_DYNCREATE(CZIBVOKEventLogFileCompletedWithErrors, CVOKInfoBlock)

CZIBVOKEventLogFileCompletedWithErrors::CZIBVOKEventLogFileCompletedWithErrors(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_logEventErrors, CVOKString(u"LogEventErrors"), kItemSaved);
}
