// The column list of a report: its columns (CZIBVOKReportColumn, one
// sub-block each) and the CSV lines they make.
#pragma once

#include "infoblock/lookup/lookup_value.h"
#include "infoblock/associated/report_blocks.h"

// The columns of a report, one sub-block per column.
//
// The CSV lines of the columns are built with the CSV writer
// (system/files/csv_text.h, in system/files/report_csv.cpp): every field in double
// quotes, a quote inside a value doubled, values written as they are (never
// expanded); a cell that starts like a formula is marked literal with a
// leading "'" (CSVReportCell).
class CZIBVOKReportColumns : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKReportColumns)

 public:
  static constexpr DWORD kClassID = 13000243;
  explicit CZIBVOKReportColumns(DWORD classId = kClassID);

  // Adds a column named by the name (saved with the list when `saved`); null
  // when it cannot be made.
  CZIBVOKReportColumn* AddColumn(const CString& name, const CString& header, const CString& cellValue,
                                 const CString& description, BOOL enabled, BOOL saved, INT number = 0);
  // The column of that name among the sub-blocks, null when there is none.
  CZIBVOKReportColumn* FindColumn(const CString& name) const;
  // The number of the column of that name, 0 when there is no such column.
  INT GetColumnNumber(const CString& name) const;
  // The lookups of the enabled columns with a cell value, in column order;
  // a cell value that does not parse fails with the lookup's errors.
  BOOL GetColumnLookups(CVOKArrayLookup& out);
  // The headers of the enabled columns, each expanded against its column, as
  // one CSV line (no line end); each column's "Index" becomes its position
  // among them. An empty header fails (16000148); no column at all 16000115.
  BOOL BuildHeaderLine(CVOKString& line);
  // The cell values of the columns against the row object as one CSV line
  // (no line end). No column or a null row fails (16000115).
  BOOL BuildRowLine(CVOKObject* row, CVOKString& line);
  // The CSV lines of the objects, each ended by "\n". A missing array or
  // object fails (16000115), as does a list without columns.
  BOOL WriteRowsCSV(const CVOKArrayPtr* objects, CVOKString& text);
};
