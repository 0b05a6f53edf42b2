// CSV reports: the lines of a report's columns, the definition settings that
// build the columns and the report's path, and the actions that write a CSV
// file row by row. Every field goes through the one CSV writer
// (system/files/csv_text.h), so a value is written as it stands: quoted, its own
// quotes doubled, never expanded; a cell that a spreadsheet would take for a
// formula is marked literal (CSVReportCell).
#include <string>

#include "core/strings/resource.h"
#include "core/strings/no_case.h"
#include "infoblock/rules/input.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/block/names.h"
#include "infoblock/associated/report_blocks.h"
#include "platform/win32/errors.h"
#include "platform/win32/utf8.h"
#include "system/files/csv_text.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "system/files/report_columns.h"
#include "system/files/report_csv.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"

// --- Column lines -------------------------------------------------------------------------

namespace {

// The enabled columns of the list, in order.
std::vector<CZIBVOKReportColumn*> EnabledColumns(const CZIBVOKReportColumns& columns) {
  // The pointers are borrowed from the list, so the vector must not outlive a change to its
  // sub-blocks. The callers here build it anew for each pass, so a column switched on or off
  // counts from the next call.
  std::vector<CZIBVOKReportColumn*> out;
  for (INT i = 0; i < columns.GetSubBlockCountDirect(); ++i) {
    auto* column = DYNAMIC_DOWNCAST(CZIBVOKReportColumn, columns.GetSubBlockAt(i));
    // Sub-blocks of another class cast to null and are passed over, as are disabled columns.
    if (column != nullptr && column->IsEnabledColumn()) out.push_back(column);
  }
  return out;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKReportColumns, CVOKInfoBlock)

CZIBVOKReportColumns::CZIBVOKReportColumns(DWORD classId) : CVOKInfoBlock(classId) {}

// Disabled columns are found too, unlike in EnabledColumns. Where two columns share a name, the
// first in sub-block order is returned.
CZIBVOKReportColumn* CZIBVOKReportColumns::FindColumn(const CString& name) const {
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* column = DYNAMIC_DOWNCAST(CZIBVOKReportColumn, GetSubBlockAt(i));
    if (column != nullptr && column->GetName().GetCString() == name) return column;
  }
  return nullptr;
}

// A result of 0 does not prove that the column is absent: AddColumn stores 0 when its caller gives
// no number, as ReadReportColumns does. Use FindColumn to test for presence.
INT CZIBVOKReportColumns::GetColumnNumber(const CString& name) const {
  const CZIBVOKReportColumn* column = FindColumn(name);
  return column != nullptr ? column->GetNumber() : 0;
}

// The texts are stored unexpanded and unparsed. A bad header shows up only in BuildHeaderLine, and
// a bad cell value only when GetColumnLookups parses it.
CZIBVOKReportColumn* CZIBVOKReportColumns::AddColumn(const CString& name, const CString& header,
                                                     const CString& cellValue, const CString& description, BOOL enabled,
                                                     BOOL saved, INT number) {
  auto* column = DYNAMIC_DOWNCAST(CZIBVOKReportColumn, CreateSubBlock(RUNTIME_CLASS(CZIBVOKReportColumn),
                                                                      saved ? kItemSaved : kItemNotSaved, name, -1));
  if (column == nullptr) return nullptr;
  column->GetHeader() = header;
  column->GetCellValue() = cellValue;
  column->GetDescription() = description;
  column->SetEnabledColumn(enabled);
  column->SetNumber(number);
  return column;
}

// The list is emptied first and filled in column order. After a failure it still holds the lookups
// parsed before the bad one, so callers must not use it then.
BOOL CZIBVOKReportColumns::GetColumnLookups(CVOKArrayLookup& out) {
  out.Clear();
  for (CZIBVOKReportColumn* column : EnabledColumns(*this)) {
    if (column->GetCellValue().IsEmpty()) continue;
    CVOKLookup lookup;
    if (!lookup.ParseText(column->GetCellValue().GetCString())) return ErrorFailFrom(&lookup);
    out.Add(lookup);
  }
  return TRUE;
}

