// Event-log files: the list of logged events and the report file that holds
// them on disk, and the record of error codes with which a logged run
// completed.
#pragma once

#include "core/containers/array.h"
#include "core/containers/array_object_values.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/block/infoblock.h"
#include "config/files/file_blocks.h"
#include "system/files/report_csv.h"

class CZIBVOKEventLogFile : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKEventLogFile)

 public:
  static constexpr DWORD kClassID = 13000234;
  explicit CZIBVOKEventLogFile(DWORD classId = kClassID);
  ~CZIBVOKEventLogFile() override;

  // Opens the report file with the program registered for its kind (the
  // file-system object's FileOpenShell); FALSE with the report file's or the
  // file system's errors.
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;

  // The log's data file; its path may be empty (nothing is written then).
  CZIBVOKResourceFileDataDisplayEvents& GetReportFile() { return m_reportFile; }
  CVOKEventLogItems& GetEvents() { return m_events; }
  BOOL GetEventLogItemsKeepInternal() const { return m_eventLogItemsKeepInternal.GetValue(); }
  void SetEventLogItemsKeepInternal(BOOL keep) { m_eventLogItemsKeepInternal.SetValue(keep); }

 protected:
  CZIBVOKResourceFileDataDisplayEvents m_reportFile;
  CVOKEventLogItems m_events;
  mBOOL m_eventLogItemsKeepInternal{TRUE};
};

// The error codes with which a logged run completed.
class CZIBVOKEventLogFileCompletedWithErrors : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKEventLogFileCompletedWithErrors)

 public:
  static constexpr DWORD kClassID = 13000242;
  explicit CZIBVOKEventLogFileCompletedWithErrors(DWORD classId = kClassID);

  CVOKArrayDWORD& GetLogEventErrors() { return m_logEventErrors; }

 private:
  CVOKArrayDWORD m_logEventErrors;
};

// Deletes a log's configuration file and its report file.
class CZAVOKLogFileDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKLogFileDelete)

 public:
  static constexpr DWORD kClassID = 11000266;
  explicit CZAVOKLogFileDelete(DWORD classId = kClassID);

  // The input must be an event-log file (16000115). Its configuration file
  // is deleted first (failure: the log's errors), then its report file when
  // it has a path (failure: the file system's errors); missing files count
  // as deleted.
  BOOL Execute(CVOKObject* object) override;
};
