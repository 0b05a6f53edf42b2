#include "system/event_log.h"

namespace {

constexpr int kNotSaved = 0;
constexpr int kSaved = 1;

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKEventLogFile, CVOKInfoBlock)

CZIBVOKEventLogFile::CZIBVOKEventLogFile(DWORD classId) : CVOKInfoBlock(classId) {
  AddSubBlock(&m_reportFile, 1);
  AddDataItem(&m_events, CVOKString(u"Events"), kSaved);
  AddDataItem(&m_eventLogItemsKeepInternal, CVOKString(u"EventLogItemsKeepInternal"), kNotSaved);
}

CZIBVOKEventLogFile::~CZIBVOKEventLogFile() {
  // The report file is a member: take it out of the table before it goes.
  RemoveSubBlock(&m_reportFile);
}

IMPLEMENT_DYNCREATE(CZIBVOKEventLogFileCompletedWithErrors, CVOKInfoBlock)

CZIBVOKEventLogFileCompletedWithErrors::CZIBVOKEventLogFileCompletedWithErrors(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_logEventErrors, CVOKString(u"LogEventErrors"), kSaved);
}
