// The report actions: a data object and a report definition (a
// CZIBVOKResourceFileData) give a report text, which is written to the
// report file and shown.
//
// A definition whose report path ends with "csv" is a CSV report: its
// "Columns" and "Rows" settings name, from the data object, the report
// columns and the list of row records; every cell is quoted and marked
// literal where a spreadsheet would take it for a formula (report_csv.cpp).
// Any other definition is an HTML (or text) template: the template named by
// its "ResourceFile" setting, else the definition's own lines, expanded with
// the data object; in HTML every value is escaped. CSV files are written as
// UTF-8 behind EF BB BF, other reports as UTF-16 behind FF FE, each replacing
// the file whole.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

class CZIBVOKResourceFileData;

// Builds the report text of the source (the data object) into the
// destination definition's "ResourceTextFormatted" and sets the
// definition's "FullPath". A definition that holds a text already keeps it.
class CZAVOKReportCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKReportCreate)

 public:
  static constexpr DWORD kClassID = 11000329;
  explicit CZAVOKReportCreate(DWORD classId = kClassID);

  BOOL Execute(CVOKObject* object) override;

  // The whole CSV text of the data object: the header line, "\n", then one
  // line per row, each ended by "\n". A missing or empty "Columns" or "Rows"
  // setting fails (16000148); one that names no report columns or no list
  // of records fails (16000115); the columns' failures keep their errors.
  BOOL WriteCSV(CZIBVOKResourceFileData* definition, CVOKObject* data);

  // With the flag the report goes to the private temporary folder, its name
  // "<%Application.Company%> " followed by the "Filename" setting.
  BOOL IsTemporaryFile() const { return m_temporaryFile.GetValue(); }
  void SetTemporaryFile(BOOL temporary) { m_temporaryFile.SetValue(temporary ? TRUE : FALSE); }

 protected:
  // The steps of Execute; the definition is handed out on success.
  BOOL CreateReport(CVOKObject* object, CZIBVOKResourceFileData*& definition);

 private:
  // The HTML or text form of the definition for the data object.
  BOOL WriteTemplate(CZIBVOKResourceFileData* definition, CVOKObject* data);

  mBOOL m_temporaryFile;
};

// Builds the report and writes it to its file. The first write of a report
// file that did not exist logs the message 15000513 (message type 9).
class CZAVOKReportWrite : public CZAVOKReportCreate {
  DECLARE_DYNCREATE(CZAVOKReportWrite)

 public:
  static constexpr DWORD kClassID = 11000050;
  static constexpr DWORD kTextReportCreated = 15000513;
  explicit CZAVOKReportWrite(DWORD classId = kClassID);

  BOOL Execute(CVOKObject* object) override;

 protected:
  // Build and write; the definition is handed out on success.
  BOOL WriteReport(CVOKObject* object, CZIBVOKResourceFileData*& definition);
};

// Writes the report into the private temporary folder and opens it with the
// program registered for HTML files.
class CZAVOKReportView : public CZAVOKReportWrite {
  DECLARE_DYNCREATE(CZAVOKReportView)

 public:
  static constexpr DWORD kClassID = 11000324;
  explicit CZAVOKReportView(DWORD classId = kClassID);

  BOOL Execute(CVOKObject* object) override;
};