BOOL CZIBVOKReportColumns::BuildHeaderLine(CVOKString& line) {
  line.Clear();
  std::vector<CString> fields;
  for (CZIBVOKReportColumn* column : EnabledColumns(*this)) {
    // This is a copy, so the expansion leaves the column's own header with its placeholders, and a
    // later call expands it afresh.
    CVOKStringResource header = column->GetHeader();
    if (!header.Expand(column, this, FALSE)) return ErrorPropagate();
    if (header.IsEmpty()) return ErrorFailEmpty();
    // The size is taken before the header is added, so positions start at 0 and skip disabled
    // columns: with A enabled, B disabled and C enabled, A gets 0 and C gets 1.
    column->SetIndex(static_cast<INT>(fields.size()));
    fields.push_back(header.GetCString());
  }
  if (fields.empty()) return ErrorFail();
  // The caller supplies the line break: WriteCSV puts "\n" after the header, while
  // CZAVOKFileDelimitedWriteRow puts "\r\n" before each row.
  line = CSVWriteRecord(fields, CString());
  return TRUE;
}

namespace {

// The CSV line of the lookups' texts against the row; FALSE with the failing
// lookup's errors (or 16000115) on the columns.
BOOL RowLine(CZIBVOKReportColumns& columns, CVOKArrayLookup& lookups, CVOKObject* row, CString& line) {
  // The errors go to the columns object, because the callers of BuildRowLine and WriteRowsCSV take
  // them over from there.
  if (row == nullptr) return columns.ErrorFail();
  std::vector<CString> fields;
  for (INT i = 0; i < lookups.GetCount(); ++i) {
    CVOKLookup* lookup = lookups.GetAt(i);
    CVOKString value;
    if (lookup == nullptr || !lookup->GetText(row, value)) {
      // A lookup can return FALSE without recording an error. The general error is then set
      // instead, so that the failure does not reach the caller without one.
      return lookup != nullptr && lookup->GetErrorCount() > 0 ? columns.ErrorFailFrom(lookup) : columns.ErrorFail();
    }
    // Formula marking comes before CSVWriteRecord adds the quotes, so the mark becomes part of the
    // quoted value.
    fields.push_back(CSVReportCell(value.GetCString()));
  }
  line = CSVWriteRecord(fields, CString());
  return TRUE;
}

// The lookups of the columns; no column at all fails (16000115).
BOOL ColumnLookups(CZIBVOKReportColumns& columns, CVOKArrayLookup& lookups) {
  if (!columns.GetColumnLookups(lookups)) return FALSE;
  // GetColumnLookups succeeds with an empty list when no enabled column has a cell value. Here
  // that becomes a failure, since each row would otherwise be written without fields.
  if (lookups.GetCount() == 0) return columns.ErrorFail();
  return TRUE;
}

}  // namespace

// The cell values are parsed again on each call, so changes to the columns between two rows take
// effect. For a whole list WriteRowsCSV parses them once. The line stays empty on failure.
BOOL CZIBVOKReportColumns::BuildRowLine(CVOKObject* row, CVOKString& line) {
  line.Clear();
  if (row == nullptr) return ErrorFail();
  CVOKArrayLookup lookups;
  CString text;
  if (!ColumnLookups(*this, lookups) || !RowLine(*this, lookups, row, text)) return FALSE;
  line = text;
  return TRUE;
}

BOOL CZIBVOKReportColumns::WriteRowsCSV(const CVOKArrayPtr* objects, CVOKString& text) {
  if (objects == nullptr) return ErrorFail();
  text.Clear();
  CVOKArrayLookup lookups;
  // This runs before the loop, so missing columns fail even for an empty list. With columns and no
  // objects the text is empty and the result TRUE, which gives WriteCSV a report of the header
  // alone.
  if (!ColumnLookups(*this, lookups)) return FALSE;
  CString all;
  for (INT i = 0; i < objects->GetCount(); ++i) {
    CString line;
    // The cast is unchecked: the array must hold CVOKObject pointers. A null entry is caught in
    // RowLine and fails the whole text.
    if (!RowLine(*this, lookups, static_cast<CVOKObject*>(objects->GetAt(i)), line)) return FALSE;
    all += line;
    all += u"\n";
  }
  // The text is assigned only after the last row, so a failing row leaves it empty and not half
  // filled.
  text = all;
  return TRUE;
}

// --- Report definitions -------------------------------------------------------------------

