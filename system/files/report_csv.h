// Report files built from resource texts: their template lines and report
// columns, the delimited report file and the event-log report; and the
// actions that start a CSV report and append its rows.
#pragma once

#include "core/containers/ptr.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "system/files/report_columns.h"

class CVOKMapStringToString;

// A report or log file built from a resource text file: the template lines
// and the report's columns.
class CZIBVOKResourceFileData : public CZIBVOKFile {
  DECLARE_DYNCREATE(CZIBVOKResourceFileData)

 public:
  static constexpr DWORD kClassID = 13000240;
  explicit CZIBVOKResourceFileData(DWORD classId = kClassID);
  ~CZIBVOKResourceFileData() override;

  // For each template line that starts with "ReplaceText" (any case), the
  // text after it split at its first "=": key before, value after (a later
  // equal key replaces the earlier value). Always TRUE.
  BOOL GetReplaceTexts(CVOKMapStringToString& replaceTexts) const;

  // The first template line that starts with the name (any case; a longer
  // name that begins with it matches too) gives the text after its first
  // "=" (empty without one). FALSE when no line starts with the name.
  BOOL GetSetting(const CString& name, CString& value) const;
  // Fills the template lines from the application's resource text file named
  // by "ResourceFilename", unless they are filled already. An empty name or
  // no resources fails (16000115), as does a file the resources cannot read
  // (their errors taken over).
  BOOL LoadLines();
  // "FullPath" becomes the settings "FolderPath" and "Filename", each
  // expanded against the context; with `temporary` the folder is the private
  // temporary folder and the name starts with "<%Application.Company%> ". An
  // empty folder or name after expansion fails (16000148); a failed
  // expansion takes over the resources' errors. The expanded name stays one
  // file name: path separators and the other characters a file name cannot
  // hold become "_", and a name of dots alone counts as empty.
  BOOL SetReportPath(CVOKObject* context, BOOL temporary);
  // Builds the report columns from the "ColumnName" lines once: for each
  // name its "ColumnHeader", "ColumnCell", "ColumnEnabledDefault",
  // "ColumnSave" and "ColumnDescription" settings. An empty name, an empty
  // setting that is present, or a missing or empty cell fails (16000148).
  BOOL ReadReportColumns();

  CVOKArrayString& GetResourceFileData() { return m_resourceFileData; }
  CVOKString& GetResourceFilename() { return m_resourceFilename; }
  CVOKString& GetResourceTextFormatted() { return m_resourceTextFormatted; }
  CZIBVOKReportColumns& GetReportColumns() { return m_reportColumns; }

 protected:
  CVOKString m_resourceFilename;
  CVOKArrayString m_resourceFileData;
  CVOKString m_resourceTextFormatted;
  CZIBVOKReportColumns m_reportColumns;
};

// A report file whose data is a delimited file: the delimited file is an
// unnamed sub-block whose "FullPath" names this block's file through the
// placeholder "<%Parent!Class=<class ID>.FullPath%>", read by
// CZAVOKDelimitedFileRead when a lookup reaches it.
class CZIBVOKResourceFileDataDelimited : public CZIBVOKResourceFileData {
  DECLARE_DYNCREATE(CZIBVOKResourceFileDataDelimited)

 public:
  static constexpr DWORD kClassID = 13000245;
  explicit CZIBVOKResourceFileDataDelimited(DWORD classId = kClassID);
  ~CZIBVOKResourceFileDataDelimited() override;

  CZIBVOKDelimitedFile& GetDelimitedFile() { return m_delimitedFile; }

 private:
  CZIBVOKDelimitedFile m_delimitedFile;
};

// The report file embedded in an event-log file.
class CZIBVOKResourceFileDataDisplayEvents : public CZIBVOKResourceFileData {
  DECLARE_DYNCREATE(CZIBVOKResourceFileDataDisplayEvents)

 public:
  static constexpr DWORD kClassID = 13000252;
  explicit CZIBVOKResourceFileDataDisplayEvents(DWORD classId = kClassID);
};

// Appends one row (the input block) to a delimited file: its sub-block
// "FileDelimitedTemp", which the caller opens, with the report columns the
// caller sets. The file is not written with the action's configuration.
class CZAVOKFileDelimitedWriteRow : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileDelimitedWriteRow)

 public:
  static constexpr DWORD kClassID = 11000045;
  static constexpr const char16_t* kFileName = u"FileDelimitedTemp";

  explicit CZAVOKFileDelimitedWriteRow(DWORD classId = kClassID);
  ~CZAVOKFileDelimitedWriteRow() override;

  // Writes "\r\n" and the row line of the input (BuildRowLine of the
  // columns) as UTF-8 at the open file's position. No columns, no input or a
  // file that is not open fails (16000115); a write error records the
  // system error.
  BOOL Execute(CVOKObject* object) override;

  CVOKFileSystem& GetFileSystem() { return m_fileSystem; }
  CZIBVOKFileDelimited& GetFileDelimited() { return m_fileDelimited; }
  // The report columns to write; null in a new action.
  CZIBVOKReportColumns* GetColumns() const { return m_columns.GetTyped(); }
  void SetColumns(CZIBVOKReportColumns* columns) { m_columns.Attach(columns); }

 private:
  CVOKFileSystem m_fileSystem;
  CZIBVOKFileDelimited m_fileDelimited;
  CVOKPtrTyped<CZIBVOKReportColumns, VOKAttachRule::kStore> m_columns;
};

// Starts a CSV file that is written row by row: the input report definition
// gets its path (its settings expanded against itself) and its columns, and
// its file is replaced by the header line, UTF-8 behind EF BB BF, without a
// line end. CZAVOKFileDelimitedWriteRow appends the rows.
class CZAVOKReportCSVCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKReportCSVCreate)

 public:
  static constexpr DWORD kClassID = 11000180;
  explicit CZAVOKReportCSVCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
