// Event-log files: the list of logged events and the report file that holds
// them on disk, the record of error codes with which a logged run completed,
// and the action that deletes a log file. Showing an event-log file opens its
// report file with the program the system registers for it.
#include "system/files/event_log_files.h"

#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "system/files/report_csv.h"
#include "config/filesystem/file_system.h"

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

BOOL CZIBVOKEventLogFile::Display(CZZVOKInfoBlockDisplaySettings* /*settings*/) {
  CVOKString path;
  if (!m_reportFile.ReadNamedValue(CString(u"FullPath"), &path)) return ErrorFailFrom(&m_reportFile);
  CZIBVOKFile file;
  file.SetFullPath(path.GetCString());
  CVOKFileSystem fileSystem;
  if (!fileSystem.FileOpenShell(&file, nullptr)) return ErrorFailFrom(&fileSystem);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKEventLogFileCompletedWithErrors, CVOKInfoBlock)

CZIBVOKEventLogFileCompletedWithErrors::CZIBVOKEventLogFileCompletedWithErrors(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_logEventErrors, CVOKString(u"LogEventErrors"), kItemSaved);
}

IMPLEMENT_DYNCREATE(CZAVOKLogFileDelete, CVOKAction)

CZAVOKLogFileDelete::CZAVOKLogFileDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKEventLogFile));
}

BOOL CZAVOKLogFileDelete::Execute(CVOKObject* object) {
  auto* log = DYNAMIC_DOWNCAST(CZIBVOKEventLogFile, object);
  if (log == nullptr) return ErrorFail();
  // The block's own configuration file at its full path. A log without a
  // ConfigID was never given a configuration file: like a missing file,
  // there is nothing to delete.
  if (log->GetConfigID() != 0 && !VOKDeleteConfigFile(*log, CString())) return ErrorFailFrom(log);
  CZIBVOKResourceFileDataDisplayEvents& report = log->GetReportFile();
  if (!report.GetFullPath().IsEmpty()) {
    CVOKFileSystem files;
    if (!files.FileDelete(&report)) return ErrorFailFrom(&files);
  }
  return TRUE;
}