BOOL CZIBVOKResourceFileData::GetSetting(const CString& name, CString& value) const {
  // Emptied first, so callers that ignore the result, as SetReportPath does, get an empty text for
  // a missing setting.
  value.Empty();
  for (INT i = 0; i < m_resourceFileData.GetCount(); ++i) {
    const CString line = m_resourceFileData.GetAt(i).GetCString();
    if (!VOKStartsWithNoCase(line.view(), name.view())) continue;
    const int equals = line.Find(u'=');
    // Only the first "=" splits the line, and nothing is trimmed: in "Filename=a=b.csv" it is at
    // 8, so the value is the text from 9, "a=b.csv".
    if (equals >= 0) value = line.Mid(equals + 1);
    return TRUE;
  }
  return FALSE;
}

BOOL CZIBVOKResourceFileData::LoadLines() {
  // Lines already present are kept, whoever filled them, and "ResourceFilename" is then not read
  // at all. This also makes repeated calls cheap.
  if (m_resourceFileData.GetCount() > 0) return TRUE;
  CVOKString name;
  if (!ReadNamedValue(CString(u"ResourceFilename"), &name)) return ErrorPropagate();
  if (name.IsEmpty()) return ErrorFail();
  CZIBVOKResources* resources = VOKGetAppResourcesBlock();
  if (resources == nullptr) return ErrorFail();
  CVOKArrayString lines;
  if (!resources->GetResourceTextLines(name.GetCString(), lines)) {
    if (resources->GetErrorCount() > 0) return ErrorFailFrom(resources);
    return ErrorFail();
  }
  // The lines are read into a local array first, so after a failed read the member is still empty
  // and the next call tries again.
  m_resourceFileData = lines;
  return TRUE;
}

BOOL CZIBVOKResourceFileData::SetReportPath(CVOKObject* context, BOOL temporary) {
  CString folderSetting;
  CString nameSetting;
  // The results are ignored on purpose of the later check: a missing setting gives an empty text,
  // which is refused below once both parts are expanded.
  GetSetting(CString(u"FolderPath"), folderSetting);
  GetSetting(CString(u"Filename"), nameSetting);
  // The placeholder is put in front before the expansion below, which resolves it together with
  // those of the setting.
  if (temporary) nameSetting = CString(u"<%Application.Company%> ") + nameSetting;
  CVOKStringResource name{CVOKString(nameSetting)};
  if (!name.Expand(context, this, FALSE)) return ErrorPropagate();
  CString folder;
  if (temporary) {
    CVOKFileSystem files;
    if (!files.GetTempFolder(folder)) return ErrorFailFrom(&files);
  } else {
    CVOKStringResource expanded{CVOKString(folderSetting)};
    if (!expanded.Expand(context, this, FALSE)) return ErrorPropagate();
    folder = expanded.GetCString();
  }
  // The name may hold names from outside (a mailbox's, a folder's): it stays
  // one file name inside the folder.
  CString fileName = name.GetCString();
  // This must follow the expansion: the "<" of a placeholder is itself not allowed in a file name,
  // and separators may arrive with the expanded values. A name expanded to "a\b.csv" becomes
  // "a_b.csv".
  FilenameInvalidCharsReplace(fileName, CString(u"_"));
  bool dotsOnly = true;
  for (int i = 0; i < fileName.GetLength() && dotsOnly; ++i) dotsOnly = fileName[i] == u'.';
  // Names such as "." and ".." mean folders. For ".." the loop leaves dotsOnly true and the name
  // is emptied, so the check below fails; "..a" ends the loop with false and is kept.
  if (dotsOnly) fileName.Empty();
  if (folder.IsEmpty() || fileName.IsEmpty()) return ErrorFailEmpty();
  // The path is set as the last step, so a failure above leaves the previous "FullPath" in place.
  SetFullPath(VOKWithTrailingBackslash(folder) + fileName);
  return TRUE;
}

