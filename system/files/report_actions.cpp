// The report actions: a data object and a report definition give a report text,
// which is written to the report file and shown. A definition whose path ends
// in "csv" is a CSV report (every cell quoted, formula-like cells marked
// literal); any other is an HTML or text template whose values are escaped in
// HTML. CSV files are written as UTF-8 behind EF BB BF, other reports as UTF-16
// behind FF FE, each replacing the file whole.
#include "system/files/report_actions.h"

#include "core/containers/array_object_values.h"
#include "core/containers/array_ptr.h"
#include "core/containers/object_values.h"
#include "core/strings/no_case.h"
#include "core/strings/resource.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "system/files/report_csv.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_blocks.h"
#include "system/files/report_columns.h"
#include "system/resources/resource_format.h"

namespace {

// The log message type of a report written for the first time: a report
// line, whose extra data is the report's path.
constexpr DWORD kReportCreatedMessageType = CVOKEventLogItem::kTypeReport;

BOOL IsCSVPath(const CString& path) { return VOKEndsWithNoCase(path.view(), u".csv") ? TRUE : FALSE; }

}  // namespace

// --- Building the text ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKReportCreate, CVOKAction)

CZAVOKReportCreate::CZAVOKReportCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CZIBVOKResourceFileData));
}

BOOL CZAVOKReportCreate::Execute(CVOKObject* object) {
  CZIBVOKResourceFileData* definition = nullptr;
  return CreateReport(object, definition);
}

BOOL CZAVOKReportCreate::CreateReport(CVOKObject* object, CZIBVOKResourceFileData*& definition) {
  definition = nullptr;
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, object, source, destination)) return FALSE;
  auto* data = DYNAMIC_DOWNCAST(CZIBVOKResourceFileData, destination);
  if (data == nullptr || source == nullptr) return ErrorFail();
  if (!data->GetResourceTextFormatted().IsEmpty()) {
    definition = data;
    return TRUE;
  }
  if (!data->LoadLines() || !data->SetReportPath(source, IsTemporaryFile())) return ErrorFailFrom(data);

  // The report may be made for another object than the one given.
  CVOKObject* reportObject = source;
  CString input;
  if (data->GetSetting(CString(u"Input"), input)) {
    if (input.IsEmpty()) return ErrorFailEmpty();
    CVOKLookup lookup;
    if (!lookup.ParseText(input)) return ErrorFailFrom(&lookup);
    reportObject = VOKFindByLookup(source, lookup, FALSE);
    if (reportObject == nullptr) return ErrorFailEmpty();
  }
  const BOOL done =
      IsCSVPath(data->GetFullPath().GetCString()) ? WriteCSV(data, reportObject) : WriteTemplate(data, reportObject);
  if (!done) return FALSE;
  definition = data;
  return TRUE;
}

BOOL CZAVOKReportCreate::WriteCSV(CZIBVOKResourceFileData* definition, CVOKObject* data) {
  if (definition == nullptr) return ErrorFail();
  definition->GetResourceTextFormatted().Clear();
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, data);
  if (block == nullptr) return ErrorFail();

  CString columnsPath;
  if (!definition->GetSetting(CString(u"Columns"), columnsPath) || columnsPath.IsEmpty()) return ErrorFailEmpty();
  CVOKLookup columnsLookup;
  if (!columnsLookup.ParseText(columnsPath)) return ErrorFailFrom(&columnsLookup);
  auto* columns = DYNAMIC_DOWNCAST(CZIBVOKReportColumns, VOKFindByLookup(block, columnsLookup, FALSE));
  if (columns == nullptr) return ErrorFail();
  CVOKString header;
  if (!columns->BuildHeaderLine(header)) return ErrorFailFrom(columns);
  if (header.IsEmpty()) return ErrorFail();

  CString rowsPath;
  if (!definition->GetSetting(CString(u"Rows"), rowsPath) || rowsPath.IsEmpty()) return ErrorFailEmpty();
  CVOKLookup rowsLookup;
  if (!rowsLookup.ParseText(rowsPath)) return ErrorFailFrom(&rowsLookup);
  // The list itself where the lookup reaches a data item (the data object
  // keeps no error of that try), else a copy of the value it gives.
  CVOKErrors before;
  before.CopyErrorsFrom(block);
  CVOKObject* rowsObject = VOKFindDataItemObjectByLookup(block, rowsLookup);
  block->ClearErrors();
  block->CopyErrorsFrom(&before);
  CVOKPtrAutoDeleteObject holder;
  if (rowsObject == nullptr) {
    if (!VOKResolveLookupInto(block, &rowsLookup, holder)) return ErrorFailFrom(block);
    rowsObject = holder.GetObject();
  }
  auto* rows = DYNAMIC_DOWNCAST(CVOKArrayObjectWithValues, rowsObject);
  if (rows == nullptr) return ErrorFail();
  CVOKArrayPtr records;
  for (INT i = 0; i < rows->GetCount(); ++i) records.AddPtr(rows->GetObjectAt(i));
  CVOKString lines;
  if (!columns->WriteRowsCSV(&records, lines)) return ErrorFailFrom(columns);

  definition->GetResourceTextFormatted() = CVOKString(header.GetCString() + CString(u"\n") + lines.GetCString());
  return TRUE;
}

