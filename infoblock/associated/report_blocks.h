// The column list of a report and its columns, totals, and reports with the
// associated objects they list.
#pragma once

#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"

// One column of a report: its header, the lookup text of its cell value and
// a description. A column is keyed by its name among its parent's
// sub-blocks and stays disabled until configured.
class CZIBVOKReportColumn : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKReportColumn)

 public:
  static constexpr DWORD kClassID = 13000044;
  CZIBVOKReportColumn();

  CVOKStringResource& GetHeader() { return m_header; }
  CVOKStringResource& GetCellValue() { return m_cellValue; }
  CVOKStringResource& GetDescription() { return m_description; }
  INT GetIndex() const { return m_index.GetValue(); }
  void SetIndex(INT index) { m_index.SetValue(index); }
  BOOL IsEnabledColumn() const { return m_enabled.GetValue(); }
  void SetEnabledColumn(BOOL enabled) { m_enabled.SetValue(enabled); }
  // The number given when the column was added (not a data item; 0 by
  // default).
  INT GetNumber() const { return m_number; }
  void SetNumber(INT number) { m_number = number; }

 private:
  INT m_number = 0;
  CVOKStringResource m_header;
  CVOKStringResource m_cellValue;
  CVOKStringResource m_description;
  mINT m_index{-1};
  mBOOL m_enabled;
};

// The columns of a report, one sub-block per column.
//
// The CSV lines of the columns are built with the CSV writer of the system
// library (system/files/report_csv.cpp): every field in double quotes, a quote
// inside a value doubled, values written as they are (never expanded).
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

// A count of objects and their total size.
class CZIBVOKTotals : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKTotals)

 public:
  static constexpr DWORD kClassID = 13000185;
  CZIBVOKTotals();

  mDWORD& GetQuantity() { return m_quantity; }
  mSIZE& GetSize() { return m_size; }

 private:
  mDWORD m_quantity;
  mSIZE m_size;
};

// A report: the associated objects it lists, kept as an unnamed sub-block
// saved with the report.
class CZIBVOKReport : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKReport)

 public:
  static constexpr DWORD kClassID = 13000249;
  explicit CZIBVOKReport(DWORD classId = kClassID);

  CVOKInfoBlocksAssociated& GetAssociated() { return m_associated; }

 private:
  CVOKInfoBlocksAssociated m_associated;
};

// A list of reports whose entries are report lists again, so lists nest.
class CZIBVOKReports : public CZIBVOKReport {
  DECLARE_DYNCREATE(CZIBVOKReports)

 public:
  static constexpr DWORD kClassID = 13000350;
  explicit CZIBVOKReports(DWORD classId = kClassID);
};