BOOL CZIBVOKResourceFileData::ReadReportColumns() {
  // Columns that exist already are kept, so later changes to the template lines do not alter them.
  if (m_reportColumns.GetSubBlockCountDirect() > 0) return TRUE;
  m_reportColumns.RemoveAllSubBlocks();
  if (!LoadLines()) return FALSE;
  // A setting that is there must not be empty; `present` tells whether it
  // was there.
  auto setting = [this](const CString& key, CString& value, BOOL& present) {
    present = GetSetting(key, value);
    return !present || !value.IsEmpty();
  };
  for (INT i = 0; i < m_resourceFileData.GetCount(); ++i) {
    const CString line = m_resourceFileData.GetAt(i).GetCString();
    if (!VOKStartsWithNoCase(line.view(), u"ColumnName")) continue;
    const int equals = line.Find(u'=');
    // The name becomes the ending of the other keys: "ColumnName=Size" has its "=" at 10 and gives
    // "Size", whose settings are then sought as "ColumnHeaderSize", "ColumnCellSize" and so on.
    const CString name = equals >= 0 ? line.Mid(equals + 1) : CString();
    if (name.IsEmpty()) return ErrorFailEmpty();
    CString header;
    CString cell;
    CString enabledText;
    CString saveText;
    CString description;
    BOOL present = FALSE;
    BOOL enabledPresent = FALSE;
    BOOL savePresent = FALSE;
    // These three settings may be missing, but not empty. A missing header is stored as an empty
    // text, which BuildHeaderLine refuses if the column is enabled.
    if (!setting(CString(u"ColumnHeader") + name, header, present) ||
        !setting(CString(u"ColumnEnabledDefault") + name, enabledText, enabledPresent) ||
        !setting(CString(u"ColumnSave") + name, saveText, savePresent)) {
      return ErrorFailEmpty();
    }
    // Unlike the settings above, the cell must be there, since it gives the column its value in
    // each row. The description after it is optional and may be empty.
    if (!GetSetting(CString(u"ColumnCell") + name, cell) || cell.IsEmpty()) return ErrorFailEmpty();
    GetSetting(CString(u"ColumnDescription") + name, description);
    // A missing setting means enabled. If it is present, "Yes" or "True" in any case enables the
    // column and any other text disables it.
    const BOOL enabled = !enabledPresent || enabledText.CompareNoCase(CString(u"Yes")) == 0 ||
                         enabledText.CompareNoCase(CString(u"True")) == 0;
    // Saving is the other way round: a missing setting means not saved, and only "Yes" counts, not
    // "True".
    const BOOL saved = savePresent && saveText.CompareNoCase(CString(u"Yes")) == 0;
    if (m_reportColumns.AddColumn(name, header, cell, description, enabled, saved) == nullptr) return ErrorFail();
  }
  return TRUE;
}

// --- Row-by-row CSV files -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKReportCSVCreate, CVOKAction)

CZAVOKReportCSVCreate::CZAVOKReportCSVCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKResourceFileData));
}

BOOL CZAVOKReportCSVCreate::Execute(CVOKObject* object) {
  auto* definition = DYNAMIC_DOWNCAST(CZIBVOKResourceFileData, object);
  if (definition == nullptr) return ErrorFail();
  // The order matters: the path and the columns are both read from the template lines, so
  // LoadLines comes first. The && stops at the first failure, whose errors are on the definition.
  if (!definition->LoadLines() || !definition->SetReportPath(definition, FALSE) || !definition->ReadReportColumns()) {
    return ErrorFailFrom(definition);
  }
  CVOKString header;
  if (!definition->GetReportColumns().BuildHeaderLine(header)) return ErrorFailFrom(&definition->GetReportColumns());
  CVOKFileSystem files;
  // The file ends right after the header, without a line break. CZAVOKFileDelimitedWriteRow relies
  // on this, as it starts each row with one.
  if (!files.FileWriteTextUTF8(definition, header, FALSE)) return ErrorFailFrom(&files);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKFileDelimitedWriteRow, CVOKAction)

CZAVOKFileDelimitedWriteRow::CZAVOKFileDelimitedWriteRow(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
  AddSubBlock(&m_fileDelimited, 0, CString(kFileName));
}

CZAVOKFileDelimitedWriteRow::~CZAVOKFileDelimitedWriteRow() {
  // The delimited file is a member: take it out of the table before it goes.
  RemoveSubBlock(&m_fileDelimited);
}

// The caller must have set the columns and opened the file. The row is built and encoded in full
// before the write, so a failing lookup leaves the file as it was.
BOOL CZAVOKFileDelimitedWriteRow::Execute(CVOKObject* object) {
  CZIBVOKReportColumns* columns = GetColumns();
  CFile& file = m_fileDelimited.GetInterface().GetFile();
  if (columns == nullptr || object == nullptr || !file.IsOpen()) return ErrorFail();
  CVOKString line;
  if (!columns->BuildRowLine(object, line)) return ErrorFailFrom(columns);
  std::string bytes;
  // With the break in front, a header H and rows R1 and R2 give "H\r\nR1\r\nR2", so the finished
  // file has no empty last line.
  if (!platform::EncodeUtf8((CString(u"\r\n") + line.GetCString()).view(), bytes, false)) return ErrorFail();
  // GetLastError is read directly after the failed write, before another system call can replace
  // its value.
  if (!file.Write(bytes.data(), static_cast<UINT>(bytes.size()))) return ErrorAddSystem(GetLastError(), 0);
  return TRUE;
}