BOOL CZAVOKReportCreate::WriteTemplate(CZIBVOKResourceFileData* definition, CVOKObject* data) {
  CString templateName;
  if (definition->GetSetting(CString(u"ResourceFile"), templateName)) {
    if (!VOKFormatResourceFileData(definition, data)) return ErrorFailFrom(definition);
    return TRUE;
  }
  // The definition's own lines are the template.
  CString text;
  const CVOKArrayString& lines = definition->GetResourceFileData();
  for (INT i = 0; i < lines.GetCount(); ++i) {
    if (i > 0) text += u"\n";
    text += lines.GetAt(i).GetCString();
  }
  CZAVOKResourceFileFormat format;
  format.SetParentLink(this);
  definition->GetReplaceTexts(format.GetOptions());
  format.SetTemplateText(text);
  format.SetHtml(VOKIsHtmlTemplate(definition->GetFullPath().GetCString().view(), text.view()));
  if (!format.FormatText(data)) return ErrorFailFrom(&format);
  const CString out = format.GetTemplateText().GetCString();
  if (out.IsEmpty()) return ErrorFail();
  definition->GetResourceTextFormatted() = CVOKString(out);
  return TRUE;
}

// --- Writing ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKReportWrite, CZAVOKReportCreate)

CZAVOKReportWrite::CZAVOKReportWrite(DWORD classId) : CZAVOKReportCreate(classId) {}

BOOL CZAVOKReportWrite::Execute(CVOKObject* object) {
  CZIBVOKResourceFileData* definition = nullptr;
  return WriteReport(object, definition);
}

BOOL CZAVOKReportWrite::WriteReport(CVOKObject* object, CZIBVOKResourceFileData*& definition) {
  if (!CreateReport(object, definition)) return FALSE;
  CVOKFileSystem files;
  files.SetParentLink(this);
  const CVOKString& text = definition->GetResourceTextFormatted();
  const BOOL written = IsCSVPath(definition->GetFullPath().GetCString())
                           ? files.FileWriteTextUTF8(definition, text, FALSE)
                           : files.FileWriteText(definition, text, FALSE);
  if (!written) return ErrorFailFrom(&files);
  // Logged by the one writer that made the file.
  if (files.GetLastWriteCreated() && !IsTemporaryFile()) {
    // The line of a new report carries its path, so the log opens it.
    WriteLogText(CVOKStringResource(kTextReportCreated), kReportCreatedMessageType, definition,
                 &definition->GetFullPath());
  }
  return TRUE;
}

// --- Showing ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKReportView, CZAVOKReportWrite)

CZAVOKReportView::CZAVOKReportView(DWORD classId) : CZAVOKReportWrite(classId) { SetTemporaryFile(TRUE); }

BOOL CZAVOKReportView::Execute(CVOKObject* object) {
  CZIBVOKResourceFileData* definition = nullptr;
  if (!WriteReport(object, definition)) return FALSE;
  CVOKFileSystem files;
  files.SetParentLink(this);
  DWORD processId = 0;
  if (!files.FileOpenHTML(definition, &processId)) return ErrorFailFrom(&files);
  return TRUE;
}