// --- Report files -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKResourceFileData, CZIBVOKFile)

CZIBVOKResourceFileData::CZIBVOKResourceFileData(DWORD classId) : CZIBVOKFile(classId) {
  // The item name must match the one LoadLines passes to ReadNamedValue, which reaches the file
  // name by this text and not through the member.
  AddDataItem(&m_resourceFilename, CVOKString(u"ResourceFilename"), kItemNotSaved);
  AddDataItem(&m_resourceFileData, CVOKString(u"ResourceFileData"), kItemNotSaved);
  AddDataItem(&m_resourceTextFormatted, CVOKString(u"ResourceTextFormatted"), kItemNotSaved);
  AddSubBlock(&m_reportColumns, 1);
}

CZIBVOKResourceFileData::~CZIBVOKResourceFileData() {
  // The columns are a member: take them out of the table before they go.
  RemoveSubBlock(&m_reportColumns);
}

// Entries are added to the map without clearing it, so options already there stay unless a line
// has the same key.
BOOL CZIBVOKResourceFileData::GetReplaceTexts(CVOKMapStringToString& replaceTexts) const {
  const CVOKString prefix(u"ReplaceText");
  for (INT i = 0; i < m_resourceFileData.GetCount(); ++i) {
    const CVOKString line = m_resourceFileData.GetAt(i);
    if (!line.StartsWith(prefix, TRUE)) continue;
    const CVOKString rest = line.Mid(prefix.GetLength(), line.GetLength() - prefix.GetLength());
    const int equals = rest.GetCString().Find(u'=');
    if (equals < 0) continue;
    // For "ReplaceTextFoo=Bar" the prefix takes 11 characters and leaves "Foo=Bar" with "=" at 3:
    // the key is "Foo" and the value the 7 - 3 - 1 = 3 characters from 4, "Bar".
    replaceTexts.SetAt(rest.Left(equals).GetCString(),
                       rest.Mid(equals + 1, rest.GetLength() - equals - 1).GetCString());
  }
  return TRUE;
}

// The class adds only its own type and class ID; its behaviour is that of CZIBVOKResourceFileData.
IMPLEMENT_DYNCREATE(CZIBVOKResourceFileDataDisplayEvents, CZIBVOKResourceFileData)

CZIBVOKResourceFileDataDisplayEvents::CZIBVOKResourceFileDataDisplayEvents(DWORD classId)
    : CZIBVOKResourceFileData(classId) {}

IMPLEMENT_DYNCREATE(CZIBVOKResourceFileDataDelimited, CZIBVOKResourceFileData)

static std::u16string ClassIdText(DWORD classId) {
  // Decimal digits are ASCII, so copying them one by one into UTF-16 units keeps their values.
  const std::string digits = std::to_string(classId);
  return std::u16string(digits.begin(), digits.end());
}

CZIBVOKResourceFileDataDelimited::CZIBVOKResourceFileDataDelimited(DWORD classId) : CZIBVOKResourceFileData(classId) {
  AddSubBlock(&m_delimitedFile, 0);
  // The report path is not known yet during construction, so a placeholder is stored instead. It
  // uses the class ID passed in, so a derived class with its own ID is named correctly; the
  // default gives "<%Parent!Class=13000245.FullPath%>".
  m_delimitedFile.SetFullPathConfigured(CString(u"<%Parent!Class=" + ClassIdText(classId) + u".FullPath%>"));
  const CVOKLookup readLookup(RUNTIME_CLASS(CZIBVOKDelimitedFile));
  SetMemberSubBlockLookup(&m_delimitedFile, RUNTIME_CLASS(CZAVOKDelimitedFileRead), &readLookup);
}

CZIBVOKResourceFileDataDelimited::~CZIBVOKResourceFileDataDelimited() {
  // The delimited file is a member: take it out of the table before it goes.
  RemoveSubBlock(&m_delimitedFile);
}
